#pragma once
// Test helpers: a structural check of a whole molecule and short builders.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/molecule/model/molecule.h"
#include "testlib/expect_error.h"

namespace quorvane::test {

// Checks every invariant of the model: indices equal positions, each bond is
// listed once by each of its two atoms and by nothing else, and no list or
// group refers to an atom or bond that is not in the molecule.
inline void expect_consistent(const Molecule& molecule) {
    std::set<const Atom*> live_atoms(molecule.atoms.begin(), molecule.atoms.end());
    std::set<const Bond*> live_bonds(molecule.bonds.begin(), molecule.bonds.end());
    auto expect_live_atoms = [&](const std::vector<Atom*>& list, const char* what) {
        for (const Atom* atom : list) {
            EXPECT_TRUE(live_atoms.count(atom)) << what << " refers to a removed atom";
        }
    };
    auto expect_live_bonds = [&](const std::vector<Bond*>& list, const char* what) {
        for (const Bond* bond : list) {
            EXPECT_TRUE(live_bonds.count(bond)) << what << " refers to a removed bond";
        }
    };
    for (std::size_t i = 0; i < molecule.atoms.size(); ++i) {
        const Atom* atom = molecule.atoms[i];
        EXPECT_EQ(atom->index, static_cast<int>(i));
        EXPECT_EQ(atom->molecule, &molecule);
        for (const Bond* bond : atom->bonds) {
            ASSERT_TRUE(live_bonds.count(bond)) << "atom " << i << " lists a removed bond";
            EXPECT_TRUE(bond->atom1 == atom || bond->atom2 == atom);
        }
    }
    for (std::size_t i = 0; i < molecule.bonds.size(); ++i) {
        const Bond* bond = molecule.bonds[i];
        EXPECT_EQ(bond->index, static_cast<int>(i));
        ASSERT_TRUE(live_atoms.count(bond->atom1) && live_atoms.count(bond->atom2));
        EXPECT_NE(bond->atom1, bond->atom2);
        EXPECT_EQ(std::count(bond->atom1->bonds.begin(), bond->atom1->bonds.end(), bond), 1);
        EXPECT_EQ(std::count(bond->atom2->bonds.begin(), bond->atom2->bonds.end(), bond), 1);
    }
    std::vector<Atom*> slots;
    std::copy_if(molecule.attachment_points.begin(), molecule.attachment_points.end(),
                 std::back_inserter(slots), [](const Atom* atom) { return atom != nullptr; });
    expect_live_atoms(slots, "attachment_points");
    expect_live_atoms(molecule.rgroup_atoms, "rgroup_atoms");
    expect_live_atoms(molecule.highlighted_atoms, "highlighted_atoms");
    expect_live_bonds(molecule.highlighted_bonds, "highlighted_bonds");
    for (const Abbreviation* abbreviation : molecule.abbreviations) {
        expect_live_atoms(abbreviation->atoms, "abbreviation atoms");
        expect_live_bonds(abbreviation->cross_bonds, "abbreviation cross bonds");
        EXPECT_EQ(abbreviation->cross_bonds.size(), abbreviation->cross_bond_vectors.size());
        for (const CrossBondVector& vector : abbreviation->cross_bond_vectors) {
            EXPECT_TRUE(live_atoms.count(vector.atom)) << "cross-bond vector atom removed";
        }
    }
    for (const Annotation* annotation : molecule.annotations) {
        expect_live_atoms(annotation->atoms, "annotation atoms");
        expect_live_bonds(annotation->bonds, "annotation bonds");
    }
    for (const RepeatingGroup* group : molecule.repeating_groups) {
        EXPECT_EQ(group->molecule, &molecule);
        expect_live_atoms(group->atoms, "repeating group atoms");
        expect_live_bonds(group->cross_bonds, "repeating group cross bonds");
    }
}

// Adds a chain of atoms of one symbol along x, joined by single bonds.
inline std::vector<Atom*> add_chain(Molecule& molecule, const std::string& symbol, int length) {
    std::vector<Atom*> chain;
    for (int i = 0; i < length; ++i) {
        chain.push_back(molecule.add_atom(symbol, i, 0));
        if (i > 0) {
            molecule.add_bond(chain[i - 1], chain[i], 1);
        }
    }
    return chain;
}

// The 1-based atom numbers of a list, for readable expectations.
inline std::vector<int> numbers_of(const std::vector<Atom*>& atoms) {
    std::vector<int> numbers;
    for (const Atom* atom : atoms) {
        numbers.push_back(atom == nullptr ? 0 : atom->index + 1);
    }
    return numbers;
}

}  // namespace quorvane::test
