#pragma once
// The office-free part of reading a document's worksheet calls ahead of Calc: which formulas
// are one call of an add-in function whose arguments are all known without calculating
// anything (texts, numbers and references to single cells), as Calc writes a formula in the
// API's notation: =ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_FORMULA("H2O";$A$1;Sheet2.B3)

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::sheetserver {

struct CellReference {
    std::string sheet;  // empty: the formula's own sheet
    int column = 0;     // from 0
    int row = 0;        // from 0
    bool operator==(const CellReference&) const = default;
};

struct FormulaArgument {
    enum class Kind { Text, Number, Reference };
    Kind kind = Kind::Text;
    std::string text;  // a text's characters, quotes undone
    double number = 0;
    CellReference reference;
    bool operator==(const FormulaArgument&) const = default;
};

struct FormulaCall {
    std::string function;  // the name without the add-in's prefix, in capitals
    std::vector<FormulaArgument> arguments;
    bool operator==(const FormulaCall&) const = default;
};

// The cell reference that starts at `at` in a formula of the API's notation, `at` moved past
// it; none when no reference starts there.
std::optional<CellReference> read_cell_reference(std::string_view text, std::size_t& at);

// The call when the whole formula is one add-in call of that kind; none for anything else
// (other functions, operators, ranges, names, omitted arguments between others).
std::optional<FormulaCall> formula_call(std::string_view formula);

}  // namespace quorvane::sheetserver
