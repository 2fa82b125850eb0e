#include "core/structure/keys/structure_key_notation.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/molecule/inchi/inchi.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/hvk/hvk_writer.h"
#include "core/protein/inline/inline_modifications.h"
#include "core/protein/inline/inline_options.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/structure/errors.h"
#include "testlib/expect_error.h"
#include "testlib/known_modifications.h"
#include "testlib/mutant_checks.h"
#include "testlib/protein_generator.h"
#include "testlib/protein_variants.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

void read_text(const std::string& text, Protein& protein) {
    HvkReader reader;
    std::istringstream in(text);
    read_hvk(reader, in, protein);
}

std::string key_text(const std::string& text) {
    Protein protein;
    read_text(text, protein);
    return hvk_by_keys_string(protein);
}

// The text followed by the protein's own definitions of the given N-terminal groups.
std::string with_inline_n_terminal(const std::string& text, const std::string& name,
                                   const std::shared_ptr<Molecule>& group) {
    Protein definitions;
    definitions.make_inline_translator().register_terminal_modification(name, ChainTerminal::kN,
                                                                        group, "");
    std::ostringstream out;
    out << text;
    write_inline_mods(definitions, out, ' ');
    return out.str();
}

class StructureKeyNotationTest : public ::testing::Test {
  protected:
    void SetUp() override { test::register_known_modifications(); }
    void TearDown() override { test::clear_known_modifications(); }

    static std::string acetyl_lysine_key() {
        return default_translator().name2modification("AcK")->structure_key();
    }
    static std::string acetyl_lysine_mirrored_key() {
        return default_translator().name2modification("AcK")->structure_key_mirrored();
    }
};

TEST_F(StructureKeyNotationTest, PlainResiduesAndModifications) {
    const std::string ack = acetyl_lysine_key();
    const std::string dack = acetyl_lysine_mirrored_key();
    ASSERT_NE(ack, dack);
    EXPECT_EQ(ack, inchi_key(*test::acetyl_lysine()));
    struct Case {
        std::string text;
        std::string key;
    };
    const std::vector<Case> cases{
        {"H-A{d}AG-OH", "Ala-dAla-Gly"},
        {"H-W-OH.H-A{d}AG-OH", "Ala-dAla-Gly.Trp"},
        // Rings open at their smallest residue number.
        {"(cyclo)-GA-(cyclo)", "(cyclo)-Ala-Gly-(cyclo)"},
        {"H-G[AcK]{d}[AcK]-OH", "Gly-[" + ack + "]-[" + dack + "]"},
        // Plain terminals and everything but the chemistry are left out.
        {"H-AG-OH name=x id=P1", "Ala-Gly"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(key_text(c.text), c.key) << c.text;
    }
    EXPECT_EQ(hvk_by_keys_string(Protein()), "");
}

TEST_F(StructureKeyNotationTest, CrosslinksFollowTheChains) {
    EXPECT_EQ(key_text("H-C(1)AC(1)-OH"), "Cys-Ala-Cys SS(A1,A3)");
    EXPECT_EQ(key_text("H-K(lactam1)-OH.H-GE(lactam1)-OH"), "Gly-Glu.Lys lactam(A2,B1)");
    EXPECT_EQ(key_text("(cyclo)-GC(1)WC(1)-(cyclo)"), "(cyclo)-Cys-Gly-Cys-Trp-(cyclo) SS(A1,A3)");
    EXPECT_EQ(key_text("(cyclo1)-AE(cyclo1)-OH"), "Ala-Glu lactam(A1N,A2)");
    EXPECT_EQ(key_text("H-C(thio1)A-(thio1)"), "Cys-Ala thioether(A1,A2C)");
    EXPECT_EQ(key_text("H-AK(cyclo1)-(cyclo1)"), "Ala-Lys lactam(A2,A2C)");
}

TEST_F(StructureKeyNotationTest, TerminalComplexesReplaceTheirResidues) {
    Protein protein;
    read_text("[Acetyl]-AG-[Amide]", protein);
    const Chain& chain = *protein.chains()[0];
    ModificationTranslator& translator = default_translator();
    const std::string n_complex =
        terminal_complex_key(translator, *chain.terminal(ChainTerminal::kN), *chain.residue(0));
    const std::string c_complex =
        terminal_complex_key(translator, *chain.terminal(ChainTerminal::kC), *chain.residue(1));
    EXPECT_EQ(n_complex.size(), 27U);
    EXPECT_NE(n_complex, c_complex);
    EXPECT_EQ(hvk_by_keys_string(protein), "[" + n_complex + "]-[" + c_complex + "]");
    EXPECT_EQ(translator.terminal_complex_key_cache().size(), 2U);

    // The next call for the same terminal and residue takes the cached key.
    for (auto& [text, key] : translator.terminal_complex_key_cache()) {
        key = "CACHED-" + key;
    }
    EXPECT_EQ(
        terminal_complex_key(translator, *chain.terminal(ChainTerminal::kN), *chain.residue(0)),
        "CACHED-" + n_complex);
    translator.terminal_complex_key_cache().clear();

    // The L and the D form of a modified residue under the same group: two entries, two keys.
    Protein forms;
    read_text("[Acetyl]-[AcK]G-OH.[Acetyl]-{d}[AcK]G-OH", forms);
    const std::string l_form = terminal_complex_key(translator, *forms.chains()[0]->terminal(0),
                                                    *forms.chains()[0]->residue(0));
    const std::string d_form = terminal_complex_key(translator, *forms.chains()[1]->terminal(0),
                                                    *forms.chains()[1]->residue(0));
    EXPECT_NE(l_form, d_form);
    EXPECT_EQ(translator.terminal_complex_key_cache().size(), 2U);
}

TEST_F(StructureKeyNotationTest, OneResidueChainKeepsBothGroups) {
    // Fault: a one-residue chain was written as its N-terminal complex alone, so its C-terminal
    // modification was lost and two different molecules had one key.
    const std::string both = key_text("[Acetyl]-A-[Amide]");
    EXPECT_NE(both, key_text("[Acetyl]-A-OH"));
    EXPECT_NE(both, key_text("H-A-[Amide]"));
    EXPECT_NE(key_text("H-A-[Amide]"), key_text("H-A-OH"));
    EXPECT_EQ(both, key_text("[Acetyl]-A-[Amide]"));
    EXPECT_EQ(both.front(), '[');
}

TEST_F(StructureKeyNotationTest, TheCacheKnowsRecordsNotNames) {
    // Fault: the cache was keyed by names, so a protein whose own "Cap" had another structure
    // got the key of the first protein's "Cap".
    const std::string acetyl =
        key_text(with_inline_n_terminal("[Cap]-A-OH", "Cap", test::acetyl_terminal()));
    const std::string propionyl = key_text(
        with_inline_n_terminal("[Cap]-A-OH", "Cap", test::terminal_group({"C", "C", "C"}, true)));
    EXPECT_NE(acetyl, propionyl);
    // The default registry's acetyl under another name is the same molecule.
    EXPECT_EQ(acetyl, key_text("[Acetyl]-A-OH"));
}

TEST_F(StructureKeyNotationTest, TerminalPlacementErrorsPassOn) {
    Protein protein;
    ModificationTranslator& own = protein.make_inline_translator();
    // A group whose R atom is bound to nothing cannot be joined to its chain.
    auto floating = std::make_shared<Molecule>("", default_periodic_table());
    Atom* r = floating->add_atom("R#", 0, 0);
    floating->add_rgroup_atom(1, r, false);
    floating->add_atom("C", 1, 0);
    const auto record = own.register_terminal_modification("Floating", 0, floating, "");
    Chain* chain = protein.add_chain("A", 1);
    chain->add_residue_letter('A');
    chain->terminal(0)->set_modification(record);
    EXPECT_THROW(hvk_by_keys_string(protein), MoleculeBuilderError);
    EXPECT_TRUE(default_translator().terminal_complex_key_cache().empty());
}

// Generated proteins: the key is unchanged by chain order, ring rotation, other names for the
// same structures, the one- or three-letter writing and a second computation; it changes with
// one stereo centre, one modification site or one crosslink.
TEST_F(StructureKeyNotationTest, InvariantUnderRewriting) {
    test::ProteinGeneratorOptions options;
    options.known = &default_translator();
    options.cyclic_chain_percent = 40;
    const test::ProteinGenerator generator(options);
    for (std::uint64_t seed = 1; seed <= 150; ++seed) {
        Protein original;
        generator.generate(seed, original);
        const std::string key = hvk_by_keys_string(original);
        EXPECT_EQ(hvk_by_keys_string(original), key) << "seed " << seed;

        Protein rewritten;
        generator.generate(seed, rewritten);
        test::rearrange_protein(seed * 5 + 1, rewritten);
        EXPECT_EQ(hvk_by_keys_string(rewritten), key) << "seed " << seed;

        // Other names: the protein's own records renamed, the known ones replaced by inline
        // copies.
        Protein renamed;
        generator.generate(seed, renamed);
        if (ModificationTranslator* own = renamed.inline_translator()) {
            std::vector<std::string> names;
            for (const auto& [name, record] : own->residue_modifications()) {
                names.push_back(name);
            }
            for (const std::string& name : names) {
                own->rename_residue_modification(name, "renamed " + name);
            }
            for (int terminal = 0; terminal < 2; ++terminal) {
                names.clear();
                for (const auto& [name, record] : own->terminal_modifications(terminal)) {
                    names.push_back(name);
                }
                for (const std::string& name : names) {
                    own->rename_terminal_modification(name, "renamed " + name, terminal);
                }
            }
        }
        include_all_inline_mods(renamed);
        test::rearrange_protein(seed, renamed);
        EXPECT_EQ(hvk_by_keys_string(renamed), key) << "seed " << seed;

        Protein three_letter;
        read_text(hvk_string(HvkWriterOptions{true}, original), three_letter);
        EXPECT_EQ(hvk_by_keys_string(three_letter), key) << "seed " << seed;
        if (HasFailure()) {
            return;
        }
    }
}

TEST_F(StructureKeyNotationTest, DifferentMoleculesDifferentKeys) {
    test::expect_mutants_differ([](Protein& protein) { return hvk_by_keys_string(protein); }, 80,
                                50);
}

}  // namespace
}  // namespace quorvane
