#pragma once
// Numbers as texts and back, the same in every locale: the decimal separator is always ".",
// and a double gives the shortest text that reads back to the same value.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "clients/sheetserver/sheet_value.h"

namespace quorvane::sheetserver {

// A whole text that is a decimal 32-bit integer (optional "-"); nullopt otherwise.
std::optional<std::int32_t> parse_int32(std::string_view text);

// The text form of a value: texts as they are, numbers as above, Booleans "true" and "false",
// none as an empty text.
std::string value_text(const Value& value);

// The length of UTF-8 text in UTF-16 code units, the unit in which spreadsheet cells count.
std::size_t utf16_length(std::string_view utf8);

}  // namespace quorvane::sheetserver
