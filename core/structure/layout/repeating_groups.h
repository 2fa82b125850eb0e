#pragma once
// Repeating groups written out as plain atoms, for outputs that cannot carry them.

namespace quorvane {

class MoleculeBuilder;

// The most atoms that enumeration adds to one molecule: enough for the large polymer
// modifications in use, and a bound on what a hostile repeat count can make.
inline constexpr long long kMaxEnumeratedAtoms = 5000;

// Replaces every repeating group of the built molecule by copies of its unit (repeat count
// minus one copies, at most max - 1 when max > 0), stacked 0.7 apart away from the chain,
// and removes the groups. Builds first when needed. MoleculeBuilderError for a negative max,
// a group without exactly two cross bonds, or more than kMaxEnumeratedAtoms new atoms (then
// nothing changes); MoleculeMapperError from the group check.
void enumerate_repeating_groups(MoleculeBuilder& builder, int max_repeat_count);

}  // namespace quorvane
