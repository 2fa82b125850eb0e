#pragma once
// A picture's name made by a formula, as in =VANTREL_IMAGE("h"&ROW();A1) filled down a column:
// Calc does not tell an add-in function which cell called it, so the name of each picture cell
// is worked out from the expression of its formula, at the cell, as Calc works it out: texts,
// numbers, cells, the operators, ROW() and COLUMN() of the cell itself, and any other function
// of the office (asked of the office with the values of its arguments). A formula reaching the
// picture function through named expressions is read with their contents in their places.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "clients/sheetserver/calc/formula_call.h"

namespace quorvane::sheetserver {

using NameValue = std::variant<double, std::string>;

struct NameContext {
    int column = 0;  // of the cell, from 0
    int row = 0;
    // A cell's value; none for an error.
    std::function<std::optional<NameValue>(const CellReference&)> cell;
    // The office's function of that name (in capitals) on those values; none when it fails.
    std::function<std::optional<NameValue>(const std::string&, const std::vector<NameValue>&)>
        function;
};

// The text the expression gives at the cell; none for one that is not read so (a range, an
// error, an add-in's own function, a name not known).
std::optional<std::string> evaluate_name(std::string_view expression, const NameContext& context);

// The formula with each named expression of `names` (by name in capitals, without '=') that it
// uses put in its place, in parentheses, names within names too (a few deep).
std::string with_names_expanded(const std::string& formula,
                                const std::map<std::string, std::string>& names);

// A number as Calc joins it to a text: up to 15 significant digits, 1E+020.
std::string number_as_text(double number);

}  // namespace quorvane::sheetserver
