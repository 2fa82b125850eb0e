/*
 * Turns the valence given in a V2000 atom line or a V3000 VAL value into a stated valence, then,
 * once atoms and bonds are read, checks each stated valence against the one the bonds and implicit
 * hydrogens give. Each format has its own code for zero valence. A value outside 1 to 14 that is
 * not that code counts as not stated, so it is never checked. check_stated_valences has to run
 * after all bonds are added, since it sums the bonds of each atom.
 */
#include "core/molecule/mdl/mdl_valence.h"

#include <exception>

#include "core/base/text_utils.h"
#include "core/molecule/errors.h"
#include "core/molecule/model/atom.h"
#include "core/molecule/model/bond.h"

namespace quorvane::mdl {
namespace {

// The code for zero valence differs by format: 15 in the V2000 column and -1 as a V3000 VAL value.
constexpr int kZeroValenceV2000 = 15;
constexpr int kZeroValenceV3000 = -1;
constexpr int kLargestValence = 14;

// Sums the bond orders and adds free_valences(0). Any exception makes the result empty, and that
// skips the check for this atom.
std::optional<int> derived_valence(const Atom& atom) {
    int used = 0;
    for (const Bond* bond : atom.bonds) {
        used += bond->order;
    }
    try {
        return used + atom.free_valences(0);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<int> v2000_stated_valence(const std::string& atom_line) {
    // The valence sits in columns 49 to 51, at offset 48 with width 3. A shorter line or a
    // non-integer field means no stated valence.
    if (atom_line.size() < 51) {
        return std::nullopt;
    }
    int value = 0;
    try {
        value = str2int(atom_line.substr(48, 3));
    } catch (const BadConversion&) {
        return std::nullopt;
    }
    if (value == kZeroValenceV2000) {
        return 0;
    }
    if (value < 1 || value > kLargestValence) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> v3000_stated_valence(int value) {
    if (value == kZeroValenceV3000) {
        return 0;
    }
    if (value < 1 || value > kLargestValence) {
        return std::nullopt;
    }
    return value;
}

void check_stated_valences(const std::vector<StatedValence>& stated) {
    for (const StatedValence& entry : stated) {
        // Atoms with an element of zero or less are skipped.
        if (entry.atom->element <= 0) {
            continue;
        }
        const std::optional<int> derived = derived_valence(*entry.atom);
        if (derived && *derived != entry.valence) {
            throw MdlReaderError("Atom " + entry.atom->display_name() + " states valence " +
                                 to_string(entry.valence) + " where its bonds and implicit " +
                                 "hydrogens give " + to_string(*derived) +
                                 ". Explicit valences are not supported.");
        }
    }
}

}  // namespace quorvane::mdl
