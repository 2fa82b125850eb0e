#pragma once
// Range checks shared by the formula sources: counts are 32-bit, and sums or products
// that leave that range are refused rather than wrapped.

#include <climits>
#include <string>

namespace quorvane {

class PeriodicTable;

// -INT_MAX..INT_MAX: a count of INT_MIN would be written as a minus sign and a magnitude
// that no count can be read as.
inline bool fits_int(long long value) {
    return value >= -INT_MAX && value <= INT_MAX;
}

// FormulaError for a count that does not fit an int; `counted` is "'C'" or "'[13C]'".
[[noreturn]] void throw_count_overflow(const std::string& counted);
[[noreturn]] void throw_charge_overflow();

// "'C'", or "'[13C]'" for a non-zero mass number.
std::string counted_item(const std::string& symbol, int mass_number);

// The value as an int; FormulaError naming the element (and isotope) when it does not fit.
int fit_count(long long value, const PeriodicTable& table, int element, int mass_number = 0);
int fit_charge(long long value);

}  // namespace quorvane
