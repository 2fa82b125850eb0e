/*
 * Exercises validate_repeating_groups on carbon chains built by test helpers. One test runs two
 * groups of the same molecule through shared masks and checks the atoms, the internal bonds and
 * the final mask bits. A table of broken groups then expects each exact MoleculeMapperError
 * message. Atom and bond indices count from 0, and bond i of a chain joins atoms i and i + 1.
 */
#include "core/molecule/repeating_group_validation.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/molecule/errors.h"
#include "core/molecule/molecule.h"
#include "core/molecule/molecule_test_support.h"

namespace quorvane {
namespace {

using testing::add_group;
using testing::make_molecule;
using testing::message_of;

// The masks of one molecule, shared by the checks of all its groups.
struct Masks {
    explicit Masks(const Molecule& molecule)
        : atoms(molecule.atoms.size()), bonds(molecule.bonds.size()) {}
    std::vector<bool> atoms;
    std::vector<bool> bonds;
    std::vector<Bond*> internal_bonds;
};

// Checks every group of the molecule in order with shared masks.
void validate_all(const Molecule& molecule) {
    Masks masks(molecule);
    for (const RepeatingGroup* group : molecule.repeating_groups) {
        // The first failing group's error propagates, and later groups are not checked.
        validate_repeating_groups(*group, masks.atoms, masks.bonds, masks.internal_bonds);
    }
}

// A chain of carbons C@1..C@n along x, bond i joining atoms i and i+1.
std::unique_ptr<Molecule> carbon_chain(int length) {
    auto molecule = std::make_unique<Molecule>("chain");
    testing::add_chain(*molecule, "C", length);
    return molecule;
}

TEST(ValidateRepeatingGroups, CollectsAtomsAndInternalBondsOfEachGroup) {
    // C0-C1-C2-C3-C4-C5-C6 with a branch C2-C7: units {C1, C2, C7} and {C4, C5}.
    auto molecule = carbon_chain(7);
    molecule->add_bond(molecule->atoms[2], molecule->add_atom("C", 2, 1), 1);  // bond 6
    // add_group takes the unit's atom indices, its cross bond indices and the repeat count.
    RepeatingGroup* first = add_group(*molecule, {1, 2, 7}, {0, 2}, 2);
    RepeatingGroup* second = add_group(*molecule, {5, 4}, {3, 5}, 3);

    Masks masks(*molecule);
    std::vector<Atom*> atoms;
    std::vector<Bond*> bonds;
    validate_repeating_groups(*first, masks.atoms, masks.bonds, masks.internal_bonds, &atoms,
                              &bonds);
    const auto& a = molecule->atoms;
    const auto& b = molecule->bonds;
    EXPECT_EQ(atoms, (std::vector<Atom*>{a[1], a[2], a[7]}));
    // From C1, bond 0 is a cross bond and bond 1 is collected. From C2, bond 1 is already marked,
    // bond 2 is a cross bond and bond 6 is collected. C7 then skips bond 6.
    EXPECT_EQ(bonds, (std::vector<Bond*>{b[1], b[6]}));

    atoms.clear();
    bonds.clear();
    validate_repeating_groups(*second, masks.atoms, masks.bonds, masks.internal_bonds, &atoms,
                              &bonds);
    // Atoms come back in the group's listed order, not by index.
    EXPECT_EQ(atoms, (std::vector<Atom*>{a[5], a[4]}));
    EXPECT_EQ(bonds, (std::vector<Bond*>{b[4]}));
    EXPECT_EQ(masks.internal_bonds, (std::vector<Bond*>{b[1], b[6], b[4]}));
    // Atoms 0, 3 and 6 belong to no group. Every bond is marked: cross bonds 0, 2, 3 and 5, and
    // internal bonds 1, 4 and 6.
    EXPECT_EQ(masks.atoms, (std::vector<bool>{false, true, true, false, true, true, false, true}));
    EXPECT_EQ(masks.bonds, std::vector<bool>(7, true));

    // The group outputs are optional.
    Masks fresh(*molecule);
    EXPECT_NO_THROW(
        validate_repeating_groups(*first, fresh.atoms, fresh.bonds, fresh.internal_bonds));
    EXPECT_EQ(fresh.internal_bonds, (std::vector<Bond*>{b[1], b[6]}));
}

TEST(ValidateRepeatingGroups, RefusesInconsistentGroups) {
    struct Case {
        std::string name;
        std::function<void(Molecule&)> make_groups;  // on a chain C@1..C@6
        std::string message;
    };
    const std::vector<Case> cases = {
        {"one cross bond",
         [](Molecule& m) {
             add_group(m, {1, 2}, {0}, 2);
         },
         "Repeating groups with 1 cross bonds are not supported. Expected exactly two cross "
         "bonds."},
        {"three cross bonds",
         [](Molecule& m) {
             m.add_bond(m.atoms[1], m.add_atom("C", 1, 1), 1);
             // Bond 5 to the new atom becomes a third cross bond.
             add_group(m, {1, 2}, {0, 2, 5}, 2);
         },
         "Repeating groups with 3 cross bonds are not supported. Expected exactly two cross "
         "bonds."},
        {"double cross bond",
         [](Molecule& m) {
             m.bonds[2]->order = 2;
             add_group(m, {1, 2}, {0, 2}, 2);
         },
         "Repeating group cross bonds must be single bonds. Other bond cardinalities are not "
         "supported."},
        {"wedged cross bond",
         [](Molecule& m) {
             m.bonds[0]->stereo = kStereoDown;
             add_group(m, {1, 2}, {0, 2}, 2);
         },
         "Repeating group cross bonds cannot be stereo bonds. Stereo cross bonds are not "
         "supported."},
        {"atom in two groups",
         [](Molecule& m) {
             m.add_bond(m.atoms[3], m.add_atom("C", 3, 1), 1);  // bond 5
             add_group(m, {1, 2}, {0, 2}, 2);
             // Group two's cross bonds 3 and 5 are unmarked, so the check reaches claim_atoms.
             // There atom index 2, named C@3 in the message, is already taken by group one.
             add_group(m, {2, 3}, {3, 5}, 2);
         },
         "Repeating group atom C@3 is shared between two repeating groups."},
        {"cross bond of two groups",
         [](Molecule& m) {
             add_group(m, {1}, {0, 1}, 2);
             // Bond 1 is a cross bond of both groups, and the second group's cross bond claim
             // catches it.
             add_group(m, {2}, {1, 2}, 2);
         },
         "Repeating group cross bond C@2-C@3 is shared between two repeating groups."},
        {"unregistered bond out of the group",
         [](Molecule& m) {
             // The oxygen becomes atom 6 and its bond becomes bond 5, which leaves the unit
             // without being listed.
             m.add_bond(m.atoms[2], m.add_atom("O", 2, 1), 1);
             add_group(m, {1, 2}, {0, 2}, 2);
         },
         "Bond C@3-O@7 exits repeating group, but is not registered as a cross bond."},
        // C@2-C@3 is a cross bond of the first group only, but leaves the second too.
        {"other group's cross bond into the group",
         [](Molecule& m) {
             m.add_bond(m.atoms[2], m.add_atom("C", 2, 1), 1);  // bond 5
             add_group(m, {1}, {0, 1}, 2);
             add_group(m, {2, 3}, {3, 5}, 2);
         },
         "Bond C@2-C@3 exits repeating group, but is not registered as a cross bond."},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh six-atom chain, so groups and bond edits do not carry over.
        auto molecule = carbon_chain(6);
        c.make_groups(*molecule);
        EXPECT_EQ(message_of<MoleculeMapperError>([&] { validate_all(*molecule); }), c.message)
            << c.name;
    }
}

}  // namespace
}  // namespace quorvane
