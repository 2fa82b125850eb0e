#pragma once
// Small text and number helpers shared by every reader, writer and option parser.

#include <concepts>
#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace quorvane {

// White space as the C locale's isspace sees it, whatever locale the process has set.
bool is_c_space(char c);

// A byte as it may appear inside a message: printable ASCII as itself, any other byte as
// \xNN, so that a NUL cannot cut the message short and a stray byte cannot break its UTF-8.
std::string char_for_message(char c);

// The length of the UTF-8 character that starts at `at`: 2 to 4 for a well-formed sequence,
// else 1 (an ASCII byte, or a byte that starts no well-formed sequence).
std::size_t utf8_char_length(std::string_view text, std::size_t at);

// The character that starts at `at`, for a message naming it as the user typed it: a
// well-formed UTF-8 character from U+00A0 on as itself, anything else as char_for_message
// gives its first byte.
std::string text_char_for_message(std::string_view text, std::size_t at);

// Copy without leading and trailing blanks; tabs and line ends are kept.
std::string trim(std::string_view text);

// Copy with a-z mapped to A-Z, as the C locale does.
std::string to_upper(std::string_view text);

// The text up to and including its first '-', or "" when it has none ("N-acetyl" -> "N-").
std::string dash_prefix(std::string_view text);

// A message that ends in one full stop: the text with one added unless it has one already, for
// messages that end a sentence around a text of another's, which may end its own.
std::string with_full_stop(std::string_view message);

// Signed decimal text of any integer.
template <std::integral T>
std::string to_string(T value) {
    return std::to_string(value);
}

// Writes the text as lines of width + 1 characters (the last may be shorter), each line
// being the prefix, the piece and a line feed. An empty text writes nothing.
void write_wrapped(std::string_view text, std::ostream& out, std::string_view prefix,
                   std::size_t width);

// std::getline, then drops one carriage return at the end of the line and then one at its
// start, so files with any line-end convention read alike.
std::istream& getline_strip_cr(std::istream& in, std::string& line);

// The whole text must be one number (leading white space allowed, nothing after it);
// otherwise, and on overflow, BadConversion naming the call, e.g. str2int("4 2").
double str2double(std::string_view text);
int str2int(std::string_view text);
// str2int of text.substr(position, length); std::out_of_range when position is past the end.
int substr2int(const std::string& text, std::size_t position, std::size_t length);

// Reads white space, an optional sign and decimal digits, advances the cursor past them and
// returns the value. Throws BadConversion, leaving the cursor unchanged, when no digit follows
// or the value does not fit an int. This form stops at `end`.
int parse_int(const char*& cursor, const char* end);
// The same over a NUL-terminated text.
int parse_int(const char*& cursor);

}  // namespace quorvane
