/*
 * Tests that Molecule::remove_atom keeps every list that refers to atoms or bonds in step. The
 * Sample fixture builds a small molecule in which the branching carbon c2 is named by bonds,
 * attachment points, highlights, abbreviations, annotations and a repeating group. The tests
 * remove atoms and check reindexing, which groups survive, and S-group numbering, with
 * expect_consistent checking the cross references after each removal.
 */
#include <gtest/gtest.h>

#include "core/molecule/errors.h"
#include "core/molecule/model/molecule.h"
#include "testlib/molecule_consistency.h"

namespace quorvane {
namespace {

using test::expect_consistent;
using test::numbers_of;

// R1-C-C(-N)-O-C with every kind of list and group referring to the branching
// carbon (atom 2) or its bonds.
struct Sample {
    // Atoms take indexes 0..5 in the order r, c1, c2, o, n, c3, and the S-groups take the shared
    // numbers ether 1, lone 2, note 3, tail 4.
    Sample() {
        r = m.add_atom("R1", -1, 0);
        c1 = m.add_atom("C", 0, 0);
        c2 = m.add_atom("C", 1, 0);
        o = m.add_atom("O", 2, 0);
        n = m.add_atom("N", 1, 1);
        c3 = m.add_atom("C", 3, 0);
        // r is already an R atom, so it is registered as R1 without being converted.
        m.add_rgroup_atom(1, r, false);
        b_r_c1 = m.add_bond(r, c1, 1);
        b_c1_c2 = m.add_bond(c1, c2, 1);
        b_c2_o = m.add_bond(c2, o, 1);
        b_c2_n = m.add_bond(c2, n, 2);
        b_o_c3 = m.add_bond(o, c3, 1);
        m.set_attachment_point(1, c2);
        m.set_attachment_point(2, c3);
        m.highlighted_atoms = {c2, o};
        m.highlighted_bonds = {b_c2_o, b_o_c3};

        // ether keeps o and c3 after c2 goes; lone holds only c2, so removing c2 empties it and
        // its three cross bonds all vanish with it.
        ether = m.add_abbreviation("OMe", "");
        ether->atoms = {o, c3};
        ether->add_cross_bond(b_c2_o, "");
        lone = m.add_abbreviation("CH", "");
        lone->atoms = {c2};
        for (Bond* bond : {b_c1_c2, b_c2_o, b_c2_n}) {
            lone->add_cross_bond(bond, "");
        }
        // note refers to c2 and n and to two bonds at c2, so it keeps n alone; tail holds only c1.
        note = m.add_annotation("x", "NOTE");
        note->atoms = {c2, n};
        note->bonds = {b_c1_c2, b_c2_n};
        tail = m.add_annotation("y", "TAIL");
        tail->atoms = {c1};

        // A unit of c2 and o whose two cross bonds are c1-c2 and o-c3, repeated three times.
        auto group = std::make_unique<RepeatingGroup>(m);
        group->set_repeat_count(3);
        group->atoms = {c2, o};
        group->cross_bonds = {b_c1_c2, b_o_c3};
        unit = m.add_repeating_group(std::move(group));
    }

    Molecule m;
    Atom *r, *c1, *c2, *o, *n, *c3;
    Bond *b_r_c1, *b_c1_c2, *b_c2_o, *b_c2_n, *b_o_c3;
    Abbreviation *ether, *lone;
    Annotation *note, *tail;
    RepeatingGroup* unit;
};

class RemoveAtomTest : public ::testing::Test, protected Sample {};

TEST_F(RemoveAtomTest, BranchingAtomLeavesEveryListConsistent) {
    // c2 takes its three bonds with it, so the two remaining bonds are renumbered and b_o_c3 moves
    // from index 4 to 1.
    m.remove_atom(c2);
    expect_consistent(m);

    EXPECT_EQ(m.atoms.items(), (std::vector<Atom*>{r, c1, o, n, c3}));
    EXPECT_EQ(m.bonds.items(), (std::vector<Bond*>{b_r_c1, b_o_c3}));
    EXPECT_EQ(b_o_c3->index, 1);
    EXPECT_EQ(c1->bonds, std::vector<Bond*>{b_r_c1});
    EXPECT_EQ(o->bonds, std::vector<Bond*>{b_o_c3});
    EXPECT_TRUE(n->bonds.empty());

    // Attachment point 2 moves down to 1; the removed atom leaves the highlights.
    EXPECT_EQ(m.attachment_points, std::vector<Atom*>{c3});
    EXPECT_EQ(m.highlighted_atoms, std::vector<Atom*>{o});
    EXPECT_EQ(m.highlighted_bonds, std::vector<Bond*>{b_o_c3});
    EXPECT_EQ(m.rgroup_atoms, std::vector<Atom*>{r});

    // The emptied abbreviation goes; the others keep their numbers.
    ASSERT_EQ(m.abbreviations.size(), 1u);
    EXPECT_EQ(m.abbreviations[0], ether);
    EXPECT_EQ(ether->number, 1);
    // The cross bond c2-o is gone, so both it and its vector leave ether.
    EXPECT_TRUE(ether->cross_bonds.empty());
    EXPECT_TRUE(ether->cross_bond_vectors.empty());
    EXPECT_EQ(note->number, 3);
    EXPECT_EQ(tail->number, 4);
    EXPECT_EQ(note->atoms, std::vector<Atom*>{n});
    EXPECT_TRUE(note->bonds.empty());

    // The cross bond c1-c2 went with c2, leaving only o-c3.
    EXPECT_EQ(unit->atoms, std::vector<Atom*>{o});
    EXPECT_EQ(unit->cross_bonds, std::vector<Bond*>{b_o_c3});
}

TEST_F(RemoveAtomTest, NewSGroupNumbersStayUniqueAfterRemoval) {
    m.remove_atom(c2);  // removes abbreviation 2 of 4
    // The next number is 5, past the four already given, so the number freed by lone is not handed
    // out again.
    EXPECT_EQ(m.add_annotation("z", "Z")->number, 5);
}

TEST_F(RemoveAtomTest, OnlyGroupsTheRemovalEmptiedGo) {
    // Data about the whole molecule lists no atoms and must survive any removal.
    Annotation* whole = m.add_annotation("pH 7", "NOTE");
    m.remove_atom(c2);
    EXPECT_EQ(m.annotations.items(), (std::vector<Annotation*>{note, tail, whole}));
    // c1 was tail's only atom, so tail goes while the annotation with no atoms stays.
    m.remove_atom(c1);
    EXPECT_EQ(m.annotations.items(), (std::vector<Annotation*>{note, whole}));
}

TEST_F(RemoveAtomTest, RepeatingGroupEmptiedByRemovalIsDropped) {
    m.remove_atom(c2);
    // After c2 the unit holds only o, so removing o empties it.
    m.remove_atom(o);
    expect_consistent(m);
    EXPECT_TRUE(m.repeating_groups.empty());
}

TEST(RemoveAtom, RemovingEveryAtomInAnyOrderKeepsConsistency) {
    // Each pick is taken modulo the shrinking atom count, giving three removal orders; with pick 5
    // the first removal is c3 (index 5 of 6), then r (5 % 5 = 0).
    for (std::size_t pick : {0, 2, 5}) {
        SCOPED_TRACE(pick);
        Sample sample;
        Molecule& m = sample.m;
        while (!m.atoms.empty()) {
            m.remove_atom(m.atoms[pick % m.atoms.size()]);
            expect_consistent(m);
        }
        EXPECT_TRUE(m.bonds.empty());
        EXPECT_TRUE(m.abbreviations.empty());
        EXPECT_TRUE(m.annotations.empty());
        EXPECT_TRUE(m.repeating_groups.empty());
        EXPECT_TRUE(m.attachment_points.empty());
        EXPECT_TRUE(m.rgroup_atoms.empty());
        EXPECT_TRUE(m.highlighted_atoms.empty());
        EXPECT_TRUE(m.highlighted_bonds.empty());
    }
}

TEST(RemoveAtom, RAtomLeavesRGroupListRegisteredOrNot) {
    Molecule m;
    Atom* c = m.add_atom("C", 0, 0);
    Atom* registered = m.add_atom("R#", 1, 0);
    Atom* unregistered = m.add_atom("R#", -1, 0);
    m.add_bond(c, registered, 1);
    m.add_bond(c, unregistered, 1);
    m.add_rgroup_atom(2, registered, false);

    // The unregistered R atom is not in the R-group list, so its removal must leave that list
    // alone; the registered one then empties it.
    m.remove_atom(unregistered);
    m.remove_atom(registered);
    expect_consistent(m);
    EXPECT_TRUE(m.rgroup_atoms.empty());
    EXPECT_TRUE(c->bonds.empty());
}

TEST(RemoveAtom, AtomFillingTwoAttachmentSlotsLeavesBoth) {
    Molecule m;
    Atom* a = m.add_atom("C", 0, 0);
    Atom* b = m.add_atom("C", 1, 0);
    m.set_attachment_point(1, a);
    m.set_attachment_point(2, b);
    m.set_attachment_point(3, a);
    // a fills slots 1 and 3, and both go, leaving b as the only entry.
    m.remove_atom(a);
    EXPECT_EQ(m.attachment_points, std::vector<Atom*>{b});
}

TEST(RemoveAtom, AtomOfAnotherMoleculeIsRefusedUntouched) {
    Molecule m;
    Molecule other;
    m.add_atom("C", 0, 0);
    Atom* stranger = other.add_atom("C", 0, 0);
    // The atom belongs to another molecule, so the call throws and neither molecule loses an atom.
    EXPECT_THROW(m.remove_atom(stranger), MoleculeError);
    EXPECT_EQ(m.atoms.size(), 1u);
    EXPECT_EQ(other.atoms.size(), 1u);
}

}  // namespace
}  // namespace quorvane
