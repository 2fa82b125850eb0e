/*
 * Formats the number and text fields of molfile lines and refuses values that a fixed-column line
 * cannot hold. Numbers go through std::to_chars and std::to_string, so stream locales do not
 * affect them. coordinate_field chains the finiteness check, fixed4 and the 10-column width check;
 * fits_coordinate_field answers the same question without throwing. Each check throws
 * MdlWriterError naming the caller's subject.
 */
#include "core/molecule/mdl/mdl_write_fields.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "core/molecule/errors.h"

namespace quorvane::mdl {
namespace {

constexpr std::size_t kCoordinateWidth = 10;

std::string to_chars_text(double value, std::chars_format format, int precision) {
    // Four decimals of the largest finite double need about 315 characters (309 integer digits,
    // sign, point, four digits), so 400 is enough for any finite value.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    // to_chars reports std::errc::value_too_large only when the buffer is too short. That cannot
    // happen for the sizes above, hence "Internal bug".
    if (result.ec != std::errc()) {
        throw MdlWriterError("Internal bug: Cannot format the number " + std::to_string(value));
    }
    return std::string(buffer, result.ptr);
}

// Refuses NaN and the infinities before they reach to_chars, which would otherwise format them as
// text such as "nan" or "inf".
void check_finite(double value, std::string_view subject) {
    throw_unless<MdlWriterError>(std::isfinite(value),
                                 [&] { return std::string(subject) + " is not a finite number."; });
}

}  // namespace

// A text longer than `width` is returned whole, so a caller that needs a fixed width must check
// the length itself. For example, right("12", 4) gives "  12".
std::string right(std::string_view text, std::size_t width) {
    std::string field;
    if (text.size() < width) {
        field.assign(width - text.size(), ' ');
    }
    field += text;
    return field;
}

std::string right(long long value, std::size_t width) {
    return right(std::to_string(value), width);
}

// The result is rounded to four places. For example, 2.59808 becomes "2.5981" and 1e-7 becomes
// "0.0000".
std::string fixed4(double value) {
    return to_chars_text(value, std::chars_format::fixed, 4);
}

std::string coordinate_field(double value, std::string_view subject) {
    check_finite(value, subject);
    const std::string text = fixed4(value);
    throw_unless<MdlWriterError>(text.size() <= kCoordinateWidth, [&] {
        return std::string(subject) + " " + text +
               " does not fit the 10 columns of a V2000 molfile field.";
    });
    return right(text, kCoordinateWidth);
}

bool fits_coordinate_field(double value) {
    // Every value of this size fits; only larger ones need to be written out to tell.
    if (std::fabs(value) < 9999) {
        return true;
    }
    return std::isfinite(value) && fixed4(value).size() <= kCoordinateWidth;
}

std::string decimal_field(double value, std::string_view subject) {
    check_finite(value, subject);
    return fixed4(value);
}

// For example, 1.2349 becomes 123.49, rounds to 123 and gives 1.23. Because the product is binary,
// values near a half depend on how value*100 comes out.
double round_hundredths(double value) {
    return std::round(value * 100.0) / 100.0;
}

void check_single_line(std::string_view text, std::string_view subject) {
    throw_unless<MdlWriterError>(text.find_first_of("\r\n") == std::string_view::npos, [&] {
        return std::string(subject) + " holds a line break, which a molfile line cannot carry.";
    });
}

// Only a trailing space counts, and an empty text passes.
void check_no_trailing_blank(std::string_view text, std::string_view subject) {
    throw_unless<MdlWriterError>(!text.ends_with(' '), [&] {
        return std::string(subject) + " '" + std::string(text) +
               "' ends in a blank, which a molfile line does not keep.";
    });
}

}  // namespace quorvane::mdl
