#pragma once
// Fixed-column fields of V2000 molfile lines and the atoms and bonds that lines
// name by number. Columns count from 1, as the published format counts them.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvane {
class Atom;
class Bond;
class Molecule;
}  // namespace quorvane

namespace quorvane::mdl {

// The text in columns first..last, shorter where the line ends earlier.
// std::out_of_range when the line ends before column first - 1.
std::string column_field(const std::string& line, std::size_t first, std::size_t last);
// The same as a view into the line.
std::string_view column_view(std::string_view line, std::size_t first, std::size_t last);

// The text from column first to the end of the line, without trailing blanks.
std::string column_rest(const std::string& line, std::size_t first);

// Numbers in columns first..last; BadConversion when the field holds anything else.
int column_int(const std::string& line, std::size_t first, std::size_t last);
double column_double(const std::string& line, std::size_t first, std::size_t last);

// The atom or bond a line names by its 1-based number; MdlReaderError with the
// subject and the valid range for any other number.
Atom* numbered_atom(const Molecule& molecule, int number, const std::string& subject);
Bond* numbered_bond(const Molecule& molecule, int number, const std::string& subject);

// MdlReaderError when the z field of an atom holds a number other than 0: the model is
// flat, so reading such a file would drop z and with it every stereo configuration that
// depends on it. A field that is no number is passed over, as it always was.
void check_flat(std::string_view z_field);

// MdlReaderError when the writer could not write the coordinate back into the 10 columns
// of a V2000 field (it has no room for "1.0000e+05" written out).
void check_v2000_coordinate(double value, std::string_view text);

// MdlReaderError naming the first R atom that no R-group line or field numbered: it could
// neither be written back nor given a structure key.
void check_rgroups_numbered(const Molecule& molecule);

// The text without trailing blanks.
std::string trim_right(const std::string& text);

}  // namespace quorvane::mdl
