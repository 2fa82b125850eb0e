/*
 * Names a bond by its ends, finds the opposite end, and moves an end to another atom. replace_atom
 * keeps both atoms' bond lists consistent. Every failure is a MoleculeError that names the bond
 * and the atom.
 */
#include "core/molecule/model/bond.h"

#include "core/base/owned_list.h"
#include "core/molecule/errors.h"
#include "core/molecule/model/atom.h"
#include "core/molecule/model/molecule_checks.h"

namespace quorvane {
namespace {

const std::string kBond = "Bond ";
const std::string kNotPointingTo = " does not point to atom ";

}  // namespace

Bond::Bond(Atom* first, Atom* second, std::int32_t bond_order, std::int32_t stereo_code)
    : atom1(first), atom2(second), order(bond_order), stereo(stereo_code) {}

std::string Bond::display_name() const {
    return atom1->display_name() + "-" + atom2->display_name();
}

void Bond::throw_not_an_end(const Atom* atom) const {
    throw MoleculeError(kBond + display_name() + kNotPointingTo + atom->display_name() + ".");
}

Atom* Bond::other_atom(const Atom* atom) const {
    if (atom == atom1) {
        return atom2;
    }
    if (atom == atom2) {
        return atom1;
    }
    // throw_not_an_end is noreturn, so no return is needed after it.
    throw_not_an_end(atom);
}

void Bond::replace_atom(Atom* old_atom, Atom* new_atom) {
    // The reference binds to atom2 whenever old_atom is not atom1, and the check below catches the
    // case where it is neither end. For bond A-B with B replaced by C, `end` is atom2, and C must
    // belong to A's molecule and differ from A.
    Atom*& end = old_atom == atom1 ? atom1 : atom2;
    if (end != old_atom) {
        throw_not_an_end(old_atom);
    }
    // Every check runs before anything changes, so a refused call leaves the bond and both atoms'
    // lists untouched.
    check_atom_of(*old_atom->molecule, new_atom);
    check_distinct_bond_ends(new_atom, other_atom(old_atom));
    erase_item(old_atom->bonds, this);
    end = new_atom;
    new_atom->bonds.push_back(this);
}

}  // namespace quorvane
