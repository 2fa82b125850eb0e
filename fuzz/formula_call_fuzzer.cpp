// The Calc add-in reads the calls of a user's document's formulas ahead of Calc.
#include <cstddef>
#include <cstdint>
#include <string>

#include "clients/sheetserver/calc/formula_call.h"

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// Wraps text in the quote character and doubles each quote inside it, so ab"c with '"' becomes
// "ab""c" and reads back as ab"c.
std::string quoted(const std::string& text, char quote) {
    std::string out(1, quote);
    for (const char c : text) {
        out += c == quote ? std::string(2, quote) : std::string(1, c);
    }
    return out + quote;
}

// Turns a zero-based column into letters in bijective base 26: 0 gives A and 25 gives Z, while 26
// becomes 27, whose last letter is A, and (27-1)/26 = 1 adds a leading A to give AA.
std::string column_name(int column) {
    std::string name;
    for (++column; column > 0; column = (column - 1) / 26) {
        name.insert(name.begin(), static_cast<char>('A' + (column - 1) % 26));
    }
    return name;
}

// The call written back as Calc writes it.
std::string written(const quorvane::sheetserver::FormulaCall& call) {
    using Kind = quorvane::sheetserver::FormulaArgument::Kind;
    std::string formula = "=ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS." + call.function + "(";
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
        const auto& argument = call.arguments[i];
        // Arguments are joined by semicolons, with none before the first.
        formula += i > 0 ? ";" : "";
        if (argument.kind == Kind::Text) {
            formula += quoted(argument.text, '"');
        } else if (argument.kind == Kind::Number) {
            char buffer[64];
            // Seventeen significant digits let a double read back as the same value.
            std::snprintf(buffer, sizeof buffer, "%.17g", argument.number);
            formula += buffer;
        } else {
            const auto& cell = argument.reference;
            if (!cell.sheet.empty()) {
                // A sheet name is written before the cell in single quotes, as $'Sheet'.
                formula += "$" + quoted(cell.sheet, '\'') + ".";
            }
            // Rows are held from zero but written from one, so row 0 appears as $1.
            formula += "$" + column_name(cell.column) + "$" + std::to_string(cell.row + 1);
        }
    }
    return formula + ")";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvane::sheetserver;
    const std::string formula(reinterpret_cast<const char*>(data), size);
    const auto call = formula_call(formula);
    if (!call) {
        return 0;
    }
    check(!call->function.empty());
    for (const auto& argument : call->arguments) {
        if (argument.kind == FormulaArgument::Kind::Reference) {
            // Every reference read must lie within columns 0 to 16383 and rows 0 to 1048575, both
            // counted from zero.
            check(argument.reference.column >= 0 && argument.reference.column <= 16383);
            check(argument.reference.row >= 0 && argument.reference.row <= 1048575);
        }
    }
    // What was read, written back as Calc writes it, reads back the same.
    const auto again = formula_call(written(*call));
    // The rewritten text must parse again and compare equal to the first call.
    check(again.has_value() && *again == *call);
    return 0;
}
