// The Kivrel expression writer: its sections, locants, options, the reference name and the
// inline definitions it adds; every expression is also read back onto the reference.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/formats/kivrel/kivrel_diff.h"
#include "core/formats/kivrel/kivrel_errors.h"
#include "core/formats/kivrel/kivrel_reader.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/hvk/hvk_writer.h"
#include "core/protein/inline/inline_modifications.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/known_modifications.h"
#include "testlib/protein_chemistry.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

class KivrelWriterTest : public ::testing::Test {
  protected:
    void SetUp() override { test::register_known_modifications(); }
    void TearDown() override {
        test::clear_known_modifications();
        unmapped_modification_names().clear();
    }

    static void read(const std::string& hvk, Protein& protein) {
        HvkReader reader;
        std::istringstream in(hvk);
        read_hvk(reader, in, protein);
    }

    // The expression of the query against the reference, checked to read back.
    static std::string written(const std::string& query_hvk, const std::string& reference_hvk,
                               const KivrelWriterOptions& options = {}) {
        Protein query;
        Protein reference;
        read(query_hvk, query);
        read(reference_hvk, reference);
        KivrelDiff diff;
        diff.compute(query, reference);
        const std::string text = diff.write(options);
        std::istringstream in(text);
        KivrelReader().read(in, reference);
        EXPECT_EQ(test::chemical_difference(reference, query), "") << text;
        return text;
    }
};

const KivrelWriterOptions kLetters{false, true, false};
const KivrelWriterOptions kListDeleted{false, false, true};

TEST_F(KivrelWriterTest, SectionsAndLocants) {
    struct Case {
        std::string query;
        std::string reference;
        KivrelWriterOptions options;
        std::string expression;
    };
    const std::string ref = " name=Ref";
    const std::vector<Case> cases = {
        {"H-AWDE-OH", "H-ACDE-OH" + ref, {}, "W(2) Ref"},
        {"H-AWDE-OH", "H-ACDE-OH" + ref, kLetters, "W(A2) Ref"},
        {"H-AWDE-OH", "H-ACDE-OH" + ref, {true, false, false}, "W(2) *"},
        // Two chains always get letters.
        {"H-AWDE-OH.H-GG-OH", "H-ACDE-OH.H-GG-OH" + ref, {}, "W(A2) Ref"},
        // Runs of neighbouring residues make one group.
        {"H-ACG-OH", "H-ACDEFG-OH" + ref, kLetters, "des-(A3-5) Ref"},
        {"H-ACEG-OH", "H-ACDEFG-OH" + ref, kLetters, "des-(A3)(A5) Ref"},
        {"H-AWWYG-OH", "H-ACDEFG-OH" + ref, {}, "des-(5) WWY(2-4) Ref"},
        {"H-AWCYDG-OH", "H-ACDG-OH" + ref, {}, "endo-W(1)Y(2) Ref"},
        // Deleted residues listed: by name, with their D form.
        {"H-ACE-OH", "H-AC[AcK]{d}AE-OH" + ref, kListDeleted, "des-[AcK]{d}A(3-4) Ref"},
        {"H-ACE-OH", "H-AC[AcK]{d}AE-OH" + ref, {}, "des-(3-4) Ref"},
        // Prepends and appends per chain, with their terminals.
        {"[Acetyl]-MACDE-OH.H-WGG-OH", "H-ACDE-OH.H-GG-OH" + ref, {}, "[Acetyl]-M-(A),-W-(B) Ref"},
        {"H-ACDEGG-OH.H-GGTT-OH", "H-ACDE-OH.H-GG-OH" + ref, {}, "Ref -GG-(A),-TT-(B)"},
        {"H-ACDE-[Amide].H-GGT-[Amide]",
         "H-ACDE-OH.H-GG-OH" + ref,
         {},
         "Ref -[Amide](A),-T-[Amide](B)"},
        {"H-ACDE-OH", "[Acetyl]-ACDE-[Amide]" + ref, kLetters, "H-(A) Ref -OH(A)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(written(c.query, c.reference, c.options), c.expression)
            << c.query << " against " << c.reference;
    }
}

TEST_F(KivrelWriterTest, ReferenceNames) {
    const std::vector<std::pair<std::string, std::string>> names = {
        {"plain", "plain"},
        {"", "*"},
        {"two words", "\"two words\""},
        {"tab\there", "\"tab\there\""},
        {"ends)", "\"ends)\""},
        {"-starts", "\"-starts\""},
        {"ends-", "\"ends-\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        // The reader would take these for sections.
        {"endo-peptide", "\"endo-peptide\""},
        {"des-Arg9", "\"des-Arg9\""},
        // The reader drops line breaks even within quotes.
        {"line\nbreak", "*"},
        {"cr\rlf", "*"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const auto& [name, quoted] : names) {
        EXPECT_EQ(quote_reference_name(name), quoted) << name;
        Protein reference;
        read("H-ACDE-OH", reference);
        reference.name = name;
        Protein query;
        read("H-AWDE-OH", query);
        KivrelDiff diff;
        diff.compute(query, reference);
        const std::string text = diff.write();
        EXPECT_EQ(text, "W(2) " + quoted);
        std::istringstream in(text);
        KivrelReader().read(in, reference);
        EXPECT_EQ(test::chemical_difference(reference, query), "") << name;
    }
}

TEST_F(KivrelWriterTest, InlineModificationsAreDefinedOnceAfterTheAppends) {
    // The query defines "Foo" and uses it twice; "AcK" comes from the default registry.
    Protein owner;
    ModificationTranslator& own = owner.make_inline_translator();
    own.register_modification("Foo", "", "", 'K', test::residue_copy(12), "", "");
    own.register_terminal_modification("Cap", ChainTerminal::kC,
                                       test::terminal_group({"N", "C"}, false), "");
    std::ostringstream definitions;
    write_inline_mods(owner, definitions, ' ');
    std::ostringstream expected_definitions;
    write_inline_residue_mod(*own.name2modification("Foo"), expected_definitions, ' ');
    write_inline_terminal_mod(ChainTerminal::kC, *own.name2terminal_modification("Cap", 1),
                              expected_definitions, ' ');
    EXPECT_EQ(written("H-A[Foo][AcK][Foo]-[Cap]" + definitions.str(), "H-AD[AcK]E-OH name=Ref"),
              "[Foo](2)[Foo](4) Ref -[Cap]" + expected_definitions.str());
}

TEST_F(KivrelWriterTest, DeletedResiduesAreListedOnlyWhereTheirNamesLeadBack) {
    // The query defines an "ACK": read back, the name of the deleted [AcK] would lead to
    // it instead (names match in any case), so that group goes without its residues.
    Protein owner;
    owner.make_inline_translator().register_modification("ACK", "", "", 'K', test::residue_copy(12),
                                                         "", "");
    std::ostringstream definitions;
    write_inline_mods(owner, definitions, ' ');
    const std::string text =
        written("H-A[ACK]CE-OH" + definitions.str(), "H-AC[AcK]AE-OH name=Ref", kListDeleted);
    EXPECT_TRUE(text.starts_with("endo-[ACK](1) des-(3-4) Ref inline-mod=")) << text;
    // Listed, the group would not read.
    Protein reference;
    read("H-AC[AcK]AE-OH name=Ref", reference);
    std::istringstream listed("des-[AcK]A(3-4) Ref" + definitions.str());
    try {
        KivrelReader().read(listed, reference);
        ADD_FAILURE() << "the listed group was read";
    } catch (const KivrelReaderError& error) {
        EXPECT_EQ(std::string(error.what()), "<deletions>: Residue A3 is a [AcK], not a [ACK].");
    }
}

}  // namespace
}  // namespace quorvane
