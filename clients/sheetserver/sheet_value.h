#pragma once
// A value as it crosses between the spreadsheet side and the automation object: an argument
// (or an omitted one) or a method's result. Texts are UTF-8.

#include <cstdint>
#include <string>
#include <variant>

namespace quorvane::sheetserver {

// The kinds that parameters and results are declared with; the order is the wire tag.
enum class ValueKind : std::uint8_t { None = 0, Text = 1, Integer = 2, Double = 3, Boolean = 4 };

// None stands for an omitted argument and for the result of a method that returns nothing.
using Value = std::variant<std::monostate, std::string, std::int32_t, double, bool>;

inline ValueKind kind_of(const Value& value) {
    return static_cast<ValueKind>(value.index());
}

}  // namespace quorvane::sheetserver
