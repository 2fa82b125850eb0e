// The Calc add-in works out a picture's name from the expression in a user's formula, and puts
// the document's named expressions into formulas.
#include <cstddef>
#include <cstdint>
#include <string>

#include "clients/sheetserver/calc/name_expression.h"

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvane::sheetserver;
    const std::string text(reinterpret_cast<const char*>(data), size);
    NameContext context;
    context.column = 3;
    context.row = 4;
    context.cell = [](const CellReference& cell) -> std::optional<NameValue> {
        return NameValue(static_cast<double>(cell.row * 3 + cell.column));
    };
    context.function = [](const std::string& name, const std::vector<NameValue>& arguments) {
        return std::optional<NameValue>(NameValue(name + std::to_string(arguments.size())));
    };
    evaluate_name(text, context);
    // A text written as a quoted expression gives itself back.
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    check(evaluate_name(quoted + "\"", context) == text);
    // Names within names, also one using itself, end.
    const std::string expanded =
        with_names_expanded(text, {{"N", text}, {"M", "N&M"}, {"A1", "1"}});
    check(expanded.size() < 16 * ((std::size_t{1} << 16) + text.size() + 2));
    return 0;
}
