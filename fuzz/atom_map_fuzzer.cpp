// Atom maps come from a substructure search outside the library, through the conversion of a
// mapped structure into a modification. The first two bytes give the atom counts of the query
// and the target.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/base/errors.h"
#include "core/structure/atom_map/atom_map.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::size_t query_atoms = data[0] % 32;
    const std::size_t target_atoms = data[1] % 32;
    const std::string mapping(reinterpret_cast<const char*>(data) + 2, size - 2);
    if (!quorvane::missing_atom_of_pairs(mapping, query_atoms, target_atoms).empty()) {
        return 0;
    }
    // Every pair names atoms that exist, so every target the look-up gives is one.
    for (std::size_t query = 0; query < query_atoms; ++query) {
        try {
            const int target = quorvane::map_query_atom(static_cast<int>(query), mapping);
            if (target < 0 || static_cast<std::size_t>(target) >= target_atoms) {
                __builtin_trap();
            }
        } catch (const quorvane::BadConversion&) {
        } catch (const std::runtime_error&) {
        }
    }
    return 0;
}
