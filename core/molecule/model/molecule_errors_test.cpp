/*
 * A table-driven check of the exact error text for each failure the molecule model reports. Every
 * case runs its action on a fresh Sample, so the cases cannot disturb one another, and each action
 * must throw. describe_exception renders the exception as "class <type>: <message>". That pins
 * down the exception type and the wording, including atom display names such as C@1, which come
 * from 1-based atom numbers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/molecule/errors.h"
#include "core/molecule/model/molecule.h"
#include "core/molecule/model/residue_proxy.h"

namespace quorvane {
namespace {

// C@1-C@2 and an unbonded O@3; each case may add what it needs.
struct Sample {
    // Only the two carbons are bonded, so O@3 can serve as an atom that is not on the bond.
    Sample() {
        c1 = m.add_atom("C", 0, 0);
        c2 = m.add_atom("C", 1, 0);
        o3 = m.add_atom("O", 2, 0);
        bond = m.add_bond(c1, c2, 1);
    }
    Molecule m;
    Atom *c1, *c2, *o3;
    Bond* bond;
};

struct ErrorCase {
    std::string condition;
    std::function<void(Sample&)> action;
    std::string error;  // "class <type>: <message>"
};

// An S-group holding only O@3, so bond C@1-C@2 has no end inside it. As the sample's first S-group
// it is numbered 1, and the cross-bond messages quote that number.
Abbreviation* methyl_abbreviation(Sample& s) {
    Abbreviation* abbreviation = s.m.add_abbreviation("Me", "");
    abbreviation->atoms = {s.o3};
    return abbreviation;
}

// The RepeatingGroup constructor does the checking. The annotation's field name must be REPEATS
// and its data a positive whole number, and "2x" fails in str2int. So the failing cases throw
// while the group is being built.
RepeatingGroup repeats_from(Sample& s, const std::string& field_name, const std::string& data) {
    Abbreviation* unit = methyl_abbreviation(s);
    return RepeatingGroup(*unit, *s.m.add_annotation(data, field_name));
}

const std::vector<ErrorCase> kCases = {
    {"unknown atom symbol", [](Sample& s) { s.m.add_atom("Rx", 0, 0); },
     "class quorvane::MoleculeError: Invalid atom symbol 'Rx'."},
    {"symbol of an unnumbered R atom", [](Sample& s) { s.m.add_atom("R#", 0, 0)->symbol(); },
     "class quorvane::MoleculeError: R-group number/label out of range (0). Must be 1..16."},
    {"R-group number above 16",
     [](Sample& s) { s.m.add_rgroup_atom(17, s.m.add_atom("R#", 0, 0), false); },
     "class quorvane::MoleculeError: R-group number/label out of range (17). Must be 1..16."},
    {"R-group atom with an element", [](Sample& s) { s.m.add_rgroup_atom(1, s.c2, false); },
     "class quorvane::MoleculeError: C@2 is not an R-group atom."},
    {"other end of a bond the atom is not on", [](Sample& s) { s.bond->other_atom(s.o3); },
     "class quorvane::MoleculeError: Bond C@1-C@2 does not point to atom O@3."},
    {"replacing an atom the bond is not on", [](Sample& s) { s.bond->replace_atom(s.o3, s.c1); },
     "class quorvane::MoleculeError: Bond C@1-C@2 does not point to atom O@3."},
    {"cross-bond vector label of one character",
     [](Sample& s) { methyl_abbreviation(s)->add_cross_bond(s.bond, "x"); },
     "class quorvane::MoleculeError: Abbreviation X-bond vector label must be 2 characters or "
     "empty."},
    {"cross bond with no end inside",
     [](Sample& s) { methyl_abbreviation(s)->add_cross_bond(s.bond, ""); },
     "class quorvane::MoleculeError: Bond C@1-C@2 is not a cross-bond. It does not have atoms in "
     "abbreviation 1 'Me'."},
    {"cross bond with both ends inside",
     [](Sample& s) {
         // With both bond ends in the abbreviation, the message changes from "does not have atoms
         // in" to "all inside".
         Abbreviation* abbreviation = methyl_abbreviation(s);
         abbreviation->atoms = {s.c1, s.c2};
         abbreviation->add_cross_bond(s.bond, "");
     },
     "class quorvane::MoleculeError: Bond C@1-C@2 is not a cross-bond. It is all inside "
     "abbreviation 1 'Me'."},
    {"repeating group from another field", [](Sample& s) { repeats_from(s, "FOO", "2"); },
     "class quorvane::MoleculeError: Repeating group must be instantiated from an annotation with "
     "field name 'REPEATS' (not 'FOO')."},
    {"repeat count 0", [](Sample& s) { repeats_from(s, "REPEATS", "0"); },
     "class quorvane::MoleculeError: Repeat count of a repeating group must be > 0."},
    {"repeat count not a number", [](Sample& s) { repeats_from(s, "REPEATS", "2x"); },
     "class quorvane::BadConversion: str2int(\"2x\")"},
    {"contained atom of an unlisted bond",
     [](Sample& s) { RepeatingGroup(s.m).contained_atom(s.bond); },
     "class quorvane::MoleculeError: RepeatingGroup::contained_atom(): 'xbond' is not listed as a "
     "cross-bond of repeating group."},
    {"cross bond leading nowhere into the group",
     [](Sample& s) {
         // The bond is listed as a cross bond, but neither of its ends is among the group's atoms.
         // The message treats this as an internal bug.
         RepeatingGroup group(s.m);
         group.atoms = {s.o3};
         group.cross_bonds = {s.bond};
         group.contained_atom(s.bond);
     },
     "class quorvane::MoleculeError: Internal bug: Cross bond C@1-C@2 does not bind to an atom "
     "contained in the repeating group that it is a cross bond for."},
    {"turning from below 0",
     [](Sample& s) {
         // A from of -1 is refused even though to is a valid index.
         Bounds box;
         s.m.rotate({0, 0}, box, -1, 1);
     },
     "class quorvane::MoleculeError: Molecule::rotate : 'from_idx' must be >= 0."},
    {"mirroring x with to below from", [](Sample& s) { s.m.flip_atoms_x(0, 2, 1); },
     "class quorvane::MoleculeError: Molecule::flip_atoms_x : 'from_idx' must be <= 'to_idx'."},
    {"mirroring y from below 0", [](Sample& s) { s.m.flip_atoms_y(0, -2, -1); },
     "class quorvane::MoleculeError: Molecule::flip_atoms_y : 'from_idx' must be >= 0."},
    {"bond range with to below from", [](Sample& s) { s.m.flip_bonds(1, 0); },
     "class quorvane::MoleculeError: Molecule::flip_bonds : 'from_idx' must be <= 'to_idx'."},
    {"charged element without a valence model",
     [](Sample& s) {
         // A charged sodium atom has no valence model, so asking for its free valences throws a
         // ValenceError that names the symbol and the charge.
         Atom* sodium = s.m.add_atom("Na", 0, 0);
         sodium->charge = 1;
         sodium->free_valences(0);
     },
     "class quorvane::ValenceError: Valence is undefined for 'Na' atoms charged 1."},
    {"charged residue atom",
     [](Sample& s) {
         // The same rule applies to a residue atom with a negative charge.
         Atom* residue = s.m.add_atom("Ala", 0, 0);
         residue->charge = -1;
         residue->free_valences(0);
     },
     "class quorvane::ValenceError: Valence is undefined for 'Ala' atoms charged -1."},
    {"carbon with five bonds",
     [](Sample& s) {
         // C@1 already has its bond to C@2. Four more single bonds make five valences against a
         // limit of four, hence -1 free.
         for (int i = 0; i < 4; ++i) {
             s.m.add_bond(s.c1, s.m.add_atom("C", 0, 0), 1);
         }
         s.c1->free_valences(0);
     },
     "class quorvane::ValenceError: Valence exceeded on C@1, charged 0, 5 valences used, (-1 free "
     "valences)."},
    {"hydroxyl oxygen with a double bond at its highest level",
     [](Sample& s) {
         // A double bond and a single bond give O@3 three valences. Even its highest level leaves
         // -1 free, so that level allows only two.
         s.m.add_bond(s.o3, s.c2, 2);
         s.m.add_bond(s.o3, s.c1, 1);
         s.o3->max_free_valences();
     },
     "class quorvane::ValenceError: Valence exceeded on O@3, charged 0, 3 valences used, (-1 free "
     "valences)."},
    {"charge beyond the valence models",
     [](Sample& s) {
         // A charge of 6 lies outside the range -4..5 that the valence models cover.
         s.c1->charge = 6;
         s.c1->free_valences(0);
     },
     "class quorvane::ValenceError: Charge out of range (6). Must be -4..5."},
    {"proxy chain length below 2", [](Sample& s) { shorten_proxy_atom_chains(s.m, 6, 1); },
     "class quorvane::MoleculeError: Proxy atom chain max. length must be >= 2"},
    {"bond missing from the old atom's list",
     [](Sample& s) {
         // Emptying C@1's bond list makes replace_atom fail to erase the bond from the old atom.
         // The std::runtime_error from erase_item comes through unchanged.
         s.c1->bonds.clear();
         s.bond->replace_atom(s.c1, s.o3);
     },
     "class std::runtime_error: erase_item: Item not found."},
    {"removing an atom whose bond its neighbour does not list",
     [](Sample& s) {
         // remove_atom must erase the bond from the neighbour C@2, whose bond list was emptied.
         s.c2->bonds.clear();
         s.m.remove_atom(s.c1);
     },
     "class std::runtime_error: erase_item: Item not found."},
    {"bond joining an atom to itself", [](Sample& s) { s.m.add_bond(s.o3, s.o3, 1); },
     "class quorvane::MoleculeError: A bond cannot join atom O@3 to itself."},
    {"atom of another molecule",
     [](Sample& s) {
         // The atom is N@1 of its own molecule, so set_attachment_point refuses it through the
         // membership check.
         Molecule other;
         s.m.set_attachment_point(1, other.add_atom("N", 0, 0));
     },
     "class quorvane::MoleculeError: Internal bug: Atom N@1 is not an atom of this molecule."},
};

// An action that throws nothing counts as a failure. SCOPED_TRACE puts the case's condition into
// any failure message.
TEST(MoleculeErrors, MessagesOfEveryCondition) {
    for (const ErrorCase& c : kCases) {
        SCOPED_TRACE(c.condition);
        Sample sample;
        try {
            c.action(sample);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(describe_exception(e), c.error);
        }
    }
}

}  // namespace
}  // namespace quorvane
