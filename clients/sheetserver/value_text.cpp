/*
 * Converts between numbers and text with std::from_chars and std::to_chars, which ignore the
 * locale, formats any Value as text, and counts the UTF-16 code units of UTF-8 text.
 */
#include "clients/sheetserver/value_text.h"

#include <charconv>

namespace quorvane::sheetserver {

// Accepts only a text that from_chars consumes whole: "12a" stops at 'a' and gives nullopt, and so
// do an empty text, a leading "+" or space, and a value outside the int32 range.
std::optional<std::int32_t> parse_int32(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

namespace {

template <class Number>
std::string number_text(Number number) {
    // To_chars with no format gives the shortest text that round-trips, for example 2.5 gives
    // "2.5". Sixty-four bytes leave room for the longest double or int32 text.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string value_text(const Value& value) {
    switch (kind_of(value)) {
        case ValueKind::None:
            return "";
        case ValueKind::Text:
            return std::get<std::string>(value);
        case ValueKind::Integer:
            return number_text(std::get<std::int32_t>(value));
        case ValueKind::Double:
            return number_text(std::get<double>(value));
        case ValueKind::Boolean:
            return std::get<bool>(value) ? "true" : "false";
    }
    return "";
}

// Counts every byte that is not a continuation byte (10xxxxxx) as one unit and adds a second unit
// for a 4-byte lead; "é" (C3 A9) gives 1, and a code point beyond U+FFFF gives 2.
std::size_t utf16_length(std::string_view utf8) {
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) {
            ++units;  // every code point takes one unit
        }
        if (byte >= 0xF0) {
            ++units;  // and those beyond U+FFFF a second one
        }
    }
    return units;
}

}  // namespace quorvane::sheetserver
