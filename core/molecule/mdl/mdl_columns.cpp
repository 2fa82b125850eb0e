/*
 * Reads fixed-column fields out of molfile lines by 1-based column numbers and turns 1-based atom
 * and bond numbers into the molecule's own pointers. column_view holds the one bounds check that
 * column_field, column_int and column_double share, and column_rest repeats that check for an
 * open-ended field and trims it with trim_right. The check_ functions throw MdlReaderError for
 * input that could be parsed but that the flat model or the V2000 writer could not keep: a
 * non-zero z, a coordinate too wide for a V2000 field, or an R atom without an R-group number.
 */
#include "core/molecule/mdl/mdl_columns.h"

#include <algorithm>
#include <stdexcept>

#include "core/base/text_utils.h"
#include "core/molecule/errors.h"
#include "core/molecule/mdl/mdl_keywords.h"
#include "core/molecule/mdl/mdl_write_fields.h"
#include "core/molecule/model/molecule.h"

namespace quorvane::mdl {
namespace {

// A field may start right after the line's last character (it is then empty), not
// further out.
[[noreturn]] void throw_too_short(std::string_view line, const std::string& columns) {
    // The caller passes the columns as text, "5-8" for a closed field or "5-" for column_rest, so
    // the message names them as the line gave them.
    throw std::out_of_range("Line of " + std::to_string(line.size()) +
                            " characters is too short for columns " + columns);
}

}  // namespace

std::string_view column_view(std::string_view line, std::size_t first, std::size_t last) {
    // first - 1 is the 0-based start, and it may equal line.size(), which yields an empty view.
    // For a line of 17 characters, columns 18-21 give "" and columns 19-22 throw. A first of 0
    // wraps to the largest size_t and also throws.
    if (first - 1 > line.size()) {
        throw_too_short(line, std::to_string(first) + "-" + std::to_string(last));
    }
    // substr clamps the count at the end of the line, so a field that the line cuts off comes back
    // shorter instead of failing.
    return line.substr(first - 1, last - first + 1);
}

std::string column_field(const std::string& line, std::size_t first, std::size_t last) {
    return std::string(column_view(line, first, last));
}

std::string column_rest(const std::string& line, std::size_t first) {
    if (first - 1 > line.size()) {
        throw_too_short(line, std::to_string(first) + "-");
    }
    // The rest is taken with its leading blanks, and only the trailing ones are cut.
    return trim_right(line.substr(first - 1));
}

int column_int(const std::string& line, std::size_t first, std::size_t last) {
    // The field is handed over untrimmed, so a refusal shows the raw columns, as in str2int("
    // x"). A field past the line's end is empty and fails as str2int("").
    return str2int(column_view(line, first, last));
}

double column_double(const std::string& line, std::size_t first, std::size_t last) {
    return str2double(column_view(line, first, last));
}

Atom* numbered_atom(const Molecule& molecule, int number, const std::string& subject) {
    // The range 1..size reports 0 and size + 1 alike, with the subject as the start of the
    // message, for example "Atom number out of range (4). Must be 1..3." The 1-based number is
    // then shifted down to a 0-based index.
    check_range<MdlReaderError>(number, 1, static_cast<long long>(molecule.atoms.size()), subject);
    return molecule.atoms[static_cast<std::size_t>(number - 1)];
}

Bond* numbered_bond(const Molecule& molecule, int number, const std::string& subject) {
    check_range<MdlReaderError>(number, 1, static_cast<long long>(molecule.bonds.size()), subject);
    return molecule.bonds[static_cast<std::size_t>(number - 1)];
}

void check_flat(std::string_view z_field) {
    double z = 0;
    try {
        // A field that str2double refuses is not treated as an error here; the function returns
        // without any check.
        z = str2double(z_field);
    } catch (const BadConversion&) {
        return;
    }
    // The comparison is exact, so "0.0000" passes and "0.5000" is refused. The message is built
    // only on failure and shows the field trimmed.
    throw_unless<MdlReaderError>(z == 0, [&] {
        return "Non-zero z coordinate (" + trim(z_field) +
               "). 3D molfiles are not supported: read flat, their stereo configuration would "
               "be lost";
    });
}

void check_v2000_coordinate(double value, std::string_view text) {
    // Example: -12345.5 is refused even in a V3000 file, because a small molecule may later be
    // written as V2000.
    throw_unless<MdlReaderError>(fits_coordinate_field(value), [&] {
        return "Coordinate " + trim(text) + " does not fit the 10 columns of a V2000 molfile " +
               "field when written with four decimals.";
    });
}

void check_rgroups_numbered(const Molecule& molecule) {
    // Each R atom is searched for in rgroup_atoms in turn, and the first one missing stops the
    // loop. The message gives its 1-based number, atom->index + 1.
    for (const Atom* atom : molecule.atoms) {
        if (atom->is_r_atom() &&
            std::find(molecule.rgroup_atoms.begin(), molecule.rgroup_atoms.end(), atom) ==
                molecule.rgroup_atoms.end()) {
            throw MdlReaderError("R atom " + std::to_string(atom->index + 1) +
                                 " has no R-group number ('" + std::string(kRgp) + "' line or '" +
                                 std::string(kRgroupsField) + "' field).");
        }
    }
}

std::string trim_right(const std::string& text) {
    // Only ' ' counts as a blank. A text of blanks alone, or an empty text, gives an empty string.
    const auto end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace quorvane::mdl
