/*
 * Reads the position out of a core library reader error and maps it to a byte range of the
 * editor's text. GetErrorCharPosition finds the first "[near character" marker and looks only at
 * the text up to the next "]". It accepts one integer there, with blanks or control characters
 * around it and an optional "+"; anything else gives -1. ErrorCharRange turns the reader's count
 * into a byte offset, clamps it to the text and widens it to the whole UTF-8 character with
 * IsUtf8ContinuationByte.
 */
#include "clients/editor/error_position.h"

#include <algorithm>
#include <charconv>
#include <cstddef>

#include "clients/editor/utf16_offsets.h"

namespace quorvane::editor {
namespace {

bool is_blank_or_control(char c) {
    // The cast keeps bytes of UTF-8 characters, which may be negative as char, from counting as
    // blanks; tab, CR and LF are counted.
    return static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

int GetErrorCharPosition(std::string_view error_text) {
    constexpr std::string_view marker = "[near character";
    const std::size_t found = error_text.find(marker);
    if (found == std::string_view::npos) {
        return -1;
    }
    const std::string_view rest = error_text.substr(found + marker.size());
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) {
        return -1;
    }
    // The number, with blanks and control characters around it.
    const char* p = rest.data();
    const char* const end = rest.data() + close;
    while (p < end && is_blank_or_control(*p)) {
        ++p;
    }
    // from_chars takes a leading "-" but not a "+", so one "+" before a digit is skipped; "+-5"
    // keeps its "+" and fails.
    if (end - p > 1 && *p == '+' && p[1] >= '0' && p[1] <= '9') {
        ++p;
    }
    int value = 0;
    // A number too large for int sets an error, so "99999999999" gives -1 rather than a wrapped
    // value.
    const auto [after, error] = std::from_chars(p, end, value);
    if (error != std::errc() ||
        std::any_of(after, end, [](char c) { return !is_blank_or_control(c); })) {
        return -1;
    }
    return value;
}

TextRange ErrorCharRange(std::string_view utf8_text, int position) {
    // Computed in long long so that subtracting 2 cannot overflow for the smallest int. Position 4
    // gives offset 2, the third byte.
    const long long wanted = static_cast<long long>(position) - 2;
    std::size_t begin = static_cast<std::size_t>(
        std::clamp<long long>(wanted, 0, static_cast<long long>(utf8_text.size())));
    // Steps back from a continuation byte to the character's first byte; an offset at the end of
    // the text stays there.
    while (begin > 0 && begin < utf8_text.size() && IsUtf8ContinuationByte(utf8_text[begin])) {
        --begin;
    }
    // At the end of the text, end equals begin, so the range is empty.
    std::size_t end = std::min(begin + 1, utf8_text.size());
    while (end < utf8_text.size() && IsUtf8ContinuationByte(utf8_text[end])) {
        ++end;
    }
    return {begin, end - begin};
}

}  // namespace quorvane::editor
