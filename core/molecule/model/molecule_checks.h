#pragma once
// Checks with fixed subjects and messages that several molecule components share.

namespace quorvane {

class Atom;
class Molecule;

constexpr int kMinRGroupNumber = 1;
constexpr int kMaxRGroupNumber = 16;

// MoleculeError unless 1 <= n <= 16, with the subject "R-group number/label".
void check_rgroup_number(int n);

// MoleculeError ("Internal bug: ...") unless the atom is an appended atom of the
// molecule: parts of two molecules must never point at each other.
void check_atom_of(const Molecule& molecule, const Atom* atom);

// MoleculeError when a bond would join an atom to itself.
void check_distinct_bond_ends(const Atom* atom1, const Atom* atom2);

}  // namespace quorvane
