/*
 * Unit tests for the Molecule model: cleaning of name and comment, atoms built from element
 * symbols, copies and display names, bonds registered with both ends, attachment points and
 * R-group atoms, clear, the numbering shared by abbreviations and annotations, cross-bond vectors,
 * and repeating groups. Most tests build a fresh molecule and check both what was added and what a
 * refused call left unchanged.
 */
#include "core/molecule/model/molecule.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/errors.h"
#include "testlib/molecule_consistency.h"

namespace quorvane {
namespace {

using test::expect_consistent;
using test::numbers_of;

TEST(MoleculeName, CleanedThroughEveryEntry) {
    // Exactly 80 characters are kept as given, while 81 are cut to 77 followed by "...", again 80
    // in all.
    const std::string eighty(80, 'a');
    const std::string long_name = std::string(77, 'b') + "cdef";  // 81 characters
    struct Case {
        std::string given;
        std::string kept;
    };
    // Dollar sign, tab, CR and LF each become one underscore, each of the two non-ASCII bytes
    // becomes one underscore, and the byte 0x7F is left as it is.
    const Case cases[] = {
        {eighty, eighty},         {long_name, std::string(77, 'b') + "..."},
        {"a$b\tc", "a_b_c"},      {"line\r\nbreak", "line__break"},
        {"caf\xC3\xA9", "caf__"}, {"del\x7F stays", "del\x7F stays"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        Molecule m;
        m.set_name(c.given);
        m.set_comment(c.given);
        EXPECT_EQ(m.name(), c.kept);
        EXPECT_EQ(m.comment(), c.kept);
        // The constructor that takes a name cleans it the same way as set_name.
        EXPECT_EQ(Molecule(c.given).name(), c.kept);
    }
}

TEST(MoleculeAtoms, ElementFromSymbol) {
    struct Case {
        std::string symbol;
        std::optional<int> element;  // none: refused
    };
    // "R#", "R1", "R12" and the empty symbol all give element 0 with rgroup still 0, so a number
    // in the label does not register the atom; a lowercase symbol, "Rx" and "R1a" are refused.
    const Case cases[] = {
        {"C", 6},
        {"Se", 34},
        {"R", 154},
        {"D", 151},
        {"X", 153},
        {"Cys", 175},
        {"R#", 0},
        {"R1", 0},
        {"R12", 0},
        {"", 0},
        {"Rx", std::nullopt},
        {"c", std::nullopt},
        {"R1a", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        Molecule m;
        if (c.element) {
            Atom* atom = m.add_atom(c.symbol, 1.5, -2);
            EXPECT_EQ(atom->element, *c.element);
            EXPECT_EQ(atom->rgroup, 0);
            EXPECT_EQ(atom->x, 1.5);
            EXPECT_EQ(atom->y, -2);
        } else {
            // A refused symbol throws MoleculeError and leaves the atom list empty.
            EXPECT_THROW(m.add_atom(c.symbol, 0, 0), MoleculeError);
            EXPECT_TRUE(m.atoms.empty());
        }
    }
}

TEST(MoleculeAtoms, CopyTakesAtomDataButNotBondsOrChain) {
    Molecule source;
    Atom* original = source.add_atom("N", 2, 3);
    original->charge = 1;
    original->isotope = 15;
    original->chain_number = 2;
    source.add_bond(original, source.add_atom("C", 0, 0), 1);

    Molecule target;
    target.add_atom("O", 0, 0);
    // The copy takes its index from its place in the target (1, after the oxygen) and points at
    // the target molecule.
    Atom* copy = target.add_atom_copy(original);
    EXPECT_EQ(copy->index, 1);
    EXPECT_EQ(copy->molecule, &target);
    EXPECT_EQ(copy->element, 7);
    EXPECT_EQ(copy->charge, 1);
    EXPECT_EQ(copy->isotope, 15);
    EXPECT_EQ(copy->x, 2);
    EXPECT_EQ(copy->y, 3);
    // The chain number is reset to 0 and no bonds are copied with the atom.
    EXPECT_EQ(copy->chain_number, 0);
    EXPECT_TRUE(copy->bonds.empty());
}

TEST(MoleculeAtoms, DisplayNames) {
    Molecule m;
    // Eleven carbons take indexes 0..10, so c13 gets index 11 and r index 12; display names show
    // the index plus one.
    for (int i = 0; i < 11; ++i) {
        m.add_atom("C", 0, 0);
    }
    Atom* c13 = m.add_atom("C", 0, 0);
    c13->isotope = 13;
    Atom* r = m.add_atom("R#", 0, 0);
    EXPECT_EQ(m.atoms[0]->display_name(), "C@1");
    EXPECT_EQ(c13->display_name(), "[13C]@12");
    // An R atom without a number still gets a name for messages, but no symbol.
    EXPECT_EQ(r->display_name(), "R#@13");
    // An R atom without a number has no symbol, so symbol() throws; after registering it as group
    // 7 its symbol becomes "R7".
    EXPECT_THROW(r->symbol(), MoleculeError);
    m.add_rgroup_atom(7, r, false);
    EXPECT_EQ(r->symbol(), "R7");
    EXPECT_EQ(r->display_name(), "R7@13");
    // A bond is named by its two atom names joined with '-'.
    EXPECT_EQ(m.add_bond(m.atoms[0], c13, 1)->display_name(), "C@1-[13C]@12");
}

TEST(MoleculeAtoms, BondsAreListedByBothAtoms) {
    Molecule m;
    auto chain = test::add_chain(m, "C", 3);
    // add_chain made bonds 0 and 1, so the new bond gets index 2 and is appended to the bond lists
    // of both of its atoms.
    Bond* extra = m.add_bond(chain[0], chain[2], 2, kStereoUp);
    EXPECT_EQ(extra->index, 2);
    EXPECT_EQ(chain[0]->bonds.back(), extra);
    EXPECT_EQ(chain[2]->bonds.back(), extra);
    EXPECT_EQ(extra->other_atom(chain[0]), chain[2]);
    EXPECT_EQ(extra->other_atom(chain[2]), chain[0]);
    expect_consistent(m);
}

TEST(MoleculeAtoms, ReplaceAtomMovesTheBondEnd) {
    Molecule m;
    auto chain = test::add_chain(m, "C", 3);  // bonds 0-1, 1-2
    Atom* n = m.add_atom("N", 0, 1);
    Bond* bond = chain[1]->bonds[0];
    // The bond moves off chain[1], which keeps only its bond to chain[2], and onto n.
    bond->replace_atom(chain[1], n);
    EXPECT_EQ(bond->atom1, chain[0]);
    EXPECT_EQ(bond->atom2, n);
    EXPECT_EQ(n->bonds, std::vector<Bond*>{bond});
    EXPECT_EQ(chain[1]->bonds.size(), 1u);
    expect_consistent(m);
    // Onto the other end it would join an atom to itself.
    EXPECT_THROW(bond->replace_atom(n, chain[0]), MoleculeError);
    EXPECT_EQ(bond->atom2, n);
}

TEST(MoleculeAtoms, BondsBetweenUnfitAtomsAreRefused) {
    Molecule m;
    Molecule other;
    Atom* a = m.add_atom("C", 0, 0);
    Atom* stranger = other.add_atom("C", 0, 0);
    // A self bond, an atom of another molecule and a null atom are each refused before any list
    // changes.
    EXPECT_THROW(m.add_bond(a, a, 1), MoleculeError);
    EXPECT_THROW(m.add_bond(a, stranger, 1), MoleculeError);
    EXPECT_THROW(m.add_bond(a, nullptr, 1), MoleculeError);
    EXPECT_TRUE(m.bonds.empty());
    EXPECT_TRUE(a->bonds.empty());
    EXPECT_TRUE(stranger->bonds.empty());
}

TEST(MoleculeLists, AttachmentPointsGrowWithEmptySlots) {
    Molecule m;
    Atom* a = m.add_atom("C", 0, 0);
    Atom* b = m.add_atom("N", 0, 0);
    m.set_attachment_point(3, a);
    // In numbers_of's form 0 marks an empty slot, and atoms a and b show as 1 and 2; setting slot
    // 3 fills slots 1 and 2 with empty entries.
    EXPECT_EQ(numbers_of(m.attachment_points), (std::vector<int>{0, 0, 1}));
    m.set_attachment_point(1, b);
    // Setting a filled slot again replaces its atom.
    m.set_attachment_point(3, b);
    EXPECT_EQ(numbers_of(m.attachment_points), (std::vector<int>{2, 0, 2}));
    // Slot numbers start at 1, so 0 throws out_of_range and the list keeps its size.
    EXPECT_THROW(m.set_attachment_point(0, a), std::out_of_range);
    // A number from a damaged file must not blow the list up.
    EXPECT_THROW(m.set_attachment_point(1000000000, a), std::out_of_range);
    EXPECT_EQ(m.attachment_points.size(), 3u);
}

TEST(MoleculeLists, RGroupAtoms) {
    Molecule m;
    Atom* r = m.add_atom("R#", 0, 0);
    Atom* c = m.add_atom("C", 0, 0);
    m.add_rgroup_atom(16, r, false);
    EXPECT_EQ(r->rgroup, 16);
    // With false the atom must already be an R atom: the carbon is refused and its rgroup stays 0,
    // while true turns it into element 0 first.
    EXPECT_THROW(m.add_rgroup_atom(1, c, false), MoleculeError);
    EXPECT_EQ(c->rgroup, 0);
    m.add_rgroup_atom(2, c, true);
    EXPECT_EQ(c->element, 0);
    EXPECT_EQ(c->symbol(), "R2");
    // The list keeps the order in which atoms were registered.
    EXPECT_EQ(m.rgroup_atoms, (std::vector<Atom*>{r, c}));
}

TEST(MoleculeLists, ClearKeepsChiralFlagAndTable) {
    Molecule m("name");
    m.set_comment("comment");
    m.chiral = false;
    auto chain = test::add_chain(m, "C", 2);
    m.set_attachment_point(1, chain[0]);
    m.add_abbreviation("A", "");
    m.add_annotation("d", "F");
    m.add_repeating_group(std::make_unique<RepeatingGroup>(m));
    m.highlighted_atoms.push_back(chain[1]);
    m.highlighted_bonds.push_back(m.bonds[0]);
    // clear empties name, comment and every list but keeps the chiral flag and the periodic table.
    m.clear();
    EXPECT_EQ(m.name(), "");
    EXPECT_EQ(m.comment(), "");
    EXPECT_FALSE(m.chiral);
    EXPECT_EQ(m.periodic_table, &default_periodic_table());
    EXPECT_TRUE(m.atoms.empty() && m.bonds.empty() && m.abbreviations.empty() &&
                m.annotations.empty() && m.repeating_groups.empty() &&
                m.attachment_points.empty() && m.highlighted_atoms.empty() &&
                m.highlighted_bonds.empty());
    // S-group numbering starts again at 1 after clear.
    EXPECT_EQ(m.add_annotation("d", "F")->number, 1);
}

TEST(MoleculeSGroups, SharedNumberingAndErasure) {
    Molecule m;
    // Abbreviations and annotations draw from one counter, giving 1, 2 and 3 in order of creation.
    Abbreviation* first = m.add_abbreviation("Boc", "LGRP");
    Annotation* second = m.add_annotation("5", "REPEATS");
    Abbreviation* third = m.add_abbreviation("Me", "");
    EXPECT_EQ(first->number, 1);
    EXPECT_EQ(second->number, 2);
    EXPECT_EQ(third->number, 3);
    EXPECT_EQ(first->group_class, "LGRP");
    erase_item(m.abbreviations, first);
    EXPECT_EQ(m.abbreviations.items(), std::vector<Abbreviation*>{third});
    // Erasing a pointer not in the list throws an exception derived from std::runtime_error.
    EXPECT_THROW(erase_item(m.annotations, static_cast<Annotation*>(nullptr)), std::runtime_error);
}

TEST(MoleculeSGroups, CrossBondsCarryTheirVectors) {
    Molecule m;
    Atom* inside = m.add_atom("C", 1, 1);
    Atom* outside = m.add_atom("O", 3, 0.5);
    Atom* other = m.add_atom("N", 0, 1);
    // The vector runs from the inside end (1, 1) to the outside end (3, 0.5), giving (2, -0.5)
    // whichever end is atom1.
    Bond* leaving = m.add_bond(outside, inside, 1);  // inside end is atom2
    Bond* second = m.add_bond(inside, other, 1);
    Abbreviation* abbreviation = m.add_abbreviation("Me", "");
    abbreviation->atoms = {inside};
    abbreviation->add_cross_bond(leaving, "ab");
    abbreviation->add_cross_bond(second, "");
    // Adding the same bond again gives it a second entry, so there are three vectors.
    abbreviation->add_cross_bond(leaving, "");
    ASSERT_EQ(abbreviation->cross_bond_vectors.size(), 3u);
    const CrossBondVector& vector = abbreviation->cross_bond_vectors[0];
    EXPECT_EQ(vector.atom, inside);
    EXPECT_DOUBLE_EQ(vector.dx, 2);
    EXPECT_DOUBLE_EQ(vector.dy, -0.5);
    EXPECT_EQ(vector.label, "ab");

    // Both entries of the bond go together with their vectors, and the one left belongs to the
    // second bond: (0, 1) minus (1, 1) gives dx -1.
    abbreviation->remove_cross_bond(leaving);
    EXPECT_EQ(abbreviation->cross_bonds, std::vector<Bond*>{second});
    ASSERT_EQ(abbreviation->cross_bond_vectors.size(), 1u);
    EXPECT_DOUBLE_EQ(abbreviation->cross_bond_vectors[0].dx, -1);

    // Removing the last atom also drops every cross bond and its vector.
    abbreviation->remove_atom(inside);
    EXPECT_TRUE(abbreviation->atoms.empty());
    EXPECT_TRUE(abbreviation->cross_bonds.empty());
    EXPECT_TRUE(abbreviation->cross_bond_vectors.empty());
}

TEST(MoleculeRepeatingGroups, FromAbbreviationAndAnnotation) {
    Molecule m;
    auto chain = test::add_chain(m, "C", 3);
    Abbreviation* unit = m.add_abbreviation("", "____SRU");
    unit->atoms = {chain[1]};
    unit->add_cross_bond(m.bonds[0], "");
    unit->add_cross_bond(m.bonds[1], "");
    // str2int takes the leading space of " 12", while the trailing space of "12 " makes it throw
    // BadConversion.
    Annotation* repeats = m.add_annotation(" 12", "REPEATS");

    RepeatingGroup* group =
        m.add_repeating_group(std::make_unique<RepeatingGroup>(*unit, *repeats));
    EXPECT_EQ(group->molecule, &m);
    EXPECT_EQ(group->repeat_count(), 12);
    EXPECT_EQ(group->atoms, unit->atoms);
    EXPECT_EQ(group->cross_bonds, unit->cross_bonds);
    EXPECT_EQ(group->contained_atom(m.bonds[0]), chain[1]);
    // chain[1] is the only atom in the group, so it is the inside end of both cross bonds.
    EXPECT_EQ(group->contained_atom(m.bonds[1]), chain[1]);

    repeats->data = "12 ";
    EXPECT_THROW(RepeatingGroup(*unit, *repeats), BadConversion);
}

TEST(MoleculeRepeatingGroups, CountIsUnsetUntilSetAndOnlyPositive) {
    Molecule m;
    RepeatingGroup group(m);
    EXPECT_EQ(group.repeat_count(), RepeatingGroup::kUnsetRepeatCount);
    // Counts of 0 and -1 are refused and leave the count unset.
    EXPECT_THROW(group.set_repeat_count(0), MoleculeError);
    EXPECT_THROW(group.set_repeat_count(-1), MoleculeError);
    EXPECT_EQ(group.repeat_count(), RepeatingGroup::kUnsetRepeatCount);
    group.set_repeat_count(4);
    EXPECT_EQ(group.repeat_count(), 4);

    Molecule other;
    // The group was made for m, so another molecule refuses to take it.
    EXPECT_THROW(other.add_repeating_group(std::make_unique<RepeatingGroup>(m)), MoleculeError);
}

}  // namespace
}  // namespace quorvane
