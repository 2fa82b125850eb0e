// The formula text grammar and both text conventions, as one table of inputs with their
// texts or exact error messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/molecule/errors.h"
#include "core/molecule/formula/formula.h"
#include "testlib/expect_error.h"

namespace quorvane {
namespace {

// Each row either parses, and is checked against both texts, or fails with exactly one of the two
// error messages.
struct GrammarCase {
    std::string input;
    std::string text;                   // Formula::text, when the input parses
    std::string gpmaw_text;             // Formula::gpmaw_text
    std::string error;                  // exact FormulaError message, when it does not
    // Defaulted so that rows expecting a FormulaError or a success need only four fields.
    std::string conversion_error = "";  // exact BadConversion message
};

// Some traced rows: "C2H5OH" merges its second H into H6. "C0H4" drops C because its count is
// zero. "[0C]" means plain C, since mass number 0 marks no isotope. "CH4{+0}" has digits and so
// gives charge 0. "aux:CH4+0" reads the value 0 as a bare sign and gives +1. In "C2-" the count
// run takes digits and '-', so "2-" reaches str2int and fails as a BadConversion.
const std::vector<GrammarCase> kGrammarCases = {
    // Plain texts: Hill order with carbon, symbol order without; count 1 bare in plain texts.
    {"C2H5OH", "C2 H6 O", "C2H6O1", ""},
    {"H2O", "H2 O", "H2O1", ""},
    {"  H2 O  ", "H2 O", "H2O1", ""},
    {"", "", "", ""},
    {"   ", "", "", ""},
    {"NaCl", "Cl Na", "Cl1Na1", ""},
    {"SO2ClNBrH2C", "C H2 Br Cl N O2 S", "C1H2Br1Cl1N1O2S1", ""},
    {"CuC", "C Cu", "C1Cu1", ""},
    {"CD4", "C D4", "C1D4", ""},
    {"AlaAl", "Al Ala", "Al1Ala1", ""},  // byte order: "Al" before "Ala"
    {"C0H4", "H4", "H4", ""},
    {"H-2", "H-2", "-H2", ""},
    {"C2H-2", "C2 H-2", "-H2+C2", ""},
    // Brace charges.
    {"CH4 {+}", "C H4 {+}", "C1H4{+}", ""},
    {"C2H3O2{-}", "C2 H3 O2 {-}", "C2H3O2{-}", ""},
    {"CH4{+2}  ", "C H4 {+2}", "C1H4{+2}", ""},
    {"O{-3}", "O {-3}", "O1{-3}", ""},
    {"CH4{+0}", "C H4", "C1H4", ""},
    {"{+}", "{+}", "{+}", ""},
    {"CH4{-2147483648}", "C H4 {-2147483648}", "C1H4{-2147483648}", ""},
    // Isotopes: Hill order for labelled carbon in plain texts only.
    {"[13C]H3Br", "[13C] H3 Br", "Br1[13C]1H3", ""},
    {"[13C]2[12C]C", "C [12C] [13C]2", "C1[12C]1[13C]2", ""},
    {"C[13C]-1H4", "C [13C]-1 H4", "-[13C]1+C1H4", ""},
    {"[0C]H4", "C H4", "C1H4", ""},
    {"[2H]2O", "[2H]2 O", "[2H]2O1", ""},
    // GPMAW mixed signs.
    {"-H2O+C2H4", "C2 H2 O-1", "-O1+C2H2", ""},
    {"-H2O", "H-2 O-1", "-H2O1", ""},
    {" -H2O+", "H-2 O-1", "-H2O1", ""},
    {"-H2O+C2{+}", "C2 H-2 O-1 {+}", "-H2O1+C2{+}", ""},
    {"-[13C]+C", "C [13C]-1", "-[13C]1+C1", ""},
    // AUX form: the charge is the signed number at the end.
    {"AUX:C2H6O-", "C2 H6 O {-}", "C2H6O1{-}", ""},
    {"AUX:C2H6O+2", "C2 H6 O {+2}", "C2H6O1{+2}", ""},
    {"aux:CH4+0", "C H4 {+}", "C1H4{+}", ""},
    {"AUX:CH4 -3 ", "C H4 {-3}", "C1H4{-3}", ""},
    {"AUX:CH4", "C H4", "C1H4", ""},
    {"AUX:  ", "", "", ""},
    {"AUX:", "", "", ""},
    {"AUX:-", "{-}", "{-}", ""},
    {"AUX:-H2O+C2H4-", "C2 H2 O-1 {-}", "-O1+C2H2{-}", ""},
    // Errors.
    {"c2h5oh", "", "", "Invalid atom symbol 'c'."},
    {"Xy2", "", "", "Invalid atom symbol 'Xy'."},
    {"C 2", "", "", "Invalid character '2'."},
    {"C$", "", "", "Invalid character '$'."},
    {std::string("C\0H", 3), "", "", "Invalid character '\\x00'."},
    {"CH4{", "", "", "Invalid formula charge: Premature end of input."},
    {"CH4{2}", "", "", "Invalid formula charge: '{' must be followed by either '+' or '-'."},
    {"CH4{+2", "", "", "Missing '}' at end of formula charge value."},
    {"CH4{+ }", "", "", "Missing '}' at end of formula charge value."},
    {"CH4{+} O", "", "", "Formula charge value must be the last token in formula string."},
    {"C2+H4", "", "",
     "Plus sign is only allowed in a mixed-sign formula that follows GPMAW convention."},
    {"-H2O+C2+H", "", "",
     "Plus sign is only allowed once in a mixed-sign formula that follows GPMAW convention."},
    {"-H2O+C-2", "", "",
     "Negative counts per-element are not allowed in a mixed-sign formula following GPMAW "
     "convention."},
    {"-H-2", "", "",
     "Negative counts per-element are not allowed in a mixed-sign formula following GPMAW "
     "convention."},
    {"[13C", "", "", "Invalid termination of isotope '13C' with character ''. Expected an ']'."},
    {"[13", "", "", "Invalid termination of isotope '13' with character ''. Expected an ']'."},
    {"[13C)H4", "", "",
     "Invalid termination of isotope '13C' with character ')'. Expected an ']'."},
    {"[13C\xe9]", "", "",
     "Invalid termination of isotope '13C' with character '\\xE9'. Expected an ']'."},
    {"[13Xy]", "", "", "Invalid atom symbol 'Xy'."},
    {"AUX:123", "", "", "Invalid formula: Digits-only AUX: input."},
    {"AUX: 1 2 ", "", "", "Invalid formula: Digits-only AUX: input."},
    {"AUX:CH4{+}", "", "", "Formula charge in '{}' brackets is not allowed in AUX: input."},
    // Counts and charges that do not fit an int.
    {"C2147483647C", "", "", "Formula count of 'C' does not fit a 32-bit integer."},
    {"C99999999999", "", "", "Formula count of 'C' does not fit a 32-bit integer."},
    {"[13C]2147483647[13C]", "", "", "Formula count of '[13C]' does not fit a 32-bit integer."},
    {"CH4{+99999999999}", "", "", "Formula charge does not fit a 32-bit integer."},
    {"AUX:CH4-2147483649", "", "", "Formula charge does not fit a 32-bit integer."},
    // Malformed numbers.
    {"[C]", "", "", "", "str2int(\"\")"},
    {"C2-", "", "", "", "str2int(\"2-\")"},
    {"C-", "", "", "", "str2int(\"-\")"},
};

TEST(FormulaGrammar, TableOfTextsAndErrors) {
    for (const GrammarCase& c : kGrammarCases) {
        SCOPED_TRACE("input: \"" + c.input + "\"");
        // The FormulaError column is checked first, then the BadConversion column. A row with
        // neither must parse.
        if (!c.error.empty()) {
            EXPECT_ERROR(Formula formula(c.input), FormulaError, c.error);
        } else if (!c.conversion_error.empty()) {
            EXPECT_ERROR(Formula formula(c.input), BadConversion, c.conversion_error);
        } else {
            const Formula formula(c.input);
            EXPECT_EQ(formula.text(), c.text);
            EXPECT_EQ(formula.gpmaw_text(), c.gpmaw_text);
            // Every plain text reads back as the same formula.
            EXPECT_EQ(Formula(formula.text()).text(), c.text);
        }
    }
}

TEST(FormulaGrammar, CountsOfEthanolWrittenWithAHydroxyGroup) {
    // The trailing "OH" adds to the same hydrogen count, 5 + 1 = 6.
    const Formula formula("C2H5OH");
    EXPECT_EQ(formula.count_of_element(6, false), 2);
    EXPECT_EQ(formula.count_of_element(1, false), 6);
    EXPECT_EQ(formula.count_of_element(8, false), 1);
}

TEST(FormulaGrammar, ParseAddsCountsAndReplacesTheCharge) {
    Formula formula("CH4{+2}");
    // Parsing adds counts, C1 + C1 = C2 plus one O, and the text's charge replaces {+2} with {-}.
    formula.parse("CO{-}");
    EXPECT_EQ(formula.text(), "C2 H4 O {-}");
    formula.parse("H2");  // no charge in the text: the charge stays
    EXPECT_EQ(formula.text(), "C2 H6 O {-}");
}

TEST(FormulaGrammar, FailedParseLeavesTheFormulaUnchanged) {
    Formula formula("[13C]H4{+}");
    // After "{-}" the text goes on with "%", so it fails as a charge that is not the last token.
    EXPECT_THROW(formula.parse("N2[15N]O3{-} %"), FormulaError);
    // "O2" is counted before "C-" fails in str2int. Because parse works on a copy, none of it
    // reaches the formula.
    EXPECT_THROW(formula.parse("O2C-"), BadConversion);
    EXPECT_EQ(formula.text(), "[13C] H4 {+}");
    // The failed text labelled [15N], which would have set this flag on the copy only.
    EXPECT_FALSE(formula.isotope_seen[7 - 1]);
}

TEST(FormulaText, CollapsedIsotopesJoinTheirElement) {
    const Formula formula("[13C]C2H3[2H]");
    // Collapsing folds [13C] into C (1 + 2 = 3) and [2H] into H (3 + 1 = 4).
    EXPECT_EQ(formula.text(true), "C3 H4");
    EXPECT_EQ(formula.gpmaw_text(true), "C3H4");
    EXPECT_EQ(formula.text(), "C2 [13C] H3 [2H]");
}

TEST(FormulaText, ElementOrderListSortsSymbolsByByteValue) {
    const std::vector<int>& order = element_order_list();
    ASSERT_EQ(order.size(), 193u);
    auto position = [&order](int element) {
        // An element absent from the list gets position order.size(), which would sort after every
        // present one.
        return std::find(order.begin(), order.end(), element) - order.begin();
    };
    // Empty slots (119..146) come first, in element order.
    EXPECT_EQ(order.front(), 119);
    EXPECT_LT(position(13), position(171));   // "Al" < "Ala"
    EXPECT_LT(position(158), position(2));    // "HYD" < "He"
    EXPECT_LT(position(156), position(155));  // "H+" < "H2"
    EXPECT_LT(position(1), position(156));    // "H" < "H+"
}

}  // namespace
}  // namespace quorvane
