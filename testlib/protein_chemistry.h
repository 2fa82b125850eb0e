#pragma once
// Test helper: whether two proteins are the same compound, whatever the order of their chains,
// the residue at which each ring is opened and the names of their modifications.

#include <string>

namespace quorvane {
class Protein;
}

namespace quorvane::test {

// Empty when the proteins are the same, else why not. Residues compare by residue number and
// D form, modified ones by the structure key of what they carry (the modification's, or its
// mirror image's on a D residue), terminals by their modifications' keys; the chains must
// correspond one to one, each ring to a rotation of the other, so that every disulfide
// bridge, lactam and thioether cycle of the one is one of the other. Names, IDs, comments,
// chain names, unexpressed sequences and inline registries do not count.
std::string chemical_difference(const Protein& a, const Protein& b);

}  // namespace quorvane::test
