// The Kivrel reader: the expression as a whole (tokens, sections, the reference name, inline
// definitions, unmapped names) and every message it gives, with its position.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/formats/kivrel/kivrel_errors.h"
#include "core/formats/kivrel/kivrel_reader.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/hvk/hvk_writer.h"
#include "core/protein/inline/inline_modifications.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/known_modifications.h"
#include "testlib/protein_consistency.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

// Each test gets the shared known modifications and an empty unmapped-name list, and tears both
// down afterwards. unmapped_modification_names() is reached without any reader, so names one read
// appends would otherwise still be there in the next test.
class KivrelReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The expressions below rely on names such as Acetyl, AcK and dAcK mapping through the
        // registry; without this they would all be reported as unmapped.
        test::register_known_modifications();
        // The reader appends unmapped names here before it fails, so the list must start empty for
        // the exact comparison in UnmappedNamesAreAllListedBeforeTheReadFails.
        unmapped_modification_names().clear();
    }
    void TearDown() override {
        test::clear_known_modifications();
        unmapped_modification_names().clear();
    }

    // The reference is parsed from HVK text. Its name= property is the name that the expression's
    // reference-name token must match, or "*" must stand for.
    static void read_reference(const std::string& hvk, Protein& protein) {
        HvkReader reader;
        std::istringstream in(hvk);
        read_hvk(reader, in, protein);
    }

    // The reference in HVK with the expression applied, written as HVK again.
    static std::string applied(const std::string& reference, const std::string& expression) {
        Protein protein;
        read_reference(reference, protein);
        std::istringstream in(expression);
        // A fresh reader per read, as the reader's own rules require; expect_consistent then
        // checks the edited model before it is written back.
        KivrelReader().read(in, protein);
        test::expect_consistent(protein);
        // Writing HVK again makes each expectation cover the whole protein: terminals, residues,
        // D-forms and the kept name.
        return hvk_string({}, protein);
    }

    // Message and position of the reader's failure; "(no failure)" and -2 when it reads.
    static std::pair<std::string, std::int64_t> failure(const std::string& reference,
                                                        const std::string& expression) {
        Protein protein;
        read_reference(reference, protein);
        std::istringstream in(expression);
        try {
            KivrelReader().read(in, protein);
        } catch (const KivrelReaderError& error) {
            // Tests only look at the message and position. Positions count characters from the
            // start of the expression; the table expects -1 for failures that carry no position.
            return {error.what(), error.position()};
        }
        // -2 lets a read that succeeds by mistake be told apart from every expected position in
        // the table, all of which are -1 or above.
        return {"(no failure)", -2};
    }
};

// One chain, A, of six residues: locants may leave out the chain letter, and 6 is the last valid
// position.
const std::string kOneChain = "H-ACKAEF-OH name=Ref";
// Two chains, so every locant in an expression must name its chain; the valid letters are
// 'A'..'B'.
const std::string kTwoChains = "H-ACKAEF-OH.H-GGCC-OH name=Ref";

TEST_F(KivrelReaderTest, AppliesEverySectionInOneExpression) {
    EXPECT_EQ(applied("H-ACDEFGHIKL-OH name=Ref", "[Acetyl]- endo-G(5) des-(7-8) R(3) Ref -GG-OH"),
              "[Acetyl]-ACREFGGKLGG-OH name=Ref");
    // Sections may stand in any order before the name, and over several lines; a line break
    // does not end a token, so a token may go on on the next line.
    EXPECT_EQ(applied("H-ACDEFGHIKL-OH name=Ref",
                      "R(3) \r\n de\ns-(7-8)\n [Acetyl]-\tendo-G(5)\n Ref\n -GG-\r\nOH\n"),
              "[Acetyl]-ACREFGGKLGG-OH name=Ref");
}

TEST_F(KivrelReaderTest, TheReferenceName) {
    EXPECT_EQ(applied(kOneChain, "Ref"), "H-ACKAEF-OH name=Ref");
    // "*" skips the name comparison, so the unchanged reference comes back.
    EXPECT_EQ(applied(kOneChain, "*"), "H-ACKAEF-OH name=Ref");
    EXPECT_EQ(applied("H-ACKAEF-OH name=\"a b\"", "R(1) \"a b\""), "H-RCKAEF-OH name=\"a b\"");
    // Inside a quoted name a doubled quote stands for one quote character, both here and in the
    // HVK name property.
    EXPECT_EQ(applied("H-ACKAEF-OH name=\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\" -G-"),
              "H-ACKAEFG-OH name=\"say \"\"hi\"\"\"");
    // A quoted token is the name even where it looks like a section.
    EXPECT_EQ(applied("H-ACKAEF-OH name=des-(2)", "\"des-(2)\""), "H-ACKAEF-OH name=des-(2)");
    // A misspelt section before the name is taken for the name.
    EXPECT_EQ(failure(kOneChain, "[Acetyl]_ Ref").first,
              "Referenced name '[Acetyl]_' does not match the name of the protein reference entry "
              "'Ref'.");
    // A token that ends in '-' is taken for the prepends first.
    EXPECT_EQ(failure(kOneChain, "des-(A3- Ref").first,
              "<prepends>: Invalid character 'd' - modification names must start with a '['.");
}

// Each case pairs an expression with its exact message and position. The expected position is the
// error's position() value and is checked as it stands.
TEST_F(KivrelReaderTest, MessagesAndPositions) {
    struct Case {
        // Each entry holds a reference to kOneChain or kTwoChains. Both are namespace-scope
        // constants, so they outlive the vector.
        const std::string& reference;
        std::string expression;
        std::string message;
        std::int64_t position;
    };
    // Example for the element positions: in "des-(A3-4x) Ref" the token starts at character 0, so
    // its position is 1. The 'x' sits at offset 9 in the token, which gives the expected 10.
    const std::vector<Case> cases = {
        // Tokens and layout: positions count the characters read.
        {kOneChain, "", "Missing reference name.", 0},
        {kOneChain, " \r\n ", "Missing reference name.", 4},
        {kOneChain, "\"\" Ref", "Missing reference name.", 3},
        {kOneChain, "Foo",
         "Referenced name 'Foo' does not match the name of the protein reference entry 'Ref'.", 3},
        {kOneChain, "R(3) \"Ref", "Unterminated quoted name.", 9},
        {kOneChain, "R(3)x\"y Ref", "Names containing '\"' should be quoted.", 6},
        {kOneChain, "des-(2) des-(3) Ref", "<deletions> token may only occur once.", 16},
        {kOneChain, "endo-A(2) endo-A(3) Ref", "<insertions> token may only occur once.", 20},
        {kOneChain, "A(2) A(3) Ref", "<substitutions> token may only occur once.", 10},
        {kOneChain, "H- H- Ref", "<prepends> token may only occur once.", 6},
        {kOneChain, "Ref -A- foo",
         "Invalid property definition 'foo...' - expected an inline modification definition.", 11},
        {kOneChain, "Ref -A- \"\" x", "Trailing non-blanks after appends.", 12},
        {kOneChain, "Ref inline-mod=K-residue,[x]",
         "Not enough tokens in inline mod data block. Expected four comma-separated values.", 5},
        // Elements: the token's position (just after its first character) plus the offset.
        {kTwoChains, "des-(3) Ref",
         "<deletions>: Invalid locant. Reference protein has 2 chains so all locants must include "
         "chain names.",
         6},
        {kTwoChains, "des-(C3) Ref",
         "<deletions>: Chain locant 'C' is out of range (valid range is 'A'..'B').", 6},
        {kOneChain, "des-(A3 Ref",
         "<deletions>: Premature end of token 'des-(A3', while reading locant.", 7},
        {kOneChain, "des-(A3-4x) Ref",
         "<deletions>: Invalid end of locant. Expected ')' but got 'x'.", 10},
        {kOneChain, "des-(A3-4 Ref",
         "<deletions>: Premature end of token 'des-(A3-4', while reading locant range.", 9},
        {kOneChain, "des-(A) Ref", "<deletions>: str2int(\"\")", -1},
        {kOneChain, "des-(A99999999999) Ref", "<deletions>: str2int(\"99999999999\")", -1},
        {kOneChain, "des-{x}A(1) Ref", "<deletions>: Invalid D-form tag. Expected 'd' but got 'x'.",
         6},
        {kOneChain, "des-{dA(1) Ref",
         "<deletions>: Missing '}' at end of D-form tag. Expected '}' but got 'A'.", 7},
        {kOneChain, "des-1(1) Ref", "<deletions>: Invalid character '1' in sequence.", 5},
        {kOneChain, "des-B(1) Ref", "<deletions>: Unknown residue symbol 'B'.", -1},
        {kOneChain, "des-[A(](1) Ref", "<deletions>: Mismatched parenthesis set '(' <> ']'.", 8},
        {kOneChain, "des-K(1) Ref", "<deletions>: Residue A1 is 'A', not 'K'.", 9},
        {kOneChain, "des-{d}A(1) Ref", "<deletions>: Residue A1 - mismatching D-form.", 12},
        {kOneChain, "des-[AcK](1) Ref", "<deletions>: Residue A1 is a 'A', not a [AcK].", 13},
        {kOneChain, "des-KA(3) Ref",
         "<deletions>: Locant range '3-3' does not match actual residue count (2).", 10},
        {kOneChain, "des-EFA(5-7) Ref",
         "<deletions>: Residue locant 'A7' is out of range (chain is only 6 residues long).", 13},
        {kOneChain, "des-(0) Ref",
         "<deletions>: Residue index (-1) out of range - chain A has 6 residues.", -1},
        {kOneChain, "des-(5-2147483647) Ref",
         "<deletions>: Residue index (6) out of range - chain A has 6 residues.", -1},
        {kOneChain, "R(2) des-(2) Ref", "<substitutions>: Residue A2 is also marked for deletion.",
         2},
        {kOneChain, "R(7) Ref",
         "<substitutions>: Residue locant 'A7' is out of range (chain is only 6 residues long).",
         2},
        {kOneChain, "R(7-8) Ref",
         "<substitutions>: Residue locant 'A7' is out of range (chain is only 6 residues long).",
         2},
        {kOneChain, "R(A5-6) Ref",
         "<substitutions>: Locant range '5-6' does not match actual residue count (1).", 8},
        {kOneChain, "(A5) Ref",
         "<substitutions>: Locant range '5-5' does not match actual residue count (0).", 5},
        {kOneChain, "R(0) Ref",
         "<substitutions>: Residue index (-1) out of range - chain A has 6 residues.", -1},
        {kOneChain, "endo-G(A2-3) Ref",
         "<insertions>: Locant ranges are not allowed in <insertions>.", 12},
        {kOneChain, "endo-G(A6) Ref",
         "<insertions>: Residue locant 'A6' is out of range. Insertions after last residue in "
         "chain (A, 6 residues) should be specified as appends.",
         10},
        {kOneChain, "endo-G Ref",
         "<insertions>: Premature end of token 'endo-G', while reading residue name.", 6},
        {kOneChain, "H-(A),H-(A) Ref",
         "<prepends>: Chain 'A' has already been modified by another prepend.", 12},
        {kTwoChains, "H- Ref",
         "<prepends>: Protein has multiple chains. You must specify chain locants.", 3},
        {kTwoChains, "H-(A)H-(B) Ref",
         "<prepends>: Invalid preprends delimiter 'H' - expected ','.", 6},
        {kOneChain, "[Acetyl]x- Ref",
         "<prepends>: Invalid character 'x' after N-terminal modification name.", 9},
        {kOneChain, "Ac]- Ref",
         "<prepends>: Invalid character 'A' - modification names must start with a '['.", 1},
        {kOneChain, "-G-(Q) Ref",
         "<prepends>: Chain locant 'Q' is out of range (valid range is 'A'..'A').", 5},
        {kOneChain, "-G-[A- Ref",
         "<prepends>: Invalid start of chain locant. Expected a '(' but read '['.", 4},
        {kOneChain, "- Ref", "<prepends>: Prepends token length too small.", 1},
        {kOneChain, "Ref -", "<appends>: Appends token length too small.", 5},
        {kOneChain, "Ref des-(2)",
         "<appends>: Invalid character 'd' starting appends. Expected '-'.", 5},
        {kOneChain, "Ref -GG(A)", "<appends>: Malformed C-terminal specification 'GG'.", 8},
        {kOneChain, "Ref -A[AcK]", "<appends>: Malformed C-terminal specification 'AcK'.", 12},
        {kOneChain, "Ref --", "<appends>: Malformed C-terminal specification ''.", 6},
        {kOneChain, "Ref -,", "<appends>: Expected C-terminal specification.", 6},
        {kOneChain, "Ref -A-OX", "<appends>: Invalid C-terminal specification 'OX'.", 8},
        {kOneChain, "Ref -A-(A),-A-(A)",
         "<appends>: Chain 'A' has already been modified by another append.", 18},
        {kOneChain, "Ref -A-(A)x", "<appends>: Invalid appends delimiter 'x' - expected ','.", 11},
        {kOneChain, "Ref -A-(A),",
         "<appends>: Premature end of token '-A-(A),', while reading <appends> item.", 12},
        {kTwoChains, "Ref -A-",
         "<appends>: Protein has multiple chains. You must specify chain locants.", 8},
        {kOneChain, "Ref -A-(A",
         "<appends>: Premature end of token '-A-(A', while reading chain locant.", 9},
        {kOneChain, "Ref -A-(AB",
         "<appends>: Invalid end of chain locant. Expected a ')' but read 'B'.", 10},
        // Unknown names are read through and reported at the end, at the first of them.
        {kOneChain, "[Nope](2) Ref -[Gone]",
         "class quorvane::ModificationTranslatorError: 'Nope' cannot be mapped to a residue "
         "modification.",
         1},
        {kOneChain, "Ref -[Gone]",
         "class quorvane::ModificationTranslatorError: 'Gone' cannot be mapped to a C-terminal "
         "modification.",
         6},
        {kOneChain, "[Gone]- Ref",
         "class quorvane::ModificationTranslatorError: 'Gone' cannot be mapped to a N-terminal "
         "modification.",
         1},
        // An empty bracketed name is a name that maps to nothing, not a plain terminal.
        {kOneChain, "Ref -A-[]",
         "class quorvane::ModificationTranslatorError: '' cannot be mapped to a C-terminal "
         "modification.",
         8},
        {kOneChain, "[]- Ref",
         "class quorvane::ModificationTranslatorError: '' cannot be mapped to a N-terminal "
         "modification.",
         1},
    };
    for (const Case& c : cases) {
        const auto [message, position] = failure(c.reference, c.expression);
        // The expression is streamed with each mismatch so that a failing row names itself in the
        // output.
        EXPECT_EQ(message, c.message) << c.expression;
        EXPECT_EQ(position, c.position) << c.expression;
    }
}

TEST_F(KivrelReaderTest, UnmappedNamesAreAllListedBeforeTheReadFails) {
    // Four unmapped names across three sections and both kinds: residue names in the deletions and
    // substitutions, and a residue and a C-terminal in one append.
    const auto [message, position] = failure(kOneChain, "[Nope](2) des-[Old](1) Ref -[Gone]-[End]");
    // The message belongs to the first unmapped name in application order, not in written order,
    // so it is the deletion's 'Old'.
    EXPECT_EQ(message,
              "class quorvane::ModificationTranslatorError: 'Old' cannot be mapped to a residue "
              "modification.");
    // Deletions come first, and an append sets the C-terminal before it adds residues.
    EXPECT_EQ(unmapped_modification_names(),
              (std::vector<std::string>{"Old", "Nope", "End", "Gone"}));
    // The token "des-[Old](1)" starts at character 10, so its position is 11. The '[' at token
    // offset 4 gives 15.
    EXPECT_EQ(position, 15);
}

TEST_F(KivrelReaderTest, InlineDefinitionsAreRenamedWhereTheReferenceUsesTheName) {
    // The reference uses an inline "Foo" on K; the expression defines its own "Foo" on A and
    // an N-terminal "Foo", which does not clash with a residue modification's name.
    Protein with_foo;
    // The reference's own inline "Foo" is defined on K; the expression's Foo defined on A must
    // therefore not take its name.
    with_foo.make_inline_translator().register_modification("Foo", "", "", 'K',
                                                            test::acetyl_lysine(), "", "");
    std::ostringstream definitions;
    // The definition is written as inline-mod text appended after the reference's name property,
    // so reading the reference registers it in the protein's inline translator.
    write_inline_residue_mod(*with_foo.inline_translator()->name2modification("Foo"), definitions,
                             ' ');
    const std::string reference = "H-AC[Foo]-OH name=Ref" + definitions.str();

    Protein alanine_foo;
    ModificationTranslator& own = alanine_foo.make_inline_translator();
    own.register_modification("Foo", "", "", 'A', test::flat_alanine(), "", "");
    // A terminal modification of the same name: terminal names are keyed apart from residue names
    // ('N' / 'C' against ' '), so this one needs no rename.
    own.register_terminal_modification("Foo", ChainTerminal::kN, test::acetyl_terminal(), "");
    std::ostringstream expression_definitions;
    write_inline_residue_mod(*own.name2modification("Foo"), expression_definitions, ' ');
    write_inline_terminal_mod(ChainTerminal::kN, *own.name2terminal_modification("Foo", 0),
                              expression_definitions, ' ');

    Protein protein;
    read_reference(reference, protein);
    // The Foo prepend sets the N-terminal, the insertion puts a Foo residue after residue 1, and
    // the append adds a Foo residue with the C-terminal left alone.
    std::istringstream in("[Foo]- endo-[Foo](1) Ref -[Foo]-" + expression_definitions.str());
    KivrelReader().read(in, protein);
    const Chain& chain = *protein.chains()[0];
    // The reference has three residues (A, C and the K carrying Foo); one insertion and one append
    // bring it to five.
    ASSERT_EQ(chain.residues().size(), 5u);
    // The expression's residue Foo was registered as "._inline_Foo" because the reference already
    // held Foo, and the inserted residue takes the renamed one.
    EXPECT_EQ(chain.residues()[1]->modification()->name, "._inline_Foo");
    // The differing residue numbers show that each residue took its own definition's residue
    // rather than sharing one.
    EXPECT_EQ(chain.residues()[1]->residue_number(), 1);
    // The reference's own Foo residue has moved to index 3 because one residue was inserted before
    // it.
    EXPECT_EQ(chain.residues()[3]->modification()->name, "Foo");  // the reference's own
    EXPECT_EQ(chain.residues()[3]->residue_number(), 12);
    EXPECT_EQ(chain.residues()[4]->modification()->name, "._inline_Foo");
    EXPECT_EQ(chain.terminal(ChainTerminal::kN)->modification()->name, "Foo");
    test::expect_consistent(protein);
}

TEST_F(KivrelReaderTest, ASecondRenameTakesTheNextNumber) {
    // The reference holds "Foo" and "._inline_Foo" already.
    Protein holder;
    ModificationTranslator& held = holder.make_inline_translator();
    // Both "Foo" and the first rename "._inline_Foo" are already taken, so a new Foo must go past
    // both.
    held.register_modification("Foo", "", "", 'K', test::acetyl_lysine(), "", "");
    held.register_modification("._inline_Foo", "", "", 'K', test::acetyl_lysine(), "", "");
    std::ostringstream reference_definitions;
    write_inline_mods(holder, reference_definitions, ' ');
    Protein protein;
    read_reference("H-A[Foo]-OH name=Ref" + reference_definitions.str(), protein);

    Protein definer;
    definer.make_inline_translator().register_modification("Foo", "", "", 'A', test::flat_alanine(),
                                                           "", "");
    std::ostringstream definition;
    write_inline_mods(definer, definition, ' ');
    std::istringstream in("[Foo](1) Ref" + definition.str());
    KivrelReader().read(in, protein);
    // With "._inline_Foo" taken, the rename takes the next numbered form.
    EXPECT_EQ(protein.chains()[0]->residues()[0]->modification()->name, "._inline_(2)_Foo");
}

// Traced on ACKAEF: [dAcK](1) turns a false D-form into true and gives {d}[AcK] at 1. {d}[dAcK](2)
// turns true back into false and gives a plain [AcK] at 2. The rest stays KAEF.
TEST_F(KivrelReaderTest, DFormNamesInvertTheDForm) {
    // "dAcK" is the D form's alternative name: "{d}" and the D name cancel out.
    EXPECT_EQ(applied(kOneChain, "[dAcK](1){d}[dAcK](2) Ref"), "H-{d}[AcK][AcK]KAEF-OH name=Ref");
}

}  // namespace
}  // namespace quorvane
