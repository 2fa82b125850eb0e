/*
 * Checks one repeating group against atom and bond masks shared by all groups of a molecule, and
 * collects the bonds that lie wholly inside the group. Cross bonds are claimed first (count,
 * order, stereo, not yet marked), then the group's atoms. Then each atom's bonds are walked: a
 * bond that is not a cross bond of this group must lead to another atom of this group. The first
 * endpoint to see such a bond records it and marks it in the bond mask, so the second endpoint
 * skips it. Every failure throws MoleculeMapperError, and bits marked before the throw stay
 * marked.
 */
#include "core/molecule/repeating_group_validation.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "core/molecule/errors.h"
#include "core/molecule/molecule.h"
#include "core/molecule/text_utils.h"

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
const std::string kSharedAtom = "Repeating group atom ";
const std::string kSharedEnd = " is shared between two repeating groups.";
const std::string kExitingBond = "Bond ";
const std::string kExitingBondEnd =
    " exits repeating group, but is not registered as a cross bond.";

constexpr std::size_t kCrossBondsPerGroup = 2;

// Mask positions are the atom and bond indices. The .at() checks throw std::out_of_range for an
// index beyond a mask's size.
std::size_t bit_of(const Atom* atom) {
    return static_cast<std::size_t>(atom->index);
}

std::size_t bit_of(const Bond* bond) {
    return static_cast<std::size_t>(bond->index);
}

void claim_cross_bonds(const RepeatingGroup& group, std::vector<bool>& bond_mask) {
    // The count is checked before any bond is marked, so a wrong count leaves the bond mask
    // untouched.
    throw_unless<MoleculeMapperError>(
        group.cross_bonds.size() == kCrossBondsPerGroup,
        kCrossBondCount + to_string(group.cross_bonds.size()) + kCrossBondCountEnd);
    for (const Bond* bond : group.cross_bonds) {
        throw_unless<MoleculeMapperError>(bond->order == 1, kCrossBondNotSingle);
        throw_unless<MoleculeMapperError>(bond->stereo == kStereoNone, kCrossBondStereo);
        // A set bit means an earlier group already marked this bond, either as its cross bond or
        // as one of its internal bonds.
        throw_unless<MoleculeMapperError>(!bond_mask.at(bit_of(bond)),
                                          kSharedCrossBond + bond->display_name() + kSharedEnd);
        bond_mask[bit_of(bond)] = true;
    }
}

void claim_atoms(const RepeatingGroup& group, std::vector<bool>& atom_mask) {
    for (const Atom* atom : group.atoms) {
        throw_unless<MoleculeMapperError>(!atom_mask.at(bit_of(atom)),
                                          kSharedAtom + atom->display_name() + kSharedEnd);
        atom_mask[bit_of(atom)] = true;
    }
}

bool is_cross_bond_of(const RepeatingGroup& group, const Bond* bond) {
    // A linear search over the two cross bonds that claim_cross_bonds allows.
    return std::find(group.cross_bonds.begin(), group.cross_bonds.end(), bond) !=
           group.cross_bonds.end();
}

}  // namespace

void validate_repeating_groups(const RepeatingGroup& group, std::vector<bool>& atom_mask,
                               std::vector<bool>& bond_mask, std::vector<Bond*>& internal_bonds,
                               std::vector<Atom*>* group_atoms, std::vector<Bond*>* group_bonds) {
    claim_cross_bonds(group, bond_mask);
    claim_atoms(group, atom_mask);

    // Membership of this group alone: the shared atom mask also holds the atoms of
    // earlier groups, and a bond into one of them is no internal bond of this group.
    std::vector<bool> in_group(atom_mask.size());
    for (const Atom* atom : group.atoms) {
        in_group[bit_of(atom)] = true;
    }
    for (Atom* atom : group.atoms) {
        if (group_atoms != nullptr) {
            // Atoms are appended in the order the group lists them.
            group_atoms->push_back(atom);
        }
        for (Bond* bond : atom->bonds) {
            // This group's cross bonds were already checked and marked, so they are neither
            // followed nor collected.
            if (is_cross_bond_of(group, bond)) {
                continue;
            }
            // A bond to any atom outside this group fails here, including an atom of an earlier
            // group reached through that group's cross bond.
            throw_unless<MoleculeMapperError>(
                in_group.at(bit_of(bond->other_atom(atom))),
                kExitingBond + bond->display_name() + kExitingBondEnd);
            if (bond_mask.at(bit_of(bond))) {
                continue;  // taken from its other end already
            }
            internal_bonds.push_back(bond);
            if (group_bonds != nullptr) {
                group_bonds->push_back(bond);
            }
            // This mark makes the other endpoint skip the bond: in a unit C1-C2, bond C1-C2 is
            // collected from C1 and skipped from C2.
            bond_mask[bit_of(bond)] = true;
        }
    }
}

}  // namespace quorvane
