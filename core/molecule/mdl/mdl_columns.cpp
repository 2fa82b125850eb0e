#include "core/molecule/mdl/mdl_columns.h"

#include <stdexcept>

#include "core/molecule/errors.h"
#include "core/molecule/model/molecule.h"
#include "core/base/text_utils.h"

namespace quorvane::mdl {
namespace {

// A field may start right after the line's last character (it is then empty),
// not further out.
void check_start(const std::string& line, std::size_t first, const std::string& columns) {
    if (first - 1 > line.size()) {
        throw std::out_of_range("Line of " + std::to_string(line.size()) +
                                " characters is too short for columns " + columns);
    }
}

}  // namespace

std::string column_field(const std::string& line, std::size_t first, std::size_t last) {
    check_start(line, first, std::to_string(first) + "-" + std::to_string(last));
    return line.substr(first - 1, last - first + 1);
}

std::string column_rest(const std::string& line, std::size_t first) {
    check_start(line, first, std::to_string(first) + "-");
    return trim_right(line.substr(first - 1));
}

int column_int(const std::string& line, std::size_t first, std::size_t last) {
    return str2int(column_field(line, first, last));
}

double column_double(const std::string& line, std::size_t first, std::size_t last) {
    return str2double(column_field(line, first, last));
}

Atom* numbered_atom(const Molecule& molecule, int number, const std::string& subject) {
    check_range<MdlReaderError>(number, 1, static_cast<long long>(molecule.atoms.size()), subject);
    return molecule.atoms[static_cast<std::size_t>(number - 1)];
}

Bond* numbered_bond(const Molecule& molecule, int number, const std::string& subject) {
    check_range<MdlReaderError>(number, 1, static_cast<long long>(molecule.bonds.size()), subject);
    return molecule.bonds[static_cast<std::size_t>(number - 1)];
}

std::string trim_right(const std::string& text) {
    const auto end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace quorvane::mdl
