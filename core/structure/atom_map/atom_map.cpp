#include "core/structure/atom_map/atom_map.h"

#include <stdexcept>

#include "core/base/text_utils.h"

namespace quorvane {
namespace {

const std::string kNotListed = "Query atom index ";
const std::string kNotListedEnd =
    " is not listed in atom map. Map data does not correspond with residue molfile and is "
    "invalid.";
const std::string kMalformed = "Atom map is malformed: Missing space or linefeed after atom-pair.";

bool is_separator(char c) {
    return c == ' ' || c == '\n';
}

}  // namespace

int map_query_atom(int query_index, const std::string& mapping) {
    const std::string wanted = to_string(query_index) + ",";
    // Only a whole query number counts: "13," must not be taken for "3,".
    std::size_t found = mapping.find(wanted);
    while (found != std::string::npos && found > 0 && !is_separator(mapping[found - 1])) {
        found = mapping.find(wanted, found + 1);
    }
    if (found == std::string::npos) {
        throw std::runtime_error(kNotListed + to_string(query_index) + kNotListedEnd);
    }
    const std::size_t start = found + wanted.size();
    const std::size_t end = mapping.find_first_of(" \n", start);
    if (end == std::string::npos) {
        throw std::runtime_error(kMalformed);
    }
    return str2int(std::string_view(mapping).substr(start, end - start));
}

}  // namespace quorvane
