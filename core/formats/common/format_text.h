#pragma once
// Text helpers of the sequence file writers: names and comments kept on one line, and texts
// cut to a length without splitting a UTF-8 character.

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace quorvane {

// The text with every CR and LF replaced by a blank: a name or comment line of a file must
// stay one line.
std::string one_line(std::string_view text);

// The length of the longest prefix of at most max_bytes bytes that does not end inside a
// UTF-8 character. Bytes that are not UTF-8 count as characters of their own.
std::size_t utf8_prefix_length(std::string_view text, std::size_t max_bytes);

// As write_wrapped (lines of the prefix and at most width + 1 bytes of the text), but cut
// only between UTF-8 characters. An empty text writes nothing.
void write_wrapped_utf8(std::string_view text, std::ostream& out, std::string_view prefix,
                        std::size_t width);

// ASCII classification, whatever locale the process has set.
inline bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
inline bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

// The marker lines around the inline modification definitions in GPMAW and UniProt files.
inline constexpr std::string_view kInlineModBegin = "** Vantrel inline-mod begin **";
inline constexpr std::string_view kInlineModEnd = "** Vantrel inline-mod end **";

}  // namespace quorvane
