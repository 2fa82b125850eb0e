/*
 * Checks one repeating group against atom and bond masks shared by all groups of a molecule, so
 * the masks must be sized to the atom and bond counts and reused from one call to the next. A
 * group needs exactly two cross bonds, each single and without stereo, and neither those bonds nor
 * its atoms may have been claimed by an earlier group. Every other bond of a group atom must end
 * inside the same group; such internal bonds are claimed and collected once each, and atoms and
 * bonds are also appended to the optional output lists.
 */
#include "core/molecule/model/repeating_group_check.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "core/molecule/errors.h"
#include "core/molecule/model/atom.h"
#include "core/molecule/model/bond.h"
#include "core/molecule/model/repeating_group.h"

namespace quorvane {
namespace {

const std::string kCrossBondCount = "Repeating groups with ";
const std::string kCrossBondCountEnd =
    " cross bonds are not supported. Expected exactly two cross bonds.";
const std::string kCrossBondNotSingle =
    "Repeating group cross bonds must be single bonds. Other bond cardinalities are not "
    "supported.";
const std::string kCrossBondStereo =
    "Repeating group cross bonds cannot be stereo bonds. Stereo cross bonds are not supported.";
const std::string kSharedCrossBond = "Repeating group cross bond ";
const std::string kSharedCrossBondEnd = " is shared between two repeating groups.";
const std::string kSharedAtom = "Repeating group atom ";
const std::string kSharedAtomEnd = " is shared between two repeating groups.";
const std::string kExitingBond = "Bond ";
const std::string kExitingBondEnd =
    " exits repeating group, but is not registered as a cross bond.";

constexpr std::size_t kRequiredCrossBonds = 2;

// at() on a vector<bool> returns a proxy, so setting claimed writes into the mask itself; an index
// beyond the mask throws out_of_range.
void claim_cross_bonds(const RepeatingGroup& group, std::vector<bool>& bond_mask) {
    for (const Bond* bond : group.cross_bonds) {
        throw_unless<MoleculeMapperError>(bond->order == 1, kCrossBondNotSingle);
        throw_unless<MoleculeMapperError>(bond->stereo == kStereoNone, kCrossBondStereo);
        auto claimed = bond_mask.at(static_cast<std::size_t>(bond->index));
        throw_unless<MoleculeMapperError>(!claimed, [&] {
            return kSharedCrossBond + bond->display_name() + kSharedCrossBondEnd;
        });
        claimed = true;
    }
}

void claim_atoms(const RepeatingGroup& group, std::vector<bool>& atom_mask) {
    for (const Atom* atom : group.atoms) {
        // Same claiming as for cross bonds: the first group to list an atom owns it, and any later
        // group listing it throws.
        auto claimed = atom_mask.at(static_cast<std::size_t>(atom->index));
        throw_unless<MoleculeMapperError>(
            !claimed, [&] { return kSharedAtom + atom->display_name() + kSharedAtomEnd; });
        claimed = true;
    }
}

bool is_cross_bond_of(const RepeatingGroup& group, const Bond* bond) {
    return std::find(group.cross_bonds.begin(), group.cross_bonds.end(), bond) !=
           group.cross_bonds.end();
}

// Membership of this group alone: the atom mask also holds the atoms of earlier
// groups, and a bond into one of them leaves this group even when it is a cross
// bond of the other.
std::vector<bool> members_of(const RepeatingGroup& group, std::size_t atom_count) {
    std::vector<bool> members(atom_count);
    for (const Atom* atom : group.atoms) {
        members.at(static_cast<std::size_t>(atom->index)) = true;
    }
    return members;
}

}  // namespace

void validate_repeating_groups(const RepeatingGroup& group, std::vector<bool>& atom_mask,
                               std::vector<bool>& bond_mask, std::vector<Bond*>& internal_bonds,
                               std::vector<Atom*>* group_atoms, std::vector<Bond*>* group_bonds) {
    // The count is checked first, so a group with the wrong count claims nothing.
    throw_unless<MoleculeMapperError>(group.cross_bonds.size() == kRequiredCrossBonds, [&] {
        return kCrossBondCount + std::to_string(group.cross_bonds.size()) + kCrossBondCountEnd;
    });
    claim_cross_bonds(group, bond_mask);
    claim_atoms(group, atom_mask);
    // Built from the group's own atoms, since atom_mask also marks atoms claimed by earlier
    // groups.
    const std::vector<bool> members = members_of(group, atom_mask.size());
    for (Atom* atom : group.atoms) {
        if (group_atoms != nullptr) {
            group_atoms->push_back(atom);
        }
        for (Bond* bond : atom->bonds) {
            // A group's own cross bonds are the only bonds allowed to leave it.
            if (is_cross_bond_of(group, bond)) {
                continue;
            }
            const Atom* other = bond->other_atom(atom);
            throw_unless<MoleculeMapperError>(
                members.at(static_cast<std::size_t>(other->index)),
                [&] { return kExitingBond + bond->display_name() + kExitingBondEnd; });
            // A bond between two group atoms is seen from both ends: the first visit claims and
            // collects it, and the second finds it claimed and skips it.
            auto claimed = bond_mask.at(static_cast<std::size_t>(bond->index));
            if (claimed) {
                continue;  // taken from its other end already
            }
            internal_bonds.push_back(bond);
            if (group_bonds != nullptr) {
                group_bonds->push_back(bond);
            }
            claimed = true;
        }
    }
}

}  // namespace quorvane
