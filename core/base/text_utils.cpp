#include "core/base/text_utils.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <system_error>
#include <type_traits>

#include "core/base/errors.h"

namespace quorvane {
namespace {

const std::string kInvalidInteger = "Invalid integer. Non-digit or end-of-string reached.";
const std::string kIntegerOutOfRange = "Invalid integer. Value out of int range.";

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

[[noreturn]] void throw_conversion_error(const char* function, std::string_view text) {
    throw BadConversion(std::string(function) + "(\"" + std::string(text) + "\")");
}

// Stream extraction in the classic locale, the rule that str2int and str2double keep.
// Used only for what std::from_chars leaves open: values beyond the type's range, where
// extraction refuses an overflow but reads an underflow as zero or a subnormal number.
template <class T>
bool extract_whole(std::string_view text, T& value) {
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    in >> value;
    return !in.fail() && in.get() == std::istringstream::traits_type::eof();
}

// The whole text as one number, read as stream extraction in the classic locale reads it:
// leading white space, an optional sign ('+' too), then the digits; nothing may follow,
// and a value out of range fails. std::from_chars does the work, so the checks around it
// refuse what extraction refuses and it would take ("inf", "nan", "+" before a '-').
template <class T>
T convert_whole(const char* function, std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end && is_c_space(*p)) {
        ++p;
    }
    const char* first = p;
    if (p != end && (*p == '+' || *p == '-')) {
        ++p;
    }
    const bool number_starts =
        p != end && (is_digit(*p) || (std::is_floating_point_v<T> && *p == '.'));
    if (!number_starts) {
        throw_conversion_error(function, text);
    }
    if (*first == '+') {
        ++first;
    }
    T value{};
    const auto [stop, error] = std::from_chars(first, end, value);
    if (error == std::errc::result_out_of_range) {
        if (!extract_whole(text, value)) {
            throw_conversion_error(function, text);
        }
        return value;
    }
    if (error != std::errc() || stop != end) {
        throw_conversion_error(function, text);
    }
    return value;
}
}  // namespace

int parse_int(const char*& cursor, const char* end) {
    const char* p = cursor;
    while (p != end && is_c_space(*p)) {
        ++p;
    }
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end || !is_digit(*p)) {
        throw BadConversion(kInvalidInteger);
    }
    // The magnitude of INT_MIN is one more than INT_MAX.
    const long long limit = negative ? -static_cast<long long>(std::numeric_limits<int>::min())
                                     : std::numeric_limits<int>::max();
    long long magnitude = 0;
    for (; p != end && is_digit(*p); ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > limit) {
            throw BadConversion(kIntegerOutOfRange);
        }
    }
    cursor = p;
    return static_cast<int>(negative ? -magnitude : magnitude);
}

int parse_int(const char*& cursor) {
    return parse_int(cursor, cursor + std::strlen(cursor));
}

bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string char_for_message(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
        return std::string(1, c);
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string("\\x") + kDigits[byte >> 4] + kDigits[byte & 0xF];
}

std::size_t utf8_char_length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                                                              : 1;
    if (length == 1 || text.size() - at < length) {
        return 1;
    }
    // The second byte's range rules out overlong forms, surrogates and code points above
    // U+10FFFF.
    const auto second = static_cast<unsigned char>(text[at + 1]);
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (second < low || second > high) {
        return 1;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) {
            return 1;
        }
    }
    return length;
}

std::string text_char_for_message(std::string_view text, std::size_t at) {
    const std::size_t length = utf8_char_length(text, at);
    // U+0080 to U+009F, the control characters of two bytes, are shown as bytes.
    const bool control =
        length == 2 && text[at] == '\xC2' && static_cast<unsigned char>(text[at + 1]) < 0xA0;
    return length > 1 && !control ? std::string(text.substr(at, length))
                                  : char_for_message(text[at]);
}

std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

std::string to_upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

std::string dash_prefix(std::string_view text) {
    const auto dash = text.find('-');
    return dash == std::string_view::npos ? std::string() : std::string(text.substr(0, dash + 1));
}

std::string with_full_stop(std::string_view message) {
    std::string text(message);
    if (!text.ends_with('.')) {
        text += '.';
    }
    return text;
}

void write_wrapped(std::string_view text, std::ostream& out, std::string_view prefix,
                   std::size_t width) {
    while (!text.empty()) {
        // Written so that a width of SIZE_MAX cannot wrap to a zero-length piece.
        const std::size_t piece = text.size() <= width ? text.size() : width + 1;
        out << prefix << text.substr(0, piece) << '\n';
        text.remove_prefix(piece);
    }
}

std::istream& getline_strip_cr(std::istream& in, std::string& line) {
    // std::getline leaves the line as it was when the stream is already at its end.
    line.clear();
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (!line.empty() && line.front() == '\r') {
        line.erase(0, 1);
    }
    return in;
}

double str2double(std::string_view text) {
    return convert_whole<double>("str2double", text);
}

int str2int(std::string_view text) {
    return convert_whole<int>("str2int", text);
}

int substr2int(const std::string& text, std::size_t position, std::size_t length) {
    return str2int(text.substr(position, length));
}

}  // namespace quorvane
