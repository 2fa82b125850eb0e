#pragma once
// The consistency check of repeating groups, run before a group is copied out
// of its molecule.

#include <vector>

namespace quorvane {

class Atom;
class Bond;
class RepeatingGroup;

// Checks one repeating group of a molecule: exactly two cross bonds, single and
// without stereo, none of its atoms or cross bonds claimed by an earlier group,
// and no other bond leaving the group. The masks, indexed by atom and bond
// index and sized to the molecule, are cleared by the caller before the first
// group and carry the claims from group to group. Appends the group's inner
// bonds to `internal_bonds` and, when given, its atoms to `group_atoms` and its
// inner bonds to `group_bonds`. Failures throw MoleculeMapperError.
void validate_repeating_groups(const RepeatingGroup& group, std::vector<bool>& atom_mask,
                               std::vector<bool>& bond_mask, std::vector<Bond*>& internal_bonds,
                               std::vector<Atom*>* group_atoms = nullptr,
                               std::vector<Bond*>* group_bonds = nullptr);

}  // namespace quorvane
