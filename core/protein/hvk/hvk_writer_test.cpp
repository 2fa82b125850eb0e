// The HVK writer: the forms it writes, the quoting of property values and what it refuses.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/protein/errors.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/hvk/hvk_writer.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/expect_error.h"
#include "testlib/known_modifications.h"
#include "testlib/protein_equality.h"

namespace quorvane {
namespace {

// Each option set is built by aggregate initialization of three_letter_codes, and every test below
// writes through one of these two.
const HvkWriterOptions kOneLetter{false};
const HvkWriterOptions kThreeLetter{true};

// SetUp registers the known modifications before each test and TearDown clears them again, so
// names registered in the default translator during a test are matched by that clearing step.
class HvkWriterTest : public ::testing::Test {
  protected:
    void SetUp() override { test::register_known_modifications(); }
    void TearDown() override { test::clear_known_modifications(); }

    // Parses HVK text with the fixture's one reader into the given protein and returns it; the
    // one-argument form reads into the fixture's protein, which the following writes then use.
    Protein& read(const std::string& text, Protein& into) {
        std::istringstream in(text);
        read_hvk(reader, in, into);
        return into;
    }
    Protein& read(const std::string& text) { return read(text, protein); }

    HvkReader reader;
    Protein protein;
};

// Each case reads `text`, compares both written forms and reads each form back. The expected
// strings show what the writer changes: hyphens between one-letter residues are dropped
// ("H-A-C-D-OH" becomes "H-ACD-OH"), crosslink labels are renumbered from 1 ("lactam4" becomes
// "cyclo1", "thio9" becomes "thio1"), and a D form written as "[dAcK]" comes out as "{d}[AcK]".
TEST_F(HvkWriterTest, OneAndThreeLetterForms) {
    const struct {
        std::string text;
        std::string one_letter;
        std::string three_letter;
    } cases[] = {
        {"H-ACD-OH", "H-ACD-OH", "H-Ala-Cys-Asp-OH"},
        {"H-A-C-D-OH", "H-ACD-OH", "H-Ala-Cys-Asp-OH"},
        {"H-AC-OH.H-DE-OH", "H-AC-OH.H-DE-OH", "H-Ala-Cys-OH.H-Asp-Glu-OH"},
        {"(cyclo)-ACDE-(cyclo)", "(cyclo)-ACDE-(cyclo)", "(cyclo)-Ala-Cys-Asp-Glu-(cyclo)"},
        {"H-{d}AG-OH", "H-{d}AG-OH", "H-dAla-Gly-OH"},
        {"H-{d}[AcK]A-OH", "H-{d}[AcK]A-OH", "H-{d}[AcK]-Ala-OH"},
        {"H-[dAcK]-OH", "H-{d}[AcK]-OH", "H-{d}[AcK]-OH"},
        {"H-C(1)AAC(1)-OH", "H-C(1)AAC(1)-OH", "H-Cys(1)-Ala-Ala-Cys(1)-OH"},
        {"(lactam4)-AAD(lactam4)-OH", "(cyclo1)-AAD(cyclo1)-OH", "(cyclo1)-Ala-Ala-Asp(cyclo1)-OH"},
        {"H-AAK(thio9)-(thio9)", "H-AAK(thio1)-(thio1)", "H-Ala-Ala-Lys(thio1)-(thio1)"},
        {"[Acetyl]-OHK-[Amide]", "[Acetyl]-OHK-[Amide]", "[Acetyl]-Pyl-His-Lys-[Amide]"},
        {"H-C(1)(thio1)AC(1)C(thio1)-OH", "H-C(1)(thio1)AC(1)C(thio1)-OH",
         "H-Cys(1)(thio1)-Ala-Cys(1)-Cys(thio1)-OH"},
        {"H-K(2)-OH.H-C(1)C(2)-OH.H-C(1)-OH", "H-K(lactam1)-OH.H-C(1)C(lactam1)-OH.H-C(1)-OH",
         "H-Lys(lactam1)-OH.H-Cys(1)-Cys(lactam1)-OH.H-Cys(1)-OH"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The text of this case only labels the trace and picks this branch. The protein is built
        // from three chains with a lactam between chain A residue 0 and chain B residue 1, and a
        // disulfide between the first residues of B and C; normalize_crosslinks runs after both
        // bonds are added.
        if (c.text.find("K(2)") != std::string::npos) {
            // Built in code: a lactam bond between chains A and B.
            read("H-K-OH.H-CC-OH.H-C-OH");
            protein.add_lactam_cycle('A', 0, 'B', 1, LactamCycle::kSideChain,
                                     LactamCycle::kSideChain, LactamCycle::kLactam);
            protein.add_disulfide_bridge(protein.chains()[1]->residue(0),
                                         protein.chains()[2]->residue(0), "");
            protein.normalize_crosslinks();
        } else {
            read(c.text);
        }
        EXPECT_EQ(hvk_string(kOneLetter, protein), c.one_letter);
        EXPECT_EQ(hvk_string(kThreeLetter, protein), c.three_letter);
        // Both forms read back to the same protein.
        for (const std::string& written : {c.one_letter, c.three_letter}) {
            Protein again;
            read(written, again);
            EXPECT_EQ(test::protein_difference(protein, again), "") << written;
        }
    }
}

// The name property follows the sequence and the id property follows the name. Quoting is traced
// case by case: "two words" is quoted for its blank, "say \"hi\"" gets each inner quote doubled
// and the whole value wrapped, while "a=b'c" stays bare because neither '=' nor a single quote
// calls for quotes.
TEST_F(HvkWriterTest, NameAndIdProperties) {
    read("H-A-OH");
    EXPECT_EQ(hvk_string(kOneLetter, protein), "H-A-OH");  // read without a name: none
    const struct {
        std::string name;
        std::string written;
    } cases[] = {
        {"plain", " name=plain"},
        {"two words", " name=\"two words\""},
        {"say \"hi\"", " name=\"say \"\"hi\"\"\""},
        {"\"", " name=\"\"\"\""},
        {"tab\there", " name=\"tab\there\""},
        {"line\r\nbreak", " name=\"line\r\nbreak\""},
        {std::string("nul\0x", 5), std::string(" name=\"nul\0x\"", 13)},
        {"a=b'c", " name=a=b'c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same id is set each round, so the expected text always ends in " id=P_1" and only
        // the name part varies.
        protein.name = c.name;
        protein.set_id("P_1");
        const std::string text = hvk_string(kOneLetter, protein);
        EXPECT_EQ(text, "H-A-OH" + c.written + " id=P_1");
        Protein again;
        read(text, again);
        EXPECT_EQ(again.name, c.name);
        EXPECT_EQ(again.id(), "P_1");
    }
    // A protein that was never read keeps its name "Untitled"; comments are not written.
    Protein fresh;
    fresh.add_chain("A", 1)->add_residue_letter('G');
    fresh.add_comment("not in HVK");
    // The protein is built in code and never read, so it keeps the name "Untitled", and that name
    // is written; its comment is not.
    EXPECT_EQ(hvk_string(kOneLetter, fresh), "H-G-OH name=Untitled");
    // A protein without chains writes as empty text: no sequence and no properties.
    EXPECT_EQ(hvk_string(kOneLetter, *std::make_unique<Protein>()), "");
}

// Each call writes its own leading blank, so three values on one stream come out separated by
// single blanks; the lone double quote is doubled and then wrapped, giving four quote characters.
TEST_F(HvkWriterTest, PropertyQuoting) {
    std::ostringstream out;
    write_hvk_property("key", "v", out);
    write_hvk_property("key", "a b", out);
    write_hvk_property("key", "\"", out);
    EXPECT_EQ(out.str(), " key=v key=\"a b\" key=\"\"\"\"");
}

// A terminal writes its crosslink label only while the label's code is assigned. Before any HVK is
// written, the terminals write "H", "[Amide]", "H" and "OH"; after hvk_string the N-terminal of
// chain A writes "(lactam1)".
TEST_F(HvkWriterTest, ChainTerminalWrite) {
    read("(lactam1)-K-[Amide].H-E(lactam1)-OH");
    const Chain& chain = *protein.chains()[0];
    std::ostringstream out;
    chain.terminal(ChainTerminal::kN)->write(out);
    chain.terminal(ChainTerminal::kC)->write(out);
    protein.chains()[1]->terminal(ChainTerminal::kN)->write(out);
    protein.chains()[1]->terminal(ChainTerminal::kC)->write(out);
    // Labels only while their codes are assigned.
    EXPECT_EQ(out.str(), "H[Amide]HOH");
    // The returned text is not needed: the call is made for its one change to the protein,
    // assigning the label codes.
    hvk_string(kOneLetter, protein);
    out.str("");
    chain.terminal(ChainTerminal::kN)->write(out);
    EXPECT_EQ(out.str(), "(lactam1)");
}

// Every refusal comes as ProteinError with the message shown. The empty stream after the thioether
// case shows that nothing is written before the error.
TEST_F(HvkWriterTest, RefusesWhatCannotBeReadBack) {
    // A chain without residues.
    Protein empty_chain;
    empty_chain.add_chain("A", 1);
    EXPECT_ERROR(hvk_string(kOneLetter, empty_chain), ProteinError,
                 "Chain A has no residues, which HVK cannot express.");

    // A thioether bond at an N-terminal, which the reader refuses.
    read("H-AC-OH");
    protein.add_lactam_cycle('A', 0, 'A', 1, ChainTerminal::kN, LactamCycle::kSideChain,
                             LactamCycle::kThioether);
    std::ostringstream out;
    EXPECT_ERROR(write_hvk(kOneLetter, protein, out), ProteinError,
                 "Thioether bonds may not be formed to an N-terminal (chain A).");
    EXPECT_EQ(out.str(), "");

    // Names whose brackets the reader would pair differently.
    for (const std::string name : {"a]", "x(y", "a)(b", "line\nbreak"}) {
        SCOPED_TRACE(name);
        default_translator().register_modification(name, "", "", 'K', test::acetyl_lysine(), "",
                                                   "");
        read("H-A-OH");
        protein.chains()[0]->residue(0)->set_modification(
            default_translator().name2modification(name));
        EXPECT_ERROR(hvk_string(kOneLetter, protein), ProteinError,
                     "The modification name '" + name +
                         "' cannot be written in HVK: its brackets must balance and it may hold "
                         "no line break or NUL.");
    }

    // An inline modification whose name the inline definitions refuse.
    read("H-A-OH");
    // The name with a blank is registered in the protein's inline translator. The writer's message
    // puts its own prefix before the inline-definition check's message.
    protein.make_inline_translator().register_terminal_modification("two words", ChainTerminal::kN,
                                                                    test::acetyl_terminal(), "");
    EXPECT_ERROR(hvk_string(kOneLetter, protein), ProteinError,
                 "The inline modification 'two words' cannot be written in HVK: Invalid "
                 "character ' ' in modification name 'two words'.");
    // ... or whose structure they refuse.
    read("H-A-OH");
    // An "R#" atom is added to the acetyl-lysine structure and attached as an R-group atom, which
    // the structure check of inline definitions refuses.
    auto rgroup = test::acetyl_lysine();
    rgroup->add_rgroup_atom(1, rgroup->add_atom("R#", 3, 3), false);
    protein.make_inline_translator().register_modification("Rgroup", "", "", 'K', rgroup, "", "");
    EXPECT_ERROR(
        hvk_string(kOneLetter, protein), ProteinError,
        "The inline modification 'Rgroup' cannot be written in HVK: Residue structures are "
        "not allowed to contain R-group atoms.");
}

}  // namespace
}  // namespace quorvane
