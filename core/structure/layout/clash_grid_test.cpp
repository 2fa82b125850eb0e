// The clash grid looks for clashes again only near the cells whose contents changed: after any
// run of moves it must find every clashing pair that a grid made afresh of the same drawing
// finds, and no pair that is gone.

#include "core/structure/layout/clash_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/molecule/elements/element_numbers.h"
#include "core/protein/hvk/hvk_reader.h"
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

// The strips of atoms serve only the long bonds: a drawing without any, whose atoms move
// thousands of times, keeps none, however far the atoms go.
TEST_F(ClashGridTest, KeepsNoStripsOfAtomsWithoutLongBonds) {
    ASSERT_TRUE(std::none_of(molecule().bonds.begin(), molecule().bonds.end(),
                             [](const Bond* bond) { return is_long(*bond); }));
    test::SeededRandom random(43);
    ClashGrid grid(molecule(), left_out(false));
    for (int round = 0; round < 300; ++round) {
        const std::vector<int> atoms = some_atoms(random, 8);
        const double dx = (random.below(41) - 20) / 2.0;
        const double dy = (random.below(41) - 20) / 2.0;
        move(grid, atoms, [&](Atom& atom) {
            atom.x += dx;
            atom.y += dy;
        });
    }
    EXPECT_EQ(grid.strip_blocks(), 0u);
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

// Bridges that run across most of a 60-residue chain, built with every atom but not laid
// out: each crosses the backbone and passes dozens of atoms. The grid keeps where such a bond
// is filed and the atoms near it, and must still count exactly what a look at every pair
// counts, and find what a fresh grid finds, however the atoms and the bridges' ends move.
class LongBondGridTest : public testing::Test {
  protected:
    LongBondGridTest() {
        std::string chain(60, 'A');
        const std::string fillers = "DEFGHIKLMNPQRSTVWY";
        for (std::size_t k = 0; k < chain.size(); ++k) {
            chain[k] = fillers[k % fillers.size()];
        }
        std::string bridges;
        for (const auto& [from, to] : {std::pair{1, 60}, {2, 59}, {4, 57}, {20, 45}}) {
            chain[static_cast<std::size_t>(from - 1)] = 'C';
            chain[static_cast<std::size_t>(to - 1)] = 'C';
            bridges += " | SS A" + std::to_string(from) + "-A" + std::to_string(to);
        }
        test::read_protein_text(protein_, "A:" + chain + bridges, registry_);
        builder_ = std::make_unique<MoleculeBuilder>(protein_, ExpansionMode::kAll);
        builder_->build();
        for (const Bond* bond : molecule().bonds) {
            if (is_long(*bond)) {
                long_ends_.push_back(bond->atom1->index);
                long_ends_.push_back(bond->atom2->index);
            }
        }
    }

    Molecule& molecule() { return builder_->molecule(); }
    Atom& atom(int index) { return *molecule().atoms[static_cast<std::size_t>(index)]; }

    // A run of neighbouring atoms, often around an end of a long bond.
    std::vector<int> some_atoms(test::SeededRandom& random) {
        const int atom_count = static_cast<int>(molecule().atoms.size());
        const int middle = random.percent(60) ? random.pick(long_ends_) : random.below(atom_count);
        std::vector<int> atoms;
        for (int k = std::max(0, middle - random.below(4));
             k <= std::min(atom_count - 1, middle + random.below(4)); ++k) {
            atoms.push_back(k);
        }
        return atoms;
    }

    // The penalty by its definition, over every pair: each atom of the run against every bond
    // that does not move and every atom (unless bonded to it), each moving bond against every
    // atom; a clash counts 1 and up to 1 more as the distance shrinks to 0.
    double penalty_of_every_pair(const std::vector<int>& atoms, const std::vector<char>& moving) {
        const auto share = [](double distance, double clearance) {
            return distance < clearance ? 1 + (clearance - distance) / clearance : 0.0;
        };
        const auto atom_bond = [&](const Atom& a, const Bond& bond) {
            if (bond.atom1 == &a || bond.atom2 == &a) {
                return 0.0;
            }
            return share(distance_to_bond(a.x, a.y, bond), clearance_of(a));
        };
        const auto atom_atom = [&](const Atom& a, const Atom& b) {
            const bool bonded = std::any_of(a.bonds.begin(), a.bonds.end(), [&](const Bond* bond) {
                return bond->other_atom(&a) == &b;
            });
            return bonded ? 0.0
                          : share(std::hypot(a.x - b.x, a.y - b.y),
                                  std::max(clearance_of(a), clearance_of(b)));
        };
        const auto moves = [&](const Atom& a) { return moving[static_cast<std::size_t>(a.index)]; };
        double total = 0;
        for (const int index : atoms) {
            const Atom& a = atom(index);
            for (const Bond* bond : molecule().bonds) {
                if (!moves(*bond->atom1) && !moves(*bond->atom2)) {
                    total += atom_bond(a, *bond);
                }
            }
            for (const Atom* other : molecule().atoms) {
                if (!moves(*other) || other->index > index) {
                    total += atom_atom(a, *other);
                }
            }
        }
        for (const Bond* bond : molecule().bonds) {
            if (moves(*bond->atom1) || moves(*bond->atom2)) {
                for (const Atom* other : molecule().atoms) {
                    total += atom_bond(*other, *bond);
                }
            }
        }
        return total;
    }

    ModificationTranslator registry_;
    Protein protein_;
    std::unique_ptr<MoleculeBuilder> builder_;
    std::vector<int> long_ends_;
};

TEST_F(LongBondGridTest, CountsEveryPairAndFindsWhatAFreshGridFinds) {
    ASSERT_EQ(long_ends_.size(), 8u) << "every bridge is long";
    test::SeededRandom random(61);
    const std::vector<char> none_left_out(molecule().bonds.size(), 0);
    ClashGrid grid(molecule(), none_left_out);
    ASSERT_GT(grid.clashes().size(), 50u) << "the bridges pass many atoms";
    std::vector<char> moving(molecule().atoms.size(), 0);
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        // Tried where it would go, the grid left as it is: a small swing, or a larger one.
        const std::vector<int> tried = some_atoms(random);
        const double spread = random.percent(20) ? 7.0 : 2.5;
        const double dx = (random.below(81) - 40) / 40.0 * spread;
        const double dy = (random.below(81) - 40) / 40.0 * spread;
        for (const int index : tried) {
            moving[static_cast<std::size_t>(index)] = 1;
        }
        // Where they lie, with the figures kept for the long bonds since the last changes.
        ASSERT_NEAR(grid.placed_penalty(tried, moving), penalty_of_every_pair(tried, moving), 1e-9);
        std::vector<Point> before;
        for (const int index : tried) {
            before.push_back({atom(index).x, atom(index).y});
            atom(index).x += dx;
            atom(index).y += dy;
        }
        ASSERT_NEAR(grid.penalty(tried, moving), penalty_of_every_pair(tried, moving), 1e-9);
        for (std::size_t k = 0; k < tried.size(); ++k) {
            atom(tried[k]).x = before[k].x;
            atom(tried[k]).y = before[k].y;
            moving[static_cast<std::size_t>(tried[k])] = 0;
        }
        // Moved for good, as a change that is kept.
        const std::vector<int> kept = some_atoms(random);
        const double kx = (random.below(61) - 30) / 10.0;
        const double ky = (random.below(61) - 30) / 10.0;
        grid.remove(kept);
        for (const int index : kept) {
            atom(index).x += kx;
            atom(index).y += ky;
        }
        grid.insert(kept);
        if (round % 5 == 4) {
            ASSERT_EQ(sorted(grid.clashes()),
                      sorted(ClashGrid(molecule(), none_left_out).clashes()));
        }
    }
}

// The first look at a drawing in residue circles tells what any_clash() tells and, where
// nothing clashes, whether a circle lies within the wider clearance of a bond not its own, as a
// look at every circle and bond tells, in one row and wrapped, as built and as laid out.
TEST(ClashGridFirstLook, TellsWhatAnyClashAndEveryCircleAndBondTell) {
    const std::string peptide = "H-ACD{d}EFGHIKL{d}MNPQRST{d}VWYACDE{d}FGHIKL{d}PQRS-OH";
    constexpr double kWide = 0.75;
    for (const ExpansionMode mode : {ExpansionMode::kMinimal, ExpansionMode::kCondensed}) {
        for (const int per_line : {MoleculeBuilder::kNoLimit, 3, 1}) {
            for (const bool laid_out : {false, true}) {
                Protein protein;
                std::istringstream in(peptide);
                HvkReader().read(in, protein);
                MoleculeBuilder builder(protein, mode);
                if (laid_out) {
                    builder.layout(per_line);
                } else {
                    builder.build();
                }
                const Molecule& molecule = builder.molecule();
                bool circle_on_bond = false;
                for (const Bond* bond : molecule.bonds) {
                    for (const Atom* atom : molecule.atoms) {
                        circle_on_bond =
                            circle_on_bond || (is_residue_pseudo_atom(atom->element) &&
                                               atom != bond->atom1 && atom != bond->atom2 &&
                                               distance_to_bond(atom->x, atom->y, *bond) < kWide);
                    }
                }
                const std::vector<char> none(molecule.bonds.size(), 0);
                const ClashGrid::FirstLook look = ClashGrid::first_look(molecule, none, kWide);
                SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + " " +
                             std::to_string(per_line) + " " + std::to_string(laid_out));
                EXPECT_EQ(look.clash, ClashGrid::any_clash(molecule, none));
                EXPECT_EQ(ClashGrid::any_circle_on_bond(molecule, none, kWide), circle_on_bond);
                if (!look.clash) {
                    EXPECT_EQ(look.circle_on_bond, circle_on_bond);
                }
            }
        }
    }
}

// A side chain's bond beyond the usual reach of two residue circles but within the wider one.
TEST(ClashGridFirstLook, FindsACircleNearABondThatDoesNotClash) {
    Molecule molecule;
    molecule.add_bond(molecule.add_atom("Ala", 0, 0), molecule.add_atom("Gly", 1, 0), 1);
    molecule.add_bond(molecule.add_atom("C", 0, 0.65), molecule.add_atom("C", 0.825, 0.65), 1);
    ASSERT_TRUE(is_residue_pseudo_atom(molecule.atoms[0]->element));
    const std::vector<char> none(molecule.bonds.size(), 0);
    const ClashGrid::FirstLook look = ClashGrid::first_look(molecule, none, 0.75);
    EXPECT_FALSE(look.clash);
    EXPECT_TRUE(look.circle_on_bond);
    EXPECT_FALSE(ClashGrid::first_look(molecule, none, 0.6).circle_on_bond);
}

}  // namespace
}  // namespace quorvane
