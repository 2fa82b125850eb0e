// Formula texts come from spreadsheet cells, GPMAW files and inline definitions. Both texts
// of a parsed formula must parse back to the same counts and charge.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "core/base/errors.h"
#include "core/molecule/errors.h"
#include "core/molecule/formula/formula.h"

namespace {

// Isotope counts without the zero entries that a subtraction may leave.
std::map<int, std::map<int, int>> isotopes_of(const quorvane::Formula& formula) {
    std::map<int, std::map<int, int>> isotopes;
    for (const auto& [element, by_mass] : formula.isotope_counts) {
        for (const auto& [mass_number, count] : by_mass) {
            if (count != 0) {
                isotopes[element][mass_number] = count;
            }
        }
    }
    return isotopes;
}

void expect_reads_back(const quorvane::Formula& formula, const std::string& text) {
    const quorvane::Formula again(text);
    if (again.counts != formula.counts || again.charge != formula.charge ||
        isotopes_of(again) != isotopes_of(formula)) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorvane::Formula formula;
    try {
        formula.parse(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const quorvane::FormulaError&) {
        return 0;
    } catch (const quorvane::BadConversion&) {
        return 0;
    }
    expect_reads_back(formula, formula.text());
    expect_reads_back(formula, formula.gpmaw_text());
    return 0;
}
