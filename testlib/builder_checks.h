#pragma once
// Test helpers of the structure tests: built molecules as text, and the check that the layout
// records of a builder name live atoms and bonds.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "core/molecule/model/molecule.h"
#include "core/structure/builder/molecule_builder.h"

namespace quorvane::test {

// "Gly 0,0 | H -1,0": every atom's symbol and place, to two decimals.
inline std::string atoms_text(const Molecule& molecule) {
    std::string text;
    for (const Atom* atom : molecule.atoms) {
        char place[64];
        std::snprintf(place, sizeof place, " %g,%g", std::round(atom->x * 100) / 100 + 0.0,
                      std::round(atom->y * 100) / 100 + 0.0);
        text += (text.empty() ? "" : " | ") + atom->symbol() + place;
    }
    return text;
}

// Every range a builder keeps names live atoms and bonds of its molecule, in order, and the
// joining atoms lie inside their residue's range.
inline void expect_valid_layouts(const MoleculeBuilder& builder) {
    const Molecule& molecule = builder.molecule();
    const std::set<const Atom*> atoms(molecule.atoms.begin(), molecule.atoms.end());
    const std::set<const Bond*> bonds(molecule.bonds.begin(), molecule.bonds.end());
    auto expect_atom_range = [&](const Atom* first, const Atom* last) {
        ASSERT_TRUE(atoms.count(first) && atoms.count(last)) << "range names a removed atom";
        EXPECT_LE(first->index, last->index);
    };
    for (const auto& chain : builder.chain_layouts()) {
        for (const ResidueLayout& layout : chain->residue_layouts) {
            SCOPED_TRACE(residue_locant(*layout.residue));
            expect_atom_range(layout.first_atom, layout.last_atom);
            for (const Atom* joining : {layout.amino_atom, layout.acid_atom}) {
                ASSERT_TRUE(atoms.count(joining));
                EXPECT_GE(joining->index, layout.first_atom->index);
                EXPECT_LE(joining->index, layout.last_atom->index);
            }
            EXPECT_EQ(layout.first_bond == nullptr, layout.last_bond == nullptr);
            if (layout.first_bond != nullptr) {
                ASSERT_TRUE(bonds.count(layout.first_bond) && bonds.count(layout.last_bond))
                    << "range names a removed bond";
                EXPECT_LE(layout.first_bond->index, layout.last_bond->index);
            }
        }
        for (int t = 0; t < 2; ++t) {
            const Atom* first = chain->terminal_first_atom[t];
            EXPECT_EQ(first == nullptr, chain->terminal_last_atom[t] == nullptr);
            if (first != nullptr) {
                expect_atom_range(first, chain->terminal_last_atom[t]);
            }
        }
    }
}

}  // namespace quorvane::test
