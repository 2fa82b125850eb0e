// Writing formulas as text in the plain and GPMAW conventions.

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "core/base/text_utils.h"
#include "core/molecule/elements/element_numbers.h"
#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/formula/formula.h"

namespace quorvane {
namespace {

std::vector<int> build_element_order() {
    const PeriodicTable& table = default_periodic_table();
    std::vector<int> order(table.elements.size());
    std::iota(order.begin(), order.end(), 1);
    // std::string compares bytes as unsigned char: upper case before lower case, "Al"
    // before "Ala", and the empty symbols of unused slots first.
    std::stable_sort(order.begin(), order.end(), [&table](int a, int b) {
        return table.element(a).symbol < table.element(b).symbol;
    });
    return order;
}

// Carbon, hydrogen, then the rest by symbol when Hill order applies; all by symbol
// otherwise.
const std::vector<int>& writing_order(bool hill) {
    const std::vector<int>& by_symbol = element_order_list();
    if (!hill) {
        return by_symbol;
    }
    static const std::vector<int> hill_order = [&by_symbol] {
        std::vector<int> order{kCarbon, kHydrogen};
        std::copy_if(by_symbol.begin(), by_symbol.end(), std::back_inserter(order),
                     [](int element) { return element != kCarbon && element != kHydrogen; });
        return order;
    }();
    return hill_order;
}

// "{+}", "{-2}", or "" for charge 0.
std::string charge_token(int charge) {
    if (charge == 0) {
        return "";
    }
    const long long magnitude = std::llabs(static_cast<long long>(charge));
    return std::string("{") + (charge > 0 ? "+" : "-") +
           (magnitude > 1 ? to_string(magnitude) : "") + "}";
}

std::string isotope_symbol(int mass_number, const std::string& symbol) {
    return "[" + to_string(mass_number) + symbol + "]";
}

// One element's tokens in writing order: the element count, then (unless collapsed) its
// isotopes in ascending mass number. Counts are summed in 64 bits: collapsing only
// displays them, so no range check is needed.
struct ElementTokens {
    long long count = 0;
    std::vector<std::pair<int, long long>> isotopes;  // mass number, count
};

ElementTokens element_tokens(const Formula& formula, int element, bool collapse_isotopes) {
    ElementTokens tokens;
    tokens.count = formula.counts[element - 1];
    const auto found = formula.isotope_counts.find(element);
    if (found == formula.isotope_counts.end()) {
        return tokens;
    }
    for (const auto& [mass_number, count] : found->second) {
        if (collapse_isotopes) {
            tokens.count += count;
        } else {
            tokens.isotopes.emplace_back(mass_number, count);
        }
    }
    return tokens;
}

template <class Visit>
void for_each_token(const Formula& formula, bool hill, bool collapse_isotopes, Visit visit) {
    for (const int element : writing_order(hill)) {
        if (element > static_cast<int>(formula.counts.size())) {
            continue;
        }
        if (formula.counts[element - 1] == 0 && !formula.isotope_counts.contains(element)) {
            continue;
        }
        const std::string& symbol = formula.periodic_table->element(element).symbol;
        const ElementTokens tokens = element_tokens(formula, element, collapse_isotopes);
        if (tokens.count != 0) {
            visit(symbol, tokens.count);
        }
        for (const auto& [mass_number, count] : tokens.isotopes) {
            if (count != 0) {
                visit(isotope_symbol(mass_number, symbol), count);
            }
        }
    }
}

}  // namespace

const std::vector<int>& element_order_list() {
    static const std::vector<int> order = build_element_order();
    return order;
}

std::string Formula::text(bool collapse_isotopes) const {
    const bool hill = counts[kCarbon - 1] != 0 || isotope_seen[kCarbon - 1];
    std::string result;
    for_each_token(*this, hill, collapse_isotopes,
                   [&result](const std::string& symbol, long long count) {
                       if (!result.empty()) {
                           result += ' ';
                       }
                       result += symbol;
                       if (count != 1) {
                           result += to_string(count);
                       }
                   });
    if (charge != 0) {
        result += (result.empty() ? "" : " ") + charge_token(charge);
    }
    return result;
}

std::string Formula::gpmaw_text(bool collapse_isotopes) const {
    // Labelled carbon alone does not switch GPMAW texts to Hill order.
    const bool hill = counts[kCarbon - 1] != 0;
    std::string positive;
    std::string negative;
    for_each_token(*this, hill, collapse_isotopes, [&](const std::string& symbol, long long count) {
        (count > 0 ? positive : negative) += symbol + to_string(std::llabs(count));
    });
    std::string result;
    if (!negative.empty()) {
        result = "-" + negative + (positive.empty() ? "" : "+" + positive);
    } else {
        result = positive;
    }
    return result + charge_token(charge);
}

}  // namespace quorvane
