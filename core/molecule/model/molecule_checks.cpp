/*
 * Guards shared by the molecule components: each check throws MoleculeError and otherwise returns
 * nothing. An R-group number must lie in 1..16. An atom must be non-null, must point back at the
 * given molecule and must have an index of at least 0. A bond's two ends must be different atoms.
 * Messages name atoms by their display name, as in "Atom N@1 is not an atom of this molecule."
 */
#include "core/molecule/model/molecule_checks.h"

#include <string>

#include "core/molecule/errors.h"
#include "core/molecule/model/atom.h"
#include "core/molecule/model/molecule.h"

namespace quorvane {
namespace {

const std::string kRGroupSubject = "R-group number/label";
const std::string kMissingAtom = "Internal bug: An atom is required, but none was given.";
const std::string kForeignAtom = "Internal bug: Atom ";
const std::string kForeignAtomEnd = " is not an atom of this molecule.";
const std::string kSelfBond = "A bond cannot join atom ";
const std::string kSelfBondEnd = " to itself.";

}  // namespace

void check_rgroup_number(int n) {
    check_range<MoleculeError>(n, kMinRGroupNumber, kMaxRGroupNumber, kRGroupSubject);
}

void check_atom_of(const Molecule& molecule, const Atom* atom) {
    if (atom == nullptr) {
        throw MoleculeError(kMissingAtom);
    }
    if (atom->molecule != &molecule || atom->index < 0) {
        throw MoleculeError(kForeignAtom + atom->display_name() + kForeignAtomEnd);
    }
}

void check_distinct_bond_ends(const Atom* atom1, const Atom* atom2) {
    if (atom1 == atom2) {
        throw MoleculeError(kSelfBond + atom1->display_name() + kSelfBondEnd);
    }
}

}  // namespace quorvane
