/*
 * Implements the counting and arithmetic half of Formula: construction over the default periodic
 * table, clearing, scaled addition of another formula, and lookup of charge, element and isotope
 * counts. Every sum is computed in long long and checked with fits_int before it is stored, so an
 * overflow raises FormulaError naming the element or the charge instead of wrapping. add_scaled
 * writes the plain counts first, then the charge and isotope counts, and takes the plain counts
 * back if a later step throws, so a failed addition leaves the formula as it was. element_count
 * splits a text such as "13C" into a mass number and a symbol before handing over to isotope_count
 * or count_of_element.
 */
#include "core/molecule/formula/formula.h"

#include <cctype>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/text_utils.h"
#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/errors.h"
#include "core/molecule/formula/formula_count_checks.h"

namespace quorvane {
namespace {

// Raised by check_same_ptable; add_scaled passes it whether the two count vectors have the same
// length.
const std::string kIncompatibleTables = "Incompatible formulas - based on different PTables.";
const std::string kCountOverflowPrefix = "Formula count of ";
const std::string kCountOverflowSuffix = " does not fit a 32-bit integer.";
const std::string kChargeOverflow = "Formula charge does not fit a 32-bit integer.";
const std::string kIsotopeNumberPrefix = "Isotope number must be a positive integer (not ";
const std::string kIsotopeNumberSuffix = ").";
const std::string kInvalidSymbolSuffix = "' is not a valid atomic symbol.";

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The mass number at the start of an element text such as "13C"; a run of digits too long
// for an int is as unusable as 0.
int isotope_number(const char*& cursor, const char* end) {
    const char* digits_end = cursor;
    while (digits_end != end && is_digit(*digits_end)) {
        ++digits_end;
    }
    // The digit run is kept as text so that the message can quote it even when parse_int rejects
    // it.
    const std::string digits(cursor, digits_end);
    int mass_number = 0;
    try {
        mass_number = parse_int(cursor, end);
    } catch (const BadConversion&) {
        throw FormulaError(kIsotopeNumberPrefix + digits + kIsotopeNumberSuffix);
    }
    // A mass number of 0 would mean the plain count in isotope_count, so it is refused here.
    if (mass_number <= 0) {
        throw FormulaError(kIsotopeNumberPrefix + to_string(mass_number) + kIsotopeNumberSuffix);
    }
    return mass_number;
}

}  // namespace

// --- count checks -----------------------------------------------------------------------

void throw_count_overflow(const std::string& counted) {
    throw FormulaError(kCountOverflowPrefix + counted + kCountOverflowSuffix);
}

void throw_charge_overflow() {
    throw FormulaError(kChargeOverflow);
}

std::string counted_item(const std::string& symbol, int mass_number) {
    if (mass_number == 0) {
        return "'" + symbol + "'";
    }
    return "'[" + to_string(mass_number) + symbol + "]'";
}

int fit_count(long long value, const PeriodicTable& table, int element, int mass_number) {
    if (!fits_int(value)) {
        throw_count_overflow(counted_item(table.element(element).symbol, mass_number));
    }
    return static_cast<int>(value);
}

int fit_charge(long long value) {
    if (!fits_int(value)) {
        throw_charge_overflow();
    }
    return static_cast<int>(value);
}

// --- construction -----------------------------------------------------------------------

Formula::Formula() : periodic_table(&default_periodic_table()) {
    // Both vectors get one slot per table element, so slot n - 1 exists for every element number
    // n; their length is later what tells formulas over different tables apart.
    counts.assign(periodic_table->elements.size(), 0);
    isotope_seen.assign(periodic_table->elements.size(), false);
}

Formula::Formula(const std::string& text) : Formula() {
    parse(text);
}

void Formula::clear() {
    // Keeps the lengths, so the formula stays tied to its periodic table.
    counts.assign(counts.size(), 0);
    isotope_seen.assign(isotope_seen.size(), false);
    isotope_counts.clear();
    charge = 0;
}

// --- arithmetic -------------------------------------------------------------------------

void check_same_ptable(bool condition) {
    throw_unless<FormulaError>(condition, kIncompatibleTables);
}

void add_isotope_counts(std::vector<bool>& isotope_seen, IsotopeCounts& counts,
                        const IsotopeCounts& source, int factor) {
    // Built aside so that a failure leaves everything unchanged, and so that `source`
    // may be `counts` itself.
    IsotopeCounts result = counts;
    std::vector<bool> seen = isotope_seen;
    for (const auto& [element, by_mass] : source) {
        // .at throws std::out_of_range for an element number outside the table before anything is
        // committed; the flag is set even when all of that element's counts are 0.
        seen.at(element - 1) = true;
        // operator[] creates a missing element map and a missing mass number entry at 0, so a new
        // isotope starts from zero.
        auto& target = result[element];
        for (const auto& [mass_number, count] : by_mass) {
            // For example, a target of 5 with factor -1 and count 7 gives -2; an entry that
            // reaches 0 is kept.
            const long long sum = static_cast<long long>(target[mass_number]) +
                                  static_cast<long long>(factor) * count;
            if (!fits_int(sum)) {
                throw_count_overflow(
                    counted_item(default_periodic_table().element(element).symbol, mass_number));
            }
            target[mass_number] = static_cast<int>(sum);
        }
    }
    // Committed by move only after every sum has fitted.
    counts = std::move(result);
    isotope_seen = std::move(seen);
}

namespace {

// Takes back factor times the source's counts from the slots before `end`: exact, as every
// count there was added and fitted.
void undo_counts(std::vector<int>& counts, const std::vector<int>& source, int factor,
                 std::size_t end) {
    // Only slots before `end` are touched: those are the ones add_counts had already written when
    // it stopped.
    for (std::size_t i = 0; i < end; ++i) {
        if (source[i] != 0) {
            counts[i] = static_cast<int>(static_cast<long long>(counts[i]) -
                                         static_cast<long long>(factor) * source[i]);
        }
    }
}

// Adds factor times the source's counts in one pass that changes only the slots the source
// holds; a sum that does not fit takes the earlier slots back and throws, leaving `counts` as
// it was.
void add_counts(std::vector<int>& counts, const std::vector<int>& source, int factor,
                const PeriodicTable& table) {
    // With C at INT_MAX - 1 and a source C of 2 at factor 1, the sum INT_MAX + 1 fails fits_int;
    // the earlier slots are restored and the error names C.
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] == 0) {
            continue;
        }
        const long long sum =
            static_cast<long long>(counts[i]) + static_cast<long long>(factor) * source[i];
        if (!fits_int(sum)) {
            undo_counts(counts, source, factor, i);
            // Called only to throw: the sum does not fit, so fit_count raises the FormulaError
            // naming element i + 1 and the assignment below is not reached.
            fit_count(sum, table, static_cast<int>(i) + 1);
        }
        counts[i] = static_cast<int>(sum);
    }
}

}  // namespace

void Formula::add_scaled(const Formula& other, int factor) {
    // Formulas over tables of different size are refused before anything changes.
    check_same_ptable(counts.size() == other.counts.size());
    if (&other == this) {
        // Adding in place would change the source under the pass.
        const Formula copy = other;
        add_scaled(copy, factor);
        return;
    }
    // The plain counts are committed first; add_counts already restores them on its own overflow.
    add_counts(counts, other.counts, factor, *periodic_table);
    try {
        // The new charge is computed here but stored only after the isotope counts succeed, so a
        // throw from either leaves the charge untouched.
        const int new_charge = fit_charge(static_cast<long long>(charge) +
                                          static_cast<long long>(factor) * other.charge);
        // Skipping an empty source avoids the copies add_isotope_counts makes on every call.
        if (!other.isotope_counts.empty()) {
            add_isotope_counts(isotope_seen, isotope_counts, other.isotope_counts, factor);
        }
        charge = new_charge;
    } catch (...) {
        // The full range is right here: add_counts completed, so each non-zero source slot was
        // written and subtracting it again restores the old count exactly.
        undo_counts(counts, other.counts, factor, counts.size());
        throw;
    }
}

void Formula::add(const Formula& other) {
    add_scaled(other, 1);
}

// Any int n works: 0 changes nothing and a negative n subtracts, so counts may become negative.
void Formula::add_times(const Formula& other, int n) {
    add_scaled(other, n);
}

void Formula::subtract(const Formula& other) {
    add_scaled(other, -1);
}

// --- counting ---------------------------------------------------------------------------

int Formula::element_count(const std::string& element) const {
    // "+" gives the charge instead of an element count.
    if (element == "+") {
        return charge;
    }
    const char* cursor = element.data();
    const char* const end = element.data() + element.size();
    int mass_number = 0;
    // A leading digit marks an isotope: "13C" gives mass number 13 and symbol "C", while "C" keeps
    // mass number 0.
    if (cursor != end && is_digit(*cursor)) {
        mass_number = isotope_number(cursor, end);
    }
    const int number = periodic_table->atomic_number(std::string_view(cursor, end - cursor));
    // A result of 0 is treated as an unknown symbol.
    if (number == 0) {
        throw FormulaError("'" + element + kInvalidSymbolSuffix);
    }
    // Without a mass number, isotope counts are included: 12 plain C and one [13C] give 13 for
    // "C".
    return mass_number != 0 ? isotope_count(number, mass_number) : count_of_element(number, true);
}

int Formula::count_of_element(int element, bool include_isotopes) const {
    if (element == 0) {
        return charge;
    }
    // Summed in long long because the plain and isotope counts each fit an int but their total may
    // not; fit_count refuses a total that does not.
    long long total = counts.at(element - 1);
    // The flag stays set after subtraction, so zero entries may be summed, which changes nothing.
    if (include_isotopes && isotope_seen.at(element - 1)) {
        const auto found = isotope_counts.find(element);
        if (found != isotope_counts.end()) {
            for (const auto& [mass_number, count] : found->second) {
                total += count;
            }
        }
    }
    return fit_count(total, *periodic_table, element);
}

int Formula::isotope_count(int element, int mass_number) const {
    // Excludes isotopes: only the plain count is returned.
    if (mass_number == 0) {
        return count_of_element(element, false);
    }
    const auto found = isotope_counts.find(element);
    // A missing element or mass number counts as 0 rather than raising an error.
    if (found == isotope_counts.end()) {
        return 0;
    }
    const auto count = found->second.find(mass_number);
    return count == found->second.end() ? 0 : count->second;
}

}  // namespace quorvane
