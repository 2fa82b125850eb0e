/*
 * Checks that append_molecule and append_fragment put copies of atoms, bonds, attachment points,
 * R-group atoms and repeating groups at the right positions. Each test runs one copy and then
 * calls expect_consistent. numbers_of turns atom lists into 1-based atom numbers, with 0 for an
 * empty slot. The expectations rely on add_chain placing chain atom i at (i, 0), bonded to the
 * atom before it.
 */
#include <gtest/gtest.h>

#include "core/base/errors.h"
#include "core/molecule/model/molecule.h"
#include "testlib/molecule_consistency.h"

namespace quorvane {
namespace {

using test::expect_consistent;
using test::numbers_of;

// R1-C-C-N with R-group atom 1, attachment point 2 only, and the first carbon
// as a repeating unit between its two bonds.
struct Source {
    // Atom 4 becomes N+, and bond 3 (C@3-N@4) becomes double with down stereo. Slot 1 stays empty
    // because only point 2 is set. The abbreviation and the name show what append_molecule leaves
    // behind.
    Source() {
        auto chain = test::add_chain(m, "C", 4);
        m.add_rgroup_atom(1, chain[0], true);
        chain[3]->element = 7;
        chain[3]->charge = 1;
        m.bonds[2]->order = 2;
        m.bonds[2]->stereo = kStereoDown;
        m.set_attachment_point(2, chain[2]);
        auto group = std::make_unique<RepeatingGroup>(m);
        group->set_repeat_count(5);
        group->atoms = {chain[1]};
        group->cross_bonds = {m.bonds[0], m.bonds[1]};
        m.add_repeating_group(std::move(group));
        m.add_abbreviation("not", "copied");
        m.set_name("source");
    }
    Molecule m;
};

// The target already has two atoms, one bond and one attachment point. So source atom i lands at
// target index 2 + i, and source bond j lands at bond 1 + j.
TEST(AppendMolecule, CopiesShiftedAtomsBondsListsAndGroups) {
    Source source;
    Molecule target("target");
    Atom* o1 = target.add_atom("O", 0, 0);
    target.add_bond(o1, target.add_atom("O", 1, 0), 1);
    target.set_attachment_point(1, o1);
    Bounds box;

    target.append_molecule(source.m, 10, 20, box);
    expect_consistent(target);
    expect_consistent(source.m);

    ASSERT_EQ(target.atoms.size(), 6u);
    ASSERT_EQ(target.bonds.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const Atom* copy = target.atoms[2 + i];
        EXPECT_EQ(copy->element, source.m.atoms[i]->element);
        EXPECT_DOUBLE_EQ(copy->x, 10 + i);
        EXPECT_DOUBLE_EQ(copy->y, 20);
    }
    EXPECT_EQ(target.atoms[5]->charge, 1);
    const Bond* copied = target.bonds[3];
    EXPECT_EQ(copied->atom1, target.atoms[4]);
    EXPECT_EQ(copied->atom2, target.atoms[5]);
    EXPECT_EQ(copied->order, 2);
    EXPECT_EQ(copied->stereo, kStereoDown);

    // The box grows only by the copies, which are shifted to x 10..13 and y 20. The target's own
    // atoms at x 0 and 1 are not added.
    EXPECT_DOUBLE_EQ(box.min_x, 10);
    EXPECT_DOUBLE_EQ(box.max_x, 13);
    EXPECT_DOUBLE_EQ(box.min_y, 20);
    EXPECT_DOUBLE_EQ(box.max_y, 20);

    // The R atom's copy is atom 3, and it keeps the symbol R1.
    EXPECT_EQ(numbers_of(target.rgroup_atoms), std::vector<int>{3});
    EXPECT_EQ(target.atoms[2]->symbol(), "R1");
    // The appended points follow the existing one; the empty slot stays empty.
    EXPECT_EQ(numbers_of(target.attachment_points), (std::vector<int>{1, 0, 5}));

    ASSERT_EQ(target.repeating_groups.size(), 1u);
    const RepeatingGroup* group = target.repeating_groups[0];
    // The copy of the repeating unit is target index 3. Its cross bonds shift from source bonds 0
    // and 1 to target bonds 1 and 2.
    EXPECT_EQ(group->repeat_count(), 5);
    EXPECT_EQ(group->atoms, std::vector<Atom*>{target.atoms[3]});
    EXPECT_EQ(group->cross_bonds, (std::vector<Bond*>{target.bonds[1], target.bonds[2]}));

    EXPECT_EQ(target.name(), "target");
    EXPECT_TRUE(target.abbreviations.empty());
}

// Only the four original atoms and three bonds are copied. Source point 2 (atom 3) comes back
// after the two existing slots as atom 7, and the group copy holds atom 6.
TEST(AppendMolecule, OntoItselfDoublesTheStructure) {
    Source source;
    Bounds box;
    source.m.append_molecule(source.m, 0, -5, box);
    expect_consistent(source.m);
    EXPECT_EQ(source.m.atoms.size(), 8u);
    EXPECT_EQ(source.m.bonds.size(), 6u);
    EXPECT_EQ(numbers_of(source.m.rgroup_atoms), (std::vector<int>{1, 5}));
    EXPECT_EQ(numbers_of(source.m.attachment_points), (std::vector<int>{0, 3, 0, 7}));
    ASSERT_EQ(source.m.repeating_groups.size(), 2u);
    EXPECT_EQ(numbers_of(source.m.repeating_groups[1]->atoms), std::vector<int>{6});
    EXPECT_DOUBLE_EQ(box.max_y, -5);
}

// A group with no atoms and no count is copied with its count still unset.
TEST(AppendMolecule, UnfilledRepeatingGroupStaysUnset) {
    Molecule source;
    source.add_repeating_group(std::make_unique<RepeatingGroup>(source));
    Molecule target;
    Bounds box;
    target.append_molecule(source, 0, 0, box);
    ASSERT_EQ(target.repeating_groups.size(), 1u);
    EXPECT_EQ(target.repeating_groups[0]->repeat_count(), RepeatingGroup::kUnsetRepeatCount);
}

// C-C-C-O-C, of which the fragment C2, O, C1 with their two bonds is cut out.
struct FragmentTest : ::testing::Test {
    // The target starts with one N atom, so the fragment's copies take indices 1 onward.
    FragmentTest() : chain(test::add_chain(source, "C", 5)) {
        chain[3]->element = 8;
        target.add_atom("N", 0, 0);
    }
    Molecule source;
    std::vector<Atom*> chain;
    Molecule target;
};

// C@3, O@4 and C@2 become target atoms 2, 3 and 4. Source bond C@2-C@3 becomes 4-2, and C@3-O@4
// becomes 2-3. The copy of O@4 follows the existing attachment point. The copy of C@2 becomes R1
// and loses its element.
TEST_F(FragmentTest, CopiesChosenAtomsInTheirOrder) {
    target.set_attachment_point(1, target.atoms[0]);
    target.append_fragment(source, {chain[2], chain[3], chain[1]},
                           {source.bonds[1], source.bonds[2]}, {chain[3]}, chain[1]);
    expect_consistent(target);
    ASSERT_EQ(target.atoms.size(), 4u);
    EXPECT_EQ(target.atoms[1]->x, 2);
    EXPECT_EQ(target.atoms[2]->element, 8);
    // Bond ends keep their order: atom1 of C1-C2 is the copy of C1.
    EXPECT_EQ(numbers_of({target.bonds[0]->atom1, target.bonds[0]->atom2}),
              (std::vector<int>{4, 2}));
    EXPECT_EQ(numbers_of({target.bonds[1]->atom1, target.bonds[1]->atom2}),
              (std::vector<int>{2, 3}));
    EXPECT_EQ(numbers_of(target.attachment_points), (std::vector<int>{1, 3}));
    EXPECT_EQ(numbers_of(target.rgroup_atoms), std::vector<int>{4});
    EXPECT_EQ(target.atoms[3]->element, 0);
    EXPECT_EQ(target.atoms[3]->symbol(), "R1");
}

// Each call fails on a lookup before anything is appended, so the target keeps its one atom and no
// bonds.
TEST_F(FragmentTest, BadChoicesAreRefusedBeforeAnythingIsCopied) {
    Molecule other;
    Atom* stranger = other.add_atom("C", 0, 0);
    // A bond to an unchosen atom, an attachment atom or R atom not chosen, an
    // atom of another molecule.
    EXPECT_THROW(target.append_fragment(source, {chain[1], chain[2]}, {source.bonds[0]}),
                 std::out_of_range);
    EXPECT_THROW(target.append_fragment(source, {chain[1]}, {}, {chain[2]}), std::out_of_range);
    EXPECT_THROW(target.append_fragment(source, {chain[1]}, {}, {}, chain[2]), std::out_of_range);
    EXPECT_THROW(target.append_fragment(source, {chain[1], stranger}, {}), std::out_of_range);
    EXPECT_EQ(target.atoms.size(), 1u);
    EXPECT_TRUE(target.bonds.empty());
}

}  // namespace
}  // namespace quorvane
