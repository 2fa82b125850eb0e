#pragma once
// Number and text fields of molfile lines as the writer formats them. All
// formatting is locale-independent, whatever the output stream is imbued with.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvane::mdl {

// Right-aligned in `width` columns, padded with blanks on the left, never cut.
std::string right(std::string_view text, std::size_t width);
std::string right(long long value, std::size_t width);

// Exactly four digits after the point.
std::string fixed4(double value);

// fixed4 right-aligned in the 10 columns of a V2000 coordinate field.
// MdlWriterError naming `subject` when the value is not finite or needs more
// than 10 columns, since a wider field would shift every column after it.
std::string coordinate_field(double value, std::string_view subject);

// Whether coordinate_field can write the value.
bool fits_coordinate_field(double value);

// fixed4 of a finite value, for V3000 fields, which have no width. MdlWriterError naming
// `subject` when the value is not finite.
std::string decimal_field(double value, std::string_view subject);

// Rounded to hundredths, halves away from zero.
double round_hundredths(double value);

// MdlWriterError when the text holds a line break: it would end its line early
// and turn the rest into lines of its own.
void check_single_line(std::string_view text, std::string_view subject);

// MdlWriterError when the text ends in a blank: readers drop blanks at the end
// of a line, so the text would come back shorter.
void check_no_trailing_blank(std::string_view text, std::string_view subject);

}  // namespace quorvane::mdl
