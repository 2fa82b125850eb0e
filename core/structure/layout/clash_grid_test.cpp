// The clash grid looks for clashes again only near the cells whose contents changed: after any
// run of moves it must find every clashing pair that a grid made afresh of the same drawing
// finds, and no pair that is gone.

#include "core/structure/layout/clash_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/structure/builder/molecule_builder.h"
#include "testlib/protein_generator.h"
#include "testlib/protein_text.h"

namespace quorvane {
namespace {

std::vector<std::tuple<int, int, int>> sorted(const std::vector<Clash>& clashes) {
    std::vector<std::tuple<int, int, int>> pairs;
    for (const Clash& clash : clashes) {
        pairs.emplace_back(clash.atom, clash.bond, clash.other_atom);
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// C(1)YKC(1) over and over, built with every atom but not laid out: every bridge runs across
// the backbone and through the side chains beside it.
class ClashGridTest : public testing::Test {
  protected:
    ClashGridTest() {
        std::string text = "A:";
        std::string bridges;
        for (int n = 0; n < 10; ++n) {
            text += "CYKC";
            bridges += " | SS A" + std::to_string(4 * n + 1) + "-A" + std::to_string(4 * n + 4);
        }
        test::read_protein_text(protein_, text + bridges, registry_);
        builder_ = std::make_unique<MoleculeBuilder>(protein_, ExpansionMode::kAll);
        builder_->build();
    }

    Molecule& molecule() { return builder_->molecule(); }

    // Bonds left out of the grid: none, or every one, so that only pairs of atoms count.
    std::vector<char> left_out(bool all) {
        return std::vector<char>(molecule().bonds.size(), all ? 1 : 0);
    }

    std::vector<Clash> afresh(bool all_left_out) {
        return ClashGrid(molecule(), left_out(all_left_out)).clashes();
    }

    // A run of neighbouring atoms from a random one, of up to about `longest`.
    std::vector<int> some_atoms(test::SeededRandom& random, int longest) {
        const int atom_count = static_cast<int>(molecule().atoms.size());
        const int from = random.below(atom_count);
        std::vector<int> atoms;
        for (int k = from; k < std::min(atom_count, from + random.between(1, longest)); ++k) {
            atoms.push_back(k);
        }
        return atoms;
    }

    // Each atom moved by `place`, out of the grid meanwhile, as the clash removal moves them.
    template <class Place>
    void move(ClashGrid& grid, const std::vector<int>& atoms, Place place) {
        grid.remove(atoms);
        for (const int index : atoms) {
            place(*molecule().atoms[static_cast<std::size_t>(index)]);
        }
        grid.insert(atoms);
    }

    ModificationTranslator registry_;
    Protein protein_;
    std::unique_ptr<MoleculeBuilder> builder_;
};

TEST_F(ClashGridTest, LooksAgainWhereAtomsMovedAndFindsWhatAFreshGridFinds) {
    test::SeededRandom random(47);
    for (const bool all_left_out : {false, true}) {
        SCOPED_TRACE(all_left_out ? "atom pairs only" : "atoms and bonds");
        ClashGrid grid(molecule(), left_out(all_left_out));
        const std::vector<Clash> first = grid.clashes();
        ASSERT_GT(first.size(), 10u) << "the bridges cross the backbone";
        EXPECT_EQ(sorted(first), sorted(afresh(all_left_out)));
        for (int round = 0; round < 40; ++round) {
            // A few runs of neighbouring atoms, each shifted by a little or moved far away
            // (into cells no atom held), as the clash removal moves them.
            for (int run = 0; run < 3; ++run) {
                const std::vector<int> atoms = some_atoms(random, 8);
                const double dx = random.percent(10) ? 40.0 : (random.below(41) - 20) / 10.0;
                const double dy = (random.below(41) - 20) / 10.0;
                move(grid, atoms, [&](Atom& atom) {
                    atom.x += dx;
                    atom.y += dy;
                });
            }
            SCOPED_TRACE(round);
            ASSERT_EQ(sorted(grid.clashes()), sorted(afresh(all_left_out)));
        }
        // Nothing moved since: the same pairs, in the same order.
        const std::vector<Clash> settled = grid.clashes();
        const std::vector<Clash> again = grid.clashes();
        ASSERT_EQ(settled.size(), again.size());
        for (std::size_t i = 0; i < settled.size(); ++i) {
            EXPECT_EQ(std::tie(settled[i].atom, settled[i].bond, settled[i].other_atom),
                      std::tie(again[i].atom, again[i].bond, again[i].other_atom));
        }
    }
}

// Lists that fill up move to room that other lists left, and when there is none left the lists
// are moved down together: after thousands of moves back and forth over the same ground (the
// lists moving down many times) the grid still finds what a fresh one finds.
TEST_F(ClashGridTest, FindsWhatAFreshGridFindsAfterItsListsMovedManyTimes) {
    test::SeededRandom random(59);
    ClashGrid grid(molecule(), left_out(false));
    grid.clashes();
    for (int round = 0; round < 600; ++round) {
        for (int run = 0; run < 4; ++run) {
            const std::vector<int> atoms = some_atoms(random, 12);
            const double dx = (random.below(81) - 40) / 10.0;
            const double dy = (random.below(81) - 40) / 10.0;
            // Back where the drawing lies when a step would take an atom out of it.
            move(grid, atoms, [&](Atom& atom) {
                atom.x = atom.x > 40 ? atom.x - std::abs(dx) : atom.x + dx;
                atom.y = std::abs(atom.y + dy) > 10 ? atom.y - dy : atom.y + dy;
            });
        }
        if (round % 20 == 19) {
            SCOPED_TRACE(round);
            ASSERT_EQ(sorted(grid.clashes()), sorted(afresh(false)));
        }
    }
}

// The check a layout makes before it builds the whole grid must say what that grid's first
// look finds. The atoms in a row 3 apart, with only the bonds of neighbours in the row
// counting, clash nowhere; then a few are put near another atom or on a bond.
TEST_F(ClashGridTest, AnyClashSaysWhetherTheFirstLookFindsAPair) {
    test::SeededRandom random(53);
    const int atom_count = static_cast<int>(molecule().atoms.size());
    const auto& atoms = molecule().atoms;
    std::vector<char> row_bonds_only(molecule().bonds.size(), 1);
    std::vector<const Bond*> row_bonds;
    for (const Bond* bond : molecule().bonds) {
        if (std::abs(bond->atom1->index - bond->atom2->index) == 1) {
            row_bonds_only[static_cast<std::size_t>(bond->index)] = 0;
            row_bonds.push_back(bond);
        }
    }
    ASSERT_GT(row_bonds.size(), 10u);
    int seen[2][2] = {};
    for (int trial = 0; trial < 60; ++trial) {
        for (int i = 0; i < atom_count; ++i) {
            atoms[static_cast<std::size_t>(i)]->x = 3.0 * i;
            atoms[static_cast<std::size_t>(i)]->y = 0;
        }
        for (int placed = random.below(3); placed > 0; --placed) {
            Atom& moved = *atoms[static_cast<std::size_t>(random.below(atom_count))];
            if (random.percent(50)) {
                const Atom& other = *atoms[static_cast<std::size_t>(random.below(atom_count))];
                moved.x = other.x + (random.below(11) - 5) / 10.0;
                moved.y = other.y + (random.below(11) - 5) / 10.0;
            } else {
                const Bond& bond = *random.pick(row_bonds);
                const double t = random.below(11) / 10.0;
                moved.x = bond.atom1->x + t * (bond.atom2->x - bond.atom1->x);
                moved.y = (random.below(11) - 5) / 10.0;
            }
        }
        for (const bool atom_pairs_only : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "trial " << trial << (atom_pairs_only ? ", atom pairs only" : ""));
            const std::vector<char> left = atom_pairs_only ? left_out(true) : row_bonds_only;
            const bool found = !ClashGrid(molecule(), left).clashes().empty();
            EXPECT_EQ(ClashGrid::any_clash(molecule(), left), found);
            ++seen[atom_pairs_only ? 1 : 0][found ? 1 : 0];
        }
    }
    // Both answers came up, with bonds and with atom pairs only.
    for (const auto& answers : seen) {
        EXPECT_GT(answers[0], 0);
        EXPECT_GT(answers[1], 0);
    }
}

}  // namespace
}  // namespace quorvane
