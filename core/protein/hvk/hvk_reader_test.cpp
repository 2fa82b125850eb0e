// The HVK reader: what it accepts and builds, and every refusal with its message and the
// character it points at.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/protein/errors.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/inline/inline_modifications.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/known_modifications.h"
#include "testlib/protein_consistency.h"
#include "testlib/protein_summary.h"

namespace quorvane {
namespace {

// Every test shares one reader and one protein across its reads, so most tests also exercise
// reuse; SetUp and TearDown both empty unmapped_modification_names(), since the reader appends to
// that shared list and never empties it.
class HvkReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The cases below rely on this registration for names such as AcK, Acetyl and Amide.
        test::register_known_modifications();
        unmapped_modification_names().clear();
    }
    void TearDown() override {
        test::clear_known_modifications();
        unmapped_modification_names().clear();
    }

    // The reader's message, or "" when the text was read.
    std::string read(const std::string& text) {
        // A fresh stream per call; read_hvk clears the protein first, so after a call the protein
        // holds only what that text built, or, after a failure, what was built before it.
        std::istringstream in(text);
        try {
            read_hvk(reader, in, protein);
        } catch (const HvkReaderError& error) {
            // Only HvkReaderError is caught, so an exception of any other type escapes and fails
            // the test.
            return error.what();
        }
        return "";
    }

    HvkReader reader;
    Protein protein;
};

TEST_F(HvkReaderTest, AcceptedTexts) {
    // Each accepted text with the summary of what it built: chains by locant with their residues,
    // then each crosslink with its endpoints. For "(lactam7)-AAD(lactam7)-OH" the bond runs from
    // chain A's N-terminal to its third residue, written A1N-A3. A numbered cyclo label makes the
    // same kind of bond as a lactam label: "(cyclo3)" at chain B's C end, matched on C1, shows as
    // XL B1C-C1.
    const struct {
        std::string text;
        std::string summary;
    } cases[] = {
        {"H-ACDEF-OH", "A:ACDEF"},
        {"H-A-C-D-OH", "A:ACD"},  // hyphens between one-letter residues
        {"H-Ala-Cys-OH", "A:AC"},
        {"H-dAla-OH", "A:dA"},
        {"H-dGly-OH", "A:G"},  // glycine has no D form
        {"H-{d}A{d}G-OH", "A:dAG"},
        {"H-AC-OH.H-DE-OH", "A:AC B:DE"},
        {"H-OHK-OH", "A:OHK"},  // "-OH" followed by more is the residues O and H
        {"H-OH-OH", "A:OH"},
        {"(cyclo)-ACDE-(cyclo)", "A:ACDE | cyclo A"},
        {"(cyclo)-A-(cyclo)", "A:A | cyclo A"},
        {"H-C(1)AAC(1)-OH", "A:CAAC | SS A1-A4"},
        {"(1)-CAAC-(1)", "A:CAAC | SS A1-A4"},  // numbers at the ends join the end residues
        {"H-K(lactam1)AAD(lactam1)-OH", "A:KAAD | XL A1-A4"},
        {"(lactam7)-AAD(lactam7)-OH", "A:AAD | XL A1N-A3"},
        {"H-AAK(thio2)-OH.H-C(thio2)-(cyclo3).H-D(cyclo3)-OH",
         "A:AAK B:C C:D | TE A3-B1 | XL B1C-C1"},
        {"H-C(1)(thio1)AC(1)C(thio1)-OH", "A:CACC | SS A1-A3 | TE A1-A4"},
        {"H-Cys(1)-Ala-Cys(1)-OH", "A:CAC | SS A1-A3"},
        {"H-A{d}[AcK]-OH", "A:Ad[AcK]"},
        {"H-[dAcK]-OH", "A:d[AcK]"},       // a name of the D form
        {"H-{d}[dAcK]-OH", "A:[AcK]"},     // both D marks cancel out
        {"H-{d}[FlatA]-OH", "A:[FlatA]"},  // no mirror image, no D form
        {"H-{d}-Ala-A-OH", "A:AdA"},       // {d} passes over a three-letter residue
        {"H-A-[AcK]C-OH", "A:A[AcK]C"},
        {"H-[AcC](1)AC(1)-OH", "A:[AcC]AC | SS A1-A3"},
        {"H-Ala-[AcK]-Cys-OH", "A:A[AcK]C"},
        {"H-A\r\nC-\nOH", "A:AC"},                  // line breaks are skipped
        {std::string("H-A-OH\0 junk", 12), "A:A"},  // a NUL ends the input
        {"H-A-OH ** anything \" goes", "A:A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read(c.text), "");
        // The summary comes from the fixture protein, which each read clears, so a case cannot
        // pass on chains left over from the case before.
        EXPECT_EQ(test::protein_summary(protein), c.summary);
        test::expect_consistent(protein);
    }
}

TEST_F(HvkReaderTest, TerminalsAndProperties) {
    // Bracketed names at either end become terminal modifications. Inside a quoted value a doubled
    // quote stands for one quote, and the id needs no quotes because it holds no white space and
    // no quote.
    ASSERT_EQ(read("[Acetyl]-AC-[Amide] name=\"two \"\"quoted\"\" words\" id=P_12"), "");
    EXPECT_EQ(protein.chains()[0]->terminal(ChainTerminal::kN)->modification()->name, "Acetyl");
    EXPECT_EQ(protein.chains()[0]->terminal(ChainTerminal::kC)->modification()->name, "Amide");
    EXPECT_EQ(protein.name, "two \"quoted\" words");
    EXPECT_EQ(protein.id(), "P_12");

    // A quoted value keeps its line breaks and tabs.
    ASSERT_EQ(read("H-A-OH   name = \"a\r\n\tb\""), "");
    // Spaces before the property and around '=' are allowed.
    EXPECT_EQ(protein.name, "a\r\n\tb");
    // Unquoted values end at white space.
    ASSERT_EQ(read("H-A-OH name=x\tid=Y"), "");
    // The tab ends the value "x" and also separates it from the next property.
    EXPECT_EQ(protein.name, "x");
    EXPECT_EQ(protein.id(), "Y");
    // A text without a name property leaves the name empty.
    ASSERT_EQ(read("H-A-OH"), "");
    // This read follows one that set a name, so the empty result also shows that each read starts
    // without the previous name.
    EXPECT_EQ(protein.name, "");
}

TEST_F(HvkReaderTest, ChainsAtoZ) {
    // Chain A plus 25 more chains use exactly the 26 locants 'A'..'Z'. The text is 6 + 25 × 7 =
    // 181 characters long. After the refused '.', the reader has taken 182 characters, and the
    // message names that count plus one: 183.
    std::string text = "H-A-OH";
    for (int i = 1; i < 26; ++i) {
        text += ".H-G-OH";
    }
    ASSERT_EQ(read(text), "");
    ASSERT_EQ(protein.chains().size(), 26u);
    EXPECT_EQ(protein.chains().back()->locant(), 'Z');
    // The last chain's name equals its locant.
    EXPECT_EQ(protein.chains().back()->name, "Z");
    // The '.' that would start a 27th chain is refused where it stands.
    EXPECT_EQ(read(text + ".H-A-OH"), "[near character " + std::to_string(text.size() + 2) +
                                          "] Cannot read a protein with this many chains - "
                                          "currently only supports chains 'A'..'Z'.");
}

TEST_F(HvkReaderTest, RefusedTexts) {
    // Errors of other classes raised while reading come back as HvkReaderError. After the
    // position, the message gives the original class name in the form "class quorvane::...: ". mte
    // is that prefix for the registry's errors.
    const std::string mte = "class quorvane::ModificationTranslatorError: ";
    const struct {
        // Each message is compared whole, position included. Bracket problems are reported just
        // after the opening bracket. In "H-A[]C-OH" four characters have been taken up to '[', so
        // the message says character 5. In "H-C(1)AAC(1)C(1)-OH" the third '(' is the 14th
        // character taken, giving 15. An unmatched label is reported at its first use:
        // "H-C(1)AA-OH" gives 5.
        std::string text;
        std::string message;
    } cases[] = {
        // Chain ends.
        {"", "[at end-of-input] A chain must start with an 'H-', '(' or '['."},
        {"X-A-OH", "[near character 2] A chain must start with an 'H-', '(' or '['."},
        {"HA-OH", "[near character 2] A chain must start with an 'H-', '(' or '['."},
        {"H", "[near character 2] A chain must start with an 'H-', '(' or '['."},
        {"(1)A-OH", "[near character 5] N-terminal cyclizations must be followed by a '-'."},
        {"[Acetyl]A-OH", "[near character 10] N-terminal modifications must be followed by a '-'."},
        {"[Acetyl]", "[at end-of-input] N-terminal modifications must be followed by a '-'."},
        {"(thio)-ACDE-(thio)",
         "[near character 7] Thioether bonds may not be formed to an N-terminal."},
        {"(thio1)-C-(thio1)",
         "[near character 8] Thioether bonds may not be formed to an N-terminal."},
        {"H-AC", "[at end-of-input] A chain must end with an '-OH', '(' or '['."},
        {"H-OH", "[at end-of-input] Empty chain."},
        {"H-OH.H-A-OH", "[near character 5] Empty chain."},
        {"H-(1)", "[at end-of-input] Empty chain."},
        // Hyphens and three-letter codes.
        {"H--A-OH",
         "[near character 4] A hyphen '-' may not be followed directy by another hyphen '-'."},
        {"H-A",
         "[at end-of-input] Unexpected end of input while reading 3-letter residue code or "
         "C-terminal."},
        {"H-A-",
         "[at end-of-input] Unexpected end of input while reading 3-letter residue code or "
         "C-terminal."},
        {"H-dAx-OH",
         "[near character 3] class quorvane::ResidueTableError: Unknown residue symbol 'Ax-'."},
        {"H-dAB-OH", "[near character 4] Expected a 3-letter residue code after 'd'."},
        {"H-AlaX-OH",
         "[near character 6] A 3-letter residue must be followed by a hyphen '-' or a parenthesis "
         "'('."},
        {"H-dAlaX-OH",
         "[near character 7] A 3-letter residue must be followed by a hyphen '-' or a parenthesis "
         "'('."},
        {"H-Ala",
         "[near character 6] A 3-letter residue must be followed by a hyphen '-' or a parenthesis "
         "'('."},
        {"H-{d}Ala-OH",
         "[near character 8] class quorvane::ResidueTableError: Unknown residue symbol 'l'."},
        {"H-Xyz-OH",
         "[near character 3] class quorvane::ResidueTableError: Unknown residue symbol 'Xyz'."},
        // One-letter residues and D forms; line breaks count as characters.
        {"H-AZ-OH",
         "[near character 5] class quorvane::ResidueTableError: Unknown residue symbol 'Z'."},
        {"H-A\nZ-OH",
         "[near character 6] class quorvane::ResidueTableError: Unknown residue symbol 'Z'."},
        {"H-{x}A-OH", "[near character 5] Only D-form transformations '{d}' are supported."},
        {"H-{dA-OH",
         "[near character 6] Malformed D-form transformation - must end with a curly brace."},
        // Brackets and labels.
        {"H-A[]C-OH", "[near character 5] Empty cycle or modification specification."},
        {"H-A(1]-OH", "[near character 5] Mismatched parenthesis set '(' <> ']'."},
        {"H-A[Foo-OH", "[near character 5] Parenthesis '[' was never closed."},
        {"H-A[x(y]]-OH", "[near character 5] Mismatched parenthesis set '(' <> ']'."},
        {"H-A(x1)-OH",
         "[near character 5] Malformed crosslink identifier. Must be all-numeric (disulfide "
         "bridge) or of the form 'cyclo', 'lactam', or 'thio' followed by a unique number (lactam "
         "cycle or thioether bond)."},
        {"H-K(lactam1x)-OH",
         "[near character 5] Malformed crosslink identifier. 'cyclo', 'lactam', or 'thio' must be "
         "followed by a unique number."},
        {"H-K(lactam)AAD(lactam)-OH",
         "[near character 5] Malformed crosslink identifier. 'cyclo', 'lactam', or 'thio' must be "
         "followed by a unique number."},
        {"H-(1)A-OH", "[near character 4] A crosslink label '(1)' must follow a residue."},
        {"H-{d}(1)A-OH", "[near character 7] A crosslink label '(1)' must follow a residue."},
        {"H-C(1)AAC(1)C(1)-OH", "[near character 15] Crosslink name '1' is already in use."},
        {"H-C(1)AA-OH", "[near character 5] Unmatched crosslink '(1)' going from residue A1."},
        // Of several unmatched labels, the first in the labels' order, not the text's.
        {"H-C(9)C(10)AC(2)-OH",
         "[near character 9] Unmatched crosslink '(10)' going from residue A2."},
        {"H-C(1)-OH.H-A-(1)",
         "[near character 5] class quorvane::ProteinError: Creating disulfide bridge: 'to' residue "
         "must be a Cys or a Sec."},
        {"H-K(lactam1)(lactam1)-OH",
         "[near character 5] class quorvane::ProteinError: 'from' residue's position must be < "
         "'to' residue's position"},
        {"(cyclo)-A-OH",
         "[near character 2] Unmatched crosslink '(cyclo_chain_A)' going from residue A1."},
        // Names no registry knows.
        {"H-A[Foo]C-OH", "[near character 5] " + mte +
                             "The name 'Foo' cannot be mapped to a residue (residue A2)."},
        {"[Foo]-A-OH",
         "[near character 2] " + mte +
             "The name 'Foo' cannot be mapped to a N-terminal (N-terminal at chain A)."},
        {"H-A-OH.H-A-[Foo]",
         "[near character 13] " + mte +
             "The name 'Foo' cannot be mapped to a C-terminal (C-terminal at chain B)."},
        {"H-[Amide]-OH", "[near character 4] " + mte +
                             "The name 'Amide' cannot be mapped to a residue (residue A1)."},
        // Properties.
        {"H-AC-OH .H-DE-OH", "[near character 9] The '.H-DE-OH' property is missing a value."},
        {"H-A-OH name", "[near character 8] The 'name' property is missing a value."},
        {"H-A-OH name x", "[near character 8] Expected '=' after property name 'name'."},
        {"H-A-OH name=", "[near character 13] The 'name' property is missing a value."},
        {"H-A-OH name=\"\"", "[near character 13] The 'name' property is missing a value."},
        {"H-A-OH name=\"abc",
         "[near character 13] Quoted 'name' value is either not terminated or has mis-matching "
         "quotes."},
        {"H-A-OH name=a\"b",
         "[near character 15] Property values with '\"' characters should be quoted."},
        {"H-A-OH name=x name=y", "[near character 20] 'name' property has already been defined."},
        {"H-A-OH id=X id=Y", "[near character 16] 'id' property has already been defined."},
        {"H-A-OH id=ab",
         "[near character 11] class quorvane::ProteinError: Invalid character 'a' in ID value "
         "'ab'. Only uppercase alphanumerics and underscore allowed."},
        {"H-A-OH foo=1", "[near character 8] 'foo' is not a valid property name."},
        {"H-A-OH inline-mod=K-residue,Foo,C,x",
         "[near character 29] Unable to read inline modification 'K-residue,Foo,C,x...': Invalid "
         "modification name 'Foo' - the name must be enclosed in square brackets."},
        {"H-A-OH inline-mod=inline-mod=KK-residue,[F],C,x",
         "[near character 30] Unable to read inline modification 'inline-mod=KK-residu...': "
         "Invalid modification type 'KK-residue' - needs hyphen as its second character."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Names that no registry knows are reported at their own bracket, for example "[Foo]-A-OH"
        // at character 2 and "H-A-OH.H-A-[Foo]" at character 13. "Amide" in a residue's place
        // fails because it is known only as a terminal name.
        EXPECT_EQ(read(c.text), c.message);
    }
}

TEST_F(HvkReaderTest, ErrorKeepsThePosition) {
    // position() holds the raw count, one below the number in the message. It is 4 for the 'Z' in
    // "H-AZ-OH", whose message says character 5.
    std::istringstream in("H-AZ-OH");
    try {
        read_hvk(reader, in, protein);
        FAIL() << "read";
    } catch (const HvkReaderError& error) {
        EXPECT_EQ(error.position(), 4);
    }
    std::istringstream empty("");
    try {
        read_hvk(reader, empty, protein);
        FAIL() << "read";
    } catch (const HvkReaderError& error) {
        // At the end of input the position is -1, and the message says "at end-of-input".
        EXPECT_EQ(error.position(), -1);
    }
}

TEST_F(HvkReaderTest, FailedStream) {
    std::istringstream in("H-A-OH");
    // A stream already in a failed state is refused as a stream failure; it is not read as empty
    // input, which would give the message about how a chain must start.
    in.setstate(std::ios::failbit);
    EXPECT_THROW(
        {
            try {
                read_hvk(reader, in, protein);
            } catch (const HvkReaderError& error) {
                EXPECT_STREQ(error.what(), "[at end-of-input] input stream failure");
                // The rethrow lets EXPECT_THROW confirm the type after the message has been
                // checked.
                throw;
            }
        },
        HvkReaderError);
}

TEST_F(HvkReaderTest, UnmappedNamesAreCollectedInTextOrder) {
    // A name already in the list stays first; the reader appends after it.
    unmapped_modification_names().push_back("earlier");
    // Foo is used at both ends, Bar and Baz are unknown and AcK is known. The message reports only
    // the first unmapped use in text order, yet all four unknown uses were collected before the
    // throw.
    const std::string message = read("[Foo]-A[Bar][AcK]{d}[Baz]-[Foo] name=x");
    EXPECT_EQ(message,
              "[near character 2] class quorvane::ModificationTranslatorError: The name 'Foo' "
              "cannot be mapped to a N-terminal (N-terminal at chain A).");
    EXPECT_NE(message.find("::ModificationTranslatorError"), std::string::npos);
    // The reader never empties the list; the caller loads the names and reads again.
    EXPECT_EQ(unmapped_modification_names(),
              (std::vector<std::string>{"earlier", "Foo", "Bar", "Baz", "Foo"}));
    // A failed read leaves the protein with what was built.
    EXPECT_EQ(protein.chains().size(), 1u);
    // The name property was set although names failed to resolve, so properties are read before
    // names are resolved.
    EXPECT_EQ(protein.name, "x");

    // Once the names are known the same text reads.
    default_translator().register_modification("Bar", "", "", 'K', test::acetyl_lysine(), "", "");
    default_translator().register_modification("Baz", "", "", 'S', test::acetylated(16, 5), "", "");
    default_translator().register_terminal_modification("Foo", ChainTerminal::kN,
                                                        test::acetyl_terminal(), "");
    default_translator().register_terminal_modification("Foo", ChainTerminal::kC,
                                                        test::amide_terminal(), "");
    // The same reader takes the same text once the names are known.
    EXPECT_EQ(read("[Foo]-A[Bar][AcK]{d}[Baz]-[Foo] name=x"), "");
    EXPECT_EQ(test::protein_summary(protein), "A:A[Bar][AcK]d[Baz]");
}

TEST_F(HvkReaderTest, InlineDefinitionsComeFirst) {
    // An inline "AcK" on serine hides the default one.
    Protein source;
    // The inline record is made in a separate protein only to produce the definition text; reading
    // builds the record again in the inline registry of `protein`.
    ModificationTranslator& own = source.make_inline_translator();
    std::ostringstream definition;
    write_inline_residue_mod(
        *own.register_modification("AcK", "", "", 'S', test::acetylated(16, 5), "", ""), definition,
        ' ');
    ASSERT_EQ(read("H-[AcK]-OH" + definition.str()), "");
    const Residue& residue = *protein.chains()[0]->residues()[0];
    // 'S' shows that the inline AcK, registered on serine, was used instead of the default AcK.
    EXPECT_EQ(residue.letter(), 'S');
    EXPECT_FALSE(residue.modification()->is_default_translator());
    EXPECT_EQ(residue.modification()->owner, protein.inline_translator());

    // A definition whose registration fails is reported at its value.
    std::ostringstream terminal;
    write_inline_terminal_mod(
        ChainTerminal::kN,
        *own.register_terminal_modification("Ac", ChainTerminal::kN, test::acetyl_terminal(), ""),
        terminal, ' ');
    std::string text = "H-A-OH" + terminal.str();
    // Replacing "N-terminal" with "X-terminal" lets the property be read but makes registering the
    // terminal record fail. The registry's std::runtime_error is then wrapped with its class name
    // like any other foreign error.
    text.replace(text.find("N-terminal"), 10, "X-terminal");
    EXPECT_EQ(read(text),
              "[near character 19] class std::runtime_error: Invalid terminal symbol 'X'.");
}

TEST_F(HvkReaderTest, ReaderIsReusable) {
    // The failed read leaves label "1" unmatched. The next read, which uses "1" again, succeeds,
    // so label state does not carry over between reads.
    EXPECT_NE(read("H-C(1)AA-OH"), "");
    EXPECT_EQ(read("H-C(1)AC(1)-OH name=a"), "");
    EXPECT_EQ(test::protein_summary(protein), "A:CAC | SS A1-A3");
    // A second text with a name property is not refused as a repeated property, so the record that
    // a name was seen is reset for each read.
    EXPECT_EQ(read("H-C(1)AC(1)-OH name=b"), "");
    EXPECT_EQ(protein.name, "b");
}

}  // namespace
}  // namespace quorvane
