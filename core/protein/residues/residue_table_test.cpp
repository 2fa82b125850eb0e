/*
 * Checks that the static definitions agree with the alphabet, that residue numbers outside 1..23
 * are refused, and that every look-up of the table is exact and case-sensitive. It also checks
 * that the constructor refuses alphabets that are out of step with the definitions. Error texts
 * are compared exactly, so any change to a message in the table code or to the definitions shows
 * up here. Table-driven cases use an empty expected message to mean the look-up must succeed.
 */
#include "core/protein/residues/residue_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/protein/errors.h"

namespace quorvane {
namespace {

// Each residue number from 1 to kResidueCount must give the same letter from residue_letter as
// from its definition, so the two sources cannot drift apart.
TEST(ResidueDefinitionsTest, LettersFollowTheAlphabet) {
    ASSERT_EQ(residue_alphabet.size(), residue_definitions.size());
    for (int n = 1; n <= kResidueCount; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(residue_letter(n), std::string(1, residue_definition(n).letter));
    }
    EXPECT_EQ(residue_definition(kCysteine).three_letter_code, "Cys");
    EXPECT_EQ(residue_definition(kSelenocysteine).three_letter_code, "Sec");
}

// The letters are appended in definition order, so the expected text also fixes the order: G comes
// before X.
TEST(ResidueDefinitionsTest, OnlyGlycineAndTheUnknownResidueLackADForm) {
    std::string without_d_form;
    for (const ResidueDefinition& definition : residue_definitions) {
        if (!definition.has_d_form()) {
            without_d_form += definition.letter;
        }
    }
    EXPECT_EQ(without_d_form, "GX");
}

TEST(ResidueDefinitionsTest, ResidueNumbersOutsideTheTableAreRefused) {
    // 0 and -1 lie below the range and 24 is one above the last residue, 23.
    for (const int n : {0, -1, 24}) {
        SCOPED_TRACE(n);
        EXPECT_THROW(check_residue_number(n), ResidueTableError);
        EXPECT_THROW(residue_definition(n), ResidueTableError);
        EXPECT_THROW(residue_letter(n), ResidueTableError);
    }
    // EXPECT_THROW cannot see the message, so the exact text is checked through try/catch, with
    // FAIL when nothing is thrown.
    try {
        check_residue_number(24);
        FAIL();
    } catch (const ResidueTableError& error) {
        EXPECT_STREQ(error.what(), "Residue number out of range (24). Must be 1..23.");
    }
    EXPECT_NO_THROW(check_residue_number(1));
    EXPECT_NO_THROW(check_residue_number(23));
}

// A round trip through all four look-up paths: each of a residue's own letter, one-letter symbol,
// three-letter code and name must give back its number.
TEST(ResidueTableTest, EveryCodeAndNameFindsItsOwnResidue) {
    for (int n = 1; n <= kResidueCount; ++n) {
        const ResidueDefinition& definition = residue_definition(n);
        SCOPED_TRACE(definition.three_letter_code);
        EXPECT_EQ(letter2residue_number(definition.letter), n);
        EXPECT_EQ(symbol2residue_number(std::string(1, definition.letter)), n);
        EXPECT_EQ(symbol2residue_number(definition.three_letter_code), n);
        EXPECT_EQ(name2residue_number(definition.name), n);
    }
}

enum class LookUp { kLetter, kSymbol, kName };

struct LookUpCase {
    LookUp kind;
    std::string input;
    // number is ignored when message is non-empty; the case is then expected to throw.
    int number;           // expected residue number, 0 when the look-up fails
    std::string message;  // expected failure
};

// kName breaks out of the switch to the return below it, so every enum value reaches a return.
int look_up(const LookUpCase& c) {
    switch (c.kind) {
        case LookUp::kLetter:
            return letter2residue_number(c.input.at(0));
        case LookUp::kSymbol:
            return symbol2residue_number(c.input);
        case LookUp::kName:
            break;
    }
    return name2residue_number(c.input);
}

TEST(ResidueTableTest, LookUpsAreExactAndCaseSensitive) {
    const std::string length_message =
        "Invalid residue symbol length - must be 1 or 3. Symbol attempted to lookup was '";
    // The numbers fix alphabet positions (A 1, C 5, W 18, U 21, O 22, X 23). The NUL case fixes
    // how an unprintable byte is named in the message. "Ac", "" and "Alan" fall outside lengths 1
    // and 3 and get the length message instead.
    const std::vector<LookUpCase> cases = {
        {LookUp::kLetter, "A", 1, ""},
        {LookUp::kLetter, "W", 18, ""},
        {LookUp::kLetter, "U", 21, ""},
        {LookUp::kLetter, "O", 22, ""},
        {LookUp::kLetter, "X", 23, ""},
        {LookUp::kLetter, "a", 0, "Unknown residue symbol 'a'."},
        {LookUp::kLetter, "B", 0, "Unknown residue symbol 'B'."},
        {LookUp::kLetter, std::string(1, '\0'), 0, "Unknown residue symbol '\\x00'."},
        {LookUp::kSymbol, "C", 5, ""},
        {LookUp::kSymbol, "Sec", 21, ""},
        {LookUp::kSymbol, "Pyl", 22, ""},
        {LookUp::kSymbol, "Xaa", 23, ""},
        {LookUp::kSymbol, "ala", 0, "Unknown residue symbol 'ala'."},
        {LookUp::kSymbol, "ALA", 0, "Unknown residue symbol 'ALA'."},
        {LookUp::kSymbol, "c", 0, "Unknown residue symbol 'c'."},
        {LookUp::kSymbol, "Ac", 0, length_message + "Ac'."},
        {LookUp::kSymbol, "", 0, length_message + "'."},
        {LookUp::kSymbol, "Alan", 0, length_message + "Alan'."},
        {LookUp::kName, "aspartic acid", 4, ""},
        {LookUp::kName, "selenocysteine", 21, ""},
        {LookUp::kName, "unknown", 23, ""},
        {LookUp::kName, "Aspartic acid", 0, "Unknown residue name 'Aspartic acid'."},
        {LookUp::kName, "aspartic acid ", 0, "Unknown residue name 'aspartic acid '."},
        {LookUp::kName, "Ala", 0, "Unknown residue name 'Ala'."},
        {LookUp::kName, "", 0, "Unknown residue name ''."},
    };
    for (const LookUpCase& c : cases) {
        SCOPED_TRACE("'" + c.input + "'");
        if (c.message.empty()) {
            EXPECT_EQ(look_up(c), c.number);
            continue;
        }
        // ADD_FAILURE instead of FAIL so the loop goes on to the remaining cases.
        try {
            look_up(c);
            ADD_FAILURE() << "no error";
        } catch (const ResidueTableError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(ResidueTableTest, DefinitionsOutOfStepWithTheAlphabetAreRefused) {
    const std::string message = "Static residue definitions are invalid (out-of-sync).";
    // The first alphabet has the right length but X and O swapped at positions 22 and 23; the
    // second lacks X and is one character short; the third appends B and is one character long.
    for (const std::string_view alphabet :
         {"ARNDCEQGHILKMFPSTWYVUXO", "ARNDCEQGHILKMFPSTWYVUO", "ARNDCEQGHILKMFPSTWYVUOXB"}) {
        SCOPED_TRACE(alphabet);
        try {
            // A local table built directly shows that the constructor does the check itself, not
            // only through residue_table().
            ResidueTable table(residue_definitions, alphabet);
            ADD_FAILURE() << "no error";
        } catch (const ResidueTableError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

}  // namespace
}  // namespace quorvane
