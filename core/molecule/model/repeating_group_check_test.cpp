/*
 * Tests validate_repeating_groups on small chains built with test helpers, where each failure is
 * checked by its exact message and a valid group by the atoms, bonds and masks it collects.
 * check_all follows the calling contract in the header. It clears one pair of masks once and
 * passes them through every group in list order, so a claim made by an earlier group is seen by a
 * later one. Messages count atoms from one, so C@2 is atoms[1].
 */
#include "core/molecule/model/repeating_group_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/molecule/errors.h"
#include "core/molecule/model/molecule.h"
#include "testlib/test_drawing.h"

namespace quorvane {
namespace {

using test::add_repeating_group;
using test::molecule_of;

// C1-C2-C3-C4-C5 and an O6 without bonds; the first bond's order and stereo vary.
std::unique_ptr<Molecule> chain(int first_order, int first_stereo) {
    // Bond indices follow the list: 0 is C1-C2, 1 is C2-C3, 2 is C3-C4, 3 is C4-C5. O6 is
    // atoms[5], and tests may bond it later as bond 4 and up.
    return molecule_of(
        {{"C", 0, 0}, {"C", 1, 0}, {"C", 2, 0}, {"C", 3, 0}, {"C", 4, 0}, {"O", 1.5, 1}},
        {{0, 1, first_order, first_stereo}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}});
}

// Returns the first refusal's message, or an empty string when every group passes.
std::string check_all(const Molecule& molecule) {
    // Both masks start all false and are shared across groups rather than reset, which is what
    // lets the cases with two groups detect sharing.
    std::vector<bool> atom_mask(molecule.atoms.size());
    std::vector<bool> bond_mask(molecule.bonds.size());
    try {
        for (const RepeatingGroup* group : molecule.repeating_groups) {
            // The inner bonds are collected per group but not inspected in these cases.
            std::vector<Bond*> internal;
            validate_repeating_groups(*group, atom_mask, bond_mask, internal);
        }
    } catch (const MoleculeMapperError& e) {
        return e.what();
    }
    return "";
}

TEST(RepeatingGroupCheckTest, RefusedGroups) {
    struct Case {
        std::string name;
        std::function<std::unique_ptr<Molecule>()> make;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"one cross bond",
         [] {
             auto m = chain(1, 0);
             // Only bond 0 is listed as a cross bond, so the count reported is 1.
             add_repeating_group(*m, {1, 2, 3}, {0}, 2);
             return m;
         },
         "Repeating groups with 1 cross bonds are not supported. Expected exactly two cross "
         "bonds."},
        {"double cross bond",
         [] {
             auto m = chain(2, 0);
             add_repeating_group(*m, {1}, {0, 1}, 2);
             return m;
         },
         "Repeating group cross bonds must be single bonds. Other bond cardinalities are not "
         "supported."},
        {"wedged cross bond",
         [] {
             auto m = chain(1, 1);
             add_repeating_group(*m, {1}, {0, 1}, 2);
             return m;
         },
         "Repeating group cross bonds cannot be stereo bonds. Stereo cross bonds are not "
         "supported."},
        {"cross bond of two groups",
         [] {
             auto m = chain(1, 0);
             add_repeating_group(*m, {1}, {0, 1}, 2);
             // Bond 1 (C2-C3) is listed by both groups, and the message names it with one-based
             // atoms.
             add_repeating_group(*m, {2}, {1, 2}, 2);
             return m;
         },
         "Repeating group cross bond C@2-C@3 is shared between two repeating groups."},
        {"atom of two groups",
         [] {
             auto m = chain(1, 0);
             add_repeating_group(*m, {1}, {0, 1}, 2);
             // Atom 1's bonds also leave the second group, yet the shared-atom message is the one
             // expected, so the atom claim is reported before any exit.
             add_repeating_group(*m, {1, 3}, {2, 3}, 2);
             return m;
         },
         "Repeating group atom C@2 is shared between two repeating groups."},
        {"unregistered exit",
         [] {
             auto m = chain(1, 0);
             // Bond 4 joins C3 to O6, which lies outside the group and is not among its cross
             // bonds 0 and 2.
             m->add_bond(m->atoms[2], m->atoms[5], 1, 0);
             add_repeating_group(*m, {1, 2}, {0, 2}, 2);
             return m;
         },
         "Bond C@3-O@6 exits repeating group, but is not registered as a cross bond."},
        // C2-C3 is a cross bond of the first group only, but leaves the second one too.
        {"other group's cross bond into the group",
         [] {
             auto m = chain(1, 0);
             m->add_bond(m->atoms[2], m->atoms[5], 1, 0);
             add_repeating_group(*m, {1}, {0, 1}, 2);
             add_repeating_group(*m, {2, 3}, {3, 4}, 2);
             return m;
         },
         "Bond C@2-C@3 exits repeating group, but is not registered as a cross bond."},
    };
    for (const Case& c : cases) {
        // Labels any failed expectation with the case name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check_all(*c.make()), c.message);
    }
}

TEST(RepeatingGroupCheckTest, CollectsAtomsAndInnerBonds) {
    // C1-[C2-C3 with O6 bridging them]-C4-C5
    auto m = chain(1, 0);
    m->add_bond(m->atoms[1], m->atoms[5], 1, 0);
    m->add_bond(m->atoms[2], m->atoms[5], 1, 0);
    // The inner bonds are bond 1 (C2-C3), bond 4 (C2-O6) and bond 5 (C3-O6), while bonds 0 and 2
    // cross out of the group.
    add_repeating_group(*m, {1, 2, 5}, {0, 2}, 3);
    std::vector<bool> atom_mask(m->atoms.size());
    std::vector<bool> bond_mask(m->bonds.size());
    std::vector<Bond*> internal;
    std::vector<Atom*> all_atoms;
    std::vector<Bond*> all_bonds;
    validate_repeating_groups(*m->repeating_groups[0], atom_mask, bond_mask, internal, &all_atoms,
                              &all_bonds);
    // Inner bonds are expected in bond index order, both in the required output and in the
    // optional one.
    const std::vector<Bond*> expected_bonds = {m->bonds[1], m->bonds[4], m->bonds[5]};
    EXPECT_EQ(internal, expected_bonds);
    EXPECT_EQ(all_bonds, expected_bonds);
    const std::vector<Atom*> expected_atoms = {m->atoms[1], m->atoms[2], m->atoms[5]};
    EXPECT_EQ(all_atoms, expected_atoms);
    EXPECT_EQ(atom_mask, (std::vector<bool>{false, true, true, false, false, true}));
    // The bond mask marks the cross bonds 0 and 2 as well as the inner bonds. Only bond 3 (C4-C5),
    // which lies outside the group, stays false.
    EXPECT_EQ(bond_mask, (std::vector<bool>{true, true, true, false, true, true}));
}

}  // namespace
}  // namespace quorvane
