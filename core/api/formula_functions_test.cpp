// The formula functions against hand arithmetic, and the fingerprint similarity of texts.

#include "core/api/formula_functions.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/base/errors.h"
#include "core/molecule/errors.h"
#include "core/protein/errors.h"
#include "testlib/expect_error.h"

namespace quorvane {
namespace {

// Each case runs through run_binary_formula_func2; null, empty and "N" options all give the plain
// text.
TEST(FormulaFunctions, Arithmetic) {
    struct Case {
        const char* formula;
        const char* operand;
        int code;
        const char* options;
        const char* result;
    };
    // Codes 5000, 5001 and 5002 are add, subtract and multiply; a null options entry counts as
    // empty.
    const Case cases[] = {
        // C2H6O + CH4 = C3H10O; the plain text leaves counts of 1 out.
        {"C2 H6 O", "C H4", 5000, nullptr, "C3 H10 O"},
        {"C2 H6 O", "C H4", 5000, "G", "C3H10O1"},
        {"C2 H6 O", "C H4", 5000, "format=gpmaw", "C3H10O1"},
        {"C2 H6 O", "C H4", 5000, "N", "C3 H10 O"},
        {"C2 H6 O", "C H4", 5000, "", "C3 H10 O"},
        // C2H6O - H2O = C2H4; more removed than present: negative counts.
        {"C2H6O", "H2O", 5001, nullptr, "C2 H4"},
        {"C2H4", "C3 H2 O", 5001, "G", "-C1O1+H2"},
        // Charges add and multiply as counts do.
        {"C2H6O{+1}", "-3", 5002, nullptr, "C-6 H-18 O-3 {-3}"},
        {"C H4", "3", 5002, nullptr, "C3 H12"},
        {"C2H6O", "0", 5002, nullptr, ""},
        // Isotopes stay apart unless collapsed into their elements.
        {"[13C]1 C2 H4", "C1", 5000, nullptr, "C3 [13C] H4"},
        {"[13C]1 C2 H4", "C1", 5000, "collapse-isotopes=on", "C4 H4"},
        {"[13C]1 C2 H4", "C1", 5000, "collapse-isotopes=yes format=gpmaw", "C4H4"},
    };
    // The message names the formula, operand and code of a failing case.
    for (const Case& c : cases) {
        EXPECT_EQ(run_binary_formula_func2(c.formula, c.operand, c.code, c.options), c.result)
            << c.formula << " / " << c.operand << " / " << c.code;
    }
    // The two exports agree; the first only takes the format as a character.
    EXPECT_EQ(run_binary_formula_func("C2 H6 O", "C H4", 5000, 'G'), "C3H10O1");
    EXPECT_EQ(run_binary_formula_func("C2 H6 O", "C H4", 5000, 'N'), "C3 H10 O");
}

TEST(FormulaFunctions, Refusals) {
    // The lowercase 'n' is refused: only 'N' and 'G' are format characters.
    EXPECT_ERROR(run_binary_formula_func("C2", "C1", 5000, 'n'), std::runtime_error,
                 "Invalid Vantrel formula result format request 'n'. Expected 'N' or 'G'.");
    // The format is checked before the formulas are read.
    EXPECT_ERROR(run_binary_formula_func("Qq", "C1", 5000, 'N' + 256), std::runtime_error,
                 "Invalid Vantrel formula result format request 'N'. Expected 'N' or 'G'.");
    // A one-byte options text goes through the same character check and message as the character
    // export.
    EXPECT_ERROR(run_binary_formula_func2("C2", "C1", 5000, "n"), std::runtime_error,
                 "Invalid Vantrel formula result format request 'n'. Expected 'N' or 'G'.");
    // Pair values and keys are checked by name: format takes only normal or gpmaw, and an unknown
    // key is refused.
    EXPECT_ERROR(run_binary_formula_func2("C2", "C1", 5000, "format=hill"), std::runtime_error,
                 "Invalid formula result format request: 'hill'.");
    EXPECT_ERROR(run_binary_formula_func2("C2", "C1", 5000, "colour=red"), std::runtime_error,
                 "Invalid formula result parameter 'colour'.");
    // The boolean option takes words, not digits.
    EXPECT_ERROR(run_binary_formula_func2("C2", "C1", 5000, "collapse-isotopes=1"),
                 std::runtime_error,
                 "Invalid 'collapse-isotopes' parameter value '1'. Expected 'on'/'yes' or "
                 "'off'/'no'.");
    // 5003 lies just past the three arithmetic codes.
    EXPECT_ERROR(run_binary_formula_func2("C2", "C1", 5003, nullptr), std::runtime_error,
                 "Invalid Vantrel binary formula function code (5003).");
    // A multiply operand must read as an integer; a decimal such as 2.5 is refused too.
    EXPECT_ERROR(run_binary_formula_func2("C2", "x", 5002, nullptr), BadConversion,
                 "str2int(\"x\")");
    EXPECT_ERROR(run_binary_formula_func2("C2", "2.5", 5002, nullptr), BadConversion,
                 "str2int(\"2.5\")");
    // Counts that leave the int range are refused, not wrapped.
    EXPECT_ERROR(run_binary_formula_func2("C100000", "100000", 5002, nullptr), FormulaError,
                 "Formula count of 'C' does not fit a 32-bit integer.");
    // 2147483647 + 1 = 2147483648 is one past the int maximum; the case above, 100000 x 100000 =
    // 10,000,000,000, overshoots far more.
    EXPECT_ERROR(run_binary_formula_func2("C2147483647", "C1", 5000, nullptr), FormulaError,
                 "Formula count of 'C' does not fit a 32-bit integer.");
    // An unknown symbol anywhere in the formula fails the whole call.
    EXPECT_THROW(run_binary_formula_func2("C2 Qq", "C1", 5000, nullptr), FormulaError);
}

TEST(FormulaFunctions, MassesAndCounts) {
    // Water: 2 x 1.00794 + 15.9994, and 2 x 1.0078250319 + 15.9949146221.
    EXPECT_NEAR(run_unary_formula_func("H2 O", 4000), 18.01528, 1e-9);
    EXPECT_NEAR(run_unary_formula_func("H2O", 4001), 18.0105646859, 1e-6);
    // Code 4002 follows the two mass codes and is refused.
    EXPECT_ERROR(run_unary_formula_func("H2O", 4002), std::runtime_error,
                 "Invalid Vantrel unary formula function code (4002).");
    EXPECT_THROW(run_unary_formula_func("Qq", 4002), FormulaError);  // the formula first

    EXPECT_EQ(formula_element_count("C2 H6 O", "C"), 2);
    EXPECT_EQ(formula_element_count("C2 H6 O", "N"), 0);
    // An isotope counts toward its element, while the isotope's own symbol counts it alone.
    EXPECT_EQ(formula_element_count("[13C]1 C2", "C"), 3);
    EXPECT_EQ(formula_element_count("[13C]1 C2", "13C"), 1);
    // '+' asks for the charge, here 2.
    EXPECT_EQ(formula_element_count("C2 {+2}", "+"), 2);
    // An unknown symbol is refused rather than counted as zero.
    EXPECT_ERROR(formula_element_count("C2", "Zz"), FormulaError,
                 "'Zz' is not a valid atomic symbol.");
}

// The fingerprints are 529-character texts of '0' and '1'; as the indexes below show, the last
// character is bit 0 and the first is bit 528.
TEST(FormulaFunctions, FingerprintSimilarity) {
    const std::string none(529, '0');
    std::string pair = none;
    pair[528] = '1';  // bit 0
    std::string two = pair;
    two[0] = '1';  // bit 528
    // Tanimoto similarity is the bits set in both over the bits set in either: one identical bit
    // gives 1/1.
    EXPECT_EQ(fingerprint_text_similarity(pair, pair), 1.0);
    // With no bits set the union is empty, and the result is 0 rather than a division by zero.
    EXPECT_EQ(fingerprint_text_similarity(none, none), 0.0);
    // pair and two share one bit out of two set in either, giving 1/2 = 0.5.
    EXPECT_EQ(fingerprint_text_similarity(pair, two), 0.5);
    EXPECT_EQ(fingerprint_text_similarity(pair + "x", pair), 1.0);  // the 530th byte is not read
    EXPECT_EQ(fingerprint_text_similarity("1", pair), 1.0);  // a short text fills the low bits
    // Either text may hold the fault: the message says which.
    EXPECT_ERROR(fingerprint_text_similarity("2" + pair.substr(1), pair), FingerprintError,
                 "Invalid fingerprint character '2' at position 1 of the first fingerprint: a "
                 "fingerprint holds only the characters '0' and '1'.");
    // When both texts are bad only the first is named, since it is read first.
    EXPECT_ERROR(fingerprint_text_similarity("zz", "yy"), FingerprintError,
                 "Invalid fingerprint character 'z' at position 1 of the first fingerprint: a "
                 "fingerprint holds only the characters '0' and '1'.");
    // Positions count from 1: the 'x' in "01x" is at position 3.
    EXPECT_ERROR(fingerprint_text_similarity(pair, "01x"), FingerprintError,
                 "Invalid fingerprint character 'x' at position 3 of the second fingerprint: a "
                 "fingerprint holds only the characters '0' and '1'.");
}

}  // namespace
}  // namespace quorvane
