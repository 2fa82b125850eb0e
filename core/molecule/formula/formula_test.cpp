// Formula arithmetic and element counting.

#include "core/molecule/formula/formula.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/molecule/errors.h"
#include "testlib/expect_error.h"

namespace quorvane {
namespace {

// Carbon's element number; per-element vectors such as isotope_seen are indexed by element number
// minus one, so carbon sits at kCarbon - 1.
constexpr int kCarbon = 6;

// Traces one formula through all three operations. After subtracting water, H is 9 - 2 = 7 and O
// drops out at zero. Adding labelled times -2 gives [13C] 1 - 2 = -1, H 7 - 6 = 1, [2H] 1 - 2 = -1
// and charge 1 - 2 = -1.
TEST(FormulaArithmetic, AddSubtractAndMultiplyCountsIsotopesAndCharge) {
    const Formula water("H2O");
    const Formula labelled("[13C]H3[2H]{+}");

    Formula sum("C2H6O");
    sum.add(labelled);
    // Carbon is present, so Hill order puts C and its isotopes before H and the rest.
    EXPECT_EQ(sum.text(), "C2 [13C] H9 [2H] O {+}");

    sum.subtract(water);
    EXPECT_EQ(sum.text(), "C2 [13C] H7 [2H] {+}");

    sum.add_times(labelled, -2);
    // A count of 1 is written with no number ("H"), and charge -1 as "{-}".
    EXPECT_EQ(sum.text(), "C2 [13C]-1 H [2H]-1 {-}");
    // The GPMAW text writes every count, including 1, as a magnitude. It puts the negative tokens
    // first after a leading "-" and the positive ones after "+".
    EXPECT_EQ(sum.gpmaw_text(), "-[13C]1[2H]1+C2H1{-}");

    // A factor of zero leaves counts and charge as they were.
    sum.add_times(labelled, 0);
    EXPECT_EQ(sum.text(), "C2 [13C]-1 H [2H]-1 {-}");
}

// The operand is the formula itself, so each operation must read the operand's counts before
// overwriting them.
TEST(FormulaArithmetic, AFormulaCombinesWithItself) {
    Formula formula("[13C]CH4{-}");
    formula.add(formula);
    EXPECT_EQ(formula.text(), "C2 [13C]2 H8 {-2}");
    // Adding the formula twice to itself triples it: C2 becomes C6 and charge -2 becomes -6.
    formula.add_times(formula, 2);
    EXPECT_EQ(formula.text(), "C6 [13C]6 H24 {-6}");
    formula.subtract(formula);
    // Every count and the charge are zero, so nothing is written. Isotope entries may stay at
    // zero, but text skips zero counts.
    EXPECT_EQ(formula.text(), "");
}

// Subtracting an isotope to zero leaves its map entry and its seen flag in place, while text
// leaves it out.
TEST(FormulaArithmetic, SubtractedIsotopeKeepsAZeroEntry) {
    Formula formula("[13C]H4");
    formula.subtract(Formula("[13C]"));
    ASSERT_EQ(formula.isotope_counts.at(kCarbon).count(13), 1u);
    EXPECT_EQ(formula.isotope_count(kCarbon, 13), 0);
    EXPECT_TRUE(formula.isotope_seen[kCarbon - 1]);
    EXPECT_EQ(formula.text(), "H4");

    // Only clear() removes isotope entries and resets the seen flags.
    formula.clear();
    EXPECT_TRUE(formula.isotope_counts.empty());
    EXPECT_FALSE(formula.isotope_seen[kCarbon - 1]);
}

// The integer multiple of a formula: counts and charge times n, then the isotopes through
// add_isotope_counts with the formula's own counts and factor n - 1.
TEST(FormulaArithmetic, IsotopeCountsAddedToThemselves) {
    // Source and destination are the same map. With factor 2, each count becomes three times
    // itself: [13C] 2 -> 6 and [15N] 1 -> 3.
    Formula formula("[13C]2[15N]H4");
    add_isotope_counts(formula.isotope_seen, formula.isotope_counts, formula.isotope_counts, 2);
    EXPECT_EQ(formula.isotope_count(kCarbon, 13), 6);
    EXPECT_EQ(formula.isotope_count(7, 15), 3);

    // An isotope new to the destination is created with count 1 * 4 and sets the seen flag for
    // oxygen, element 8.
    add_isotope_counts(formula.isotope_seen, formula.isotope_counts,
                       Formula("[18O]").isotope_counts, 4);
    EXPECT_EQ(formula.isotope_count(8, 18), 4);
    EXPECT_TRUE(formula.isotope_seen[8 - 1]);
}

// 1 - 2147483647 = -2147483646 is written as "-C2147483646" and reads back to the same counts.
TEST(FormulaArithmetic, CountsStayWithinWhatTextsReadBack) {
    Formula formula("C");
    formula.subtract(Formula("C2147483647"));
    EXPECT_EQ(formula.gpmaw_text(), "-C2147483646");
    EXPECT_EQ(Formula(formula.gpmaw_text()).counts, formula.counts);
    // -2147483647 still reads back from both text forms.
    formula.subtract(Formula("C"));
    EXPECT_EQ(Formula(formula.gpmaw_text()).counts, formula.counts);
    EXPECT_EQ(Formula(formula.text()).counts, formula.counts);
    // Going to -2147483648 is refused even though an int holds it, so counts stay in the symmetric
    // range whose magnitudes the texts can write.
    EXPECT_ERROR(formula.subtract(Formula("C")), FormulaError,
                 "Formula count of 'C' does not fit a 32-bit integer.");
    // The refused subtraction left the count at -2147483647.
    EXPECT_EQ(formula.gpmaw_text(), "-C2147483647");
}

// Each case starts from a small formula and combines it with big so that one value overflows. The
// error must leave the formula exactly as before.
TEST(FormulaArithmetic, RefusedOperationsChangeNothing) {
    // The hydrogen comes before carbon in the table: a refused carbon count must take it back.
    const Formula big("H C2147483647[13C]2147483647{+2147483647}");
    struct Case {
        std::string name;
        std::string start;
        void (*operation)(Formula&, const Formula&);
        std::string message;
    };
    // The multiple case overflows carbon at 2 * 2147483647. The negative multiple case overflows
    // at -2 - 2147483647 = -2147483649.
    const std::vector<Case> cases = {
        {"element count", "C", [](Formula& f, const Formula& o) { f.add(o); },
         "Formula count of 'C' does not fit a 32-bit integer."},
        {"isotope count", "[13C]", [](Formula& f, const Formula& o) { f.add(o); },
         "Formula count of '[13C]' does not fit a 32-bit integer."},
        {"charge", "{+}", [](Formula& f, const Formula& o) { f.add(o); },
         "Formula charge does not fit a 32-bit integer."},
        {"multiple", "H", [](Formula& f, const Formula& o) { f.add_times(o, 2); },
         "Formula count of 'C' does not fit a 32-bit integer."},
        {"negative multiple", "C-2", [](Formula& f, const Formula& o) { f.add_times(o, -1); },
         "Formula count of 'C' does not fit a 32-bit integer."},
        {"different tables", "CH4{+}",
         [](Formula& f, const Formula& o) {
             // big is const, so the copy is altered. A count vector of another length is refused
             // as a different table.
             Formula other = o;
             other.counts.resize(118);
             f.subtract(other);
         },
         "Incompatible formulas - based on different PTables."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Formula formula(c.start);
        const std::string before = formula.text();
        EXPECT_ERROR(c.operation(formula, big), FormulaError, c.message);
        EXPECT_EQ(formula.text(), before);
        // A refused operation must not resize the 193-entry count vector either.
        EXPECT_EQ(formula.counts.size(), 193u);
    }
}

// An element symbol counts every isotope of it. For "C" that is 2 + 3 + 1 = 6. "13C" counts one
// mass number, "+" gives the charge, and an absent isotope gives 0.
TEST(FormulaCounting, ElementCountByText) {
    const Formula formula("C2[13C]3[12C]H6O{-2}");
    struct Case {
        std::string element;
        int count;
    };
    const std::vector<Case> cases = {
        {"C", 6}, {"13C", 3}, {"12C", 1}, {"14C", 0}, {"H", 6}, {"N", 0}, {"+", -2}, {"O", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formula.element_count(c.element), c.count) << c.element;
    }

    struct ErrorCase {
        std::string element;
        std::string message;
    };
    // A mass number must be positive and fit an int. Symbols are matched case-sensitively, so "c"
    // and "" are refused.
    const std::vector<ErrorCase> errors = {
        {"0C", "Isotope number must be a positive integer (not 0)."},
        {"99999999999C", "Isotope number must be a positive integer (not 99999999999)."},
        {"Xy", "'Xy' is not a valid atomic symbol."},
        {"13Xy", "'13Xy' is not a valid atomic symbol."},
        {"c", "'c' is not a valid atomic symbol."},
        {"", "'' is not a valid atomic symbol."},
    };
    for (const ErrorCase& c : errors) {
        EXPECT_ERROR(formula.element_count(c.element), FormulaError, c.message);
    }
    // The whole text is the symbol, not just the part before a NUL.
    EXPECT_THROW(formula.element_count(std::string("C\0", 2)), FormulaError);
}

// With false only unlabelled atoms count, giving 2. With true the isotopes are added, giving 5.
// Element 0 stands for the charge.
TEST(FormulaCounting, CountsByElementNumber) {
    const Formula formula("C2[13C]3H6{+}");
    EXPECT_EQ(formula.count_of_element(kCarbon, false), 2);
    EXPECT_EQ(formula.count_of_element(kCarbon, true), 5);
    EXPECT_EQ(formula.count_of_element(0, true), 1);
    // Mass number 0 selects the unlabelled count.
    EXPECT_EQ(formula.isotope_count(kCarbon, 0), 2);
    EXPECT_EQ(formula.isotope_count(kCarbon, 13), 3);
    EXPECT_EQ(formula.isotope_count(0, 0), 1);
    EXPECT_EQ(formula.isotope_count(7, 15), 0);
    // Element 194 lies past the 193 entries of counts.
    EXPECT_THROW(formula.count_of_element(194, false), std::out_of_range);

    // A total over isotopes that leaves the int range is refused, not wrapped.
    const Formula big("C2147483647[13C]");
    // The total 2147483647 + 1 is checked against the int range.
    EXPECT_THROW(big.count_of_element(kCarbon, true), FormulaError);
    // Collapsed text sums in 64 bits, so the total is only displayed and is not refused.
    EXPECT_EQ(big.text(true), "C2147483648");
}

}  // namespace
}  // namespace quorvane
