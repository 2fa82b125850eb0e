#pragma once
// Consistency check of a repeating group before its unit is copied: exactly two
// plain single cross bonds, no atom or cross bond claimed by two groups, and every
// other bond of a group atom inside the group.

#include <vector>

namespace quorvane {

class Atom;
class Bond;
class RepeatingGroup;

// Checks one group of a molecule. The masks are indexed by atom and bond index,
// sized to the molecule's atom and bond counts and cleared before the first group;
// passing the same masks for every group of the molecule finds atoms and cross
// bonds shared between groups. Appends the group's internal bonds to
// internal_bonds, and when given, its atoms to group_atoms and its internal bonds
// to group_bonds. MoleculeMapperError on the first inconsistency.
void validate_repeating_groups(const RepeatingGroup& group, std::vector<bool>& atom_mask,
                               std::vector<bool>& bond_mask, std::vector<Bond*>& internal_bonds,
                               std::vector<Atom*>* group_atoms = nullptr,
                               std::vector<Bond*>* group_bonds = nullptr);

}  // namespace quorvane
