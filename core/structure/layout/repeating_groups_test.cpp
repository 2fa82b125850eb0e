// Repeating groups written out as copies: the formula stays that of the repeated molecule, the
// copies stack away from the backbone, and hostile repeat counts are refused.

#include "core/structure/layout/repeating_groups.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/molecule/errors.h"
#include "core/molecule/formula/formula.h"
#include "core/molecule/model/molecule.h"
#include "core/molecule/model/repeating_group.h"
#include "core/protein/model/protein.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/errors.h"
#include "testlib/builder_checks.h"
#include "testlib/expect_error.h"
#include "testlib/molecule_consistency.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

constexpr int kSerine = 16;

// Serine with a poly(ethylene glycol) tail on its side-chain oxygen: O-[CH2-CH2-O]n-CH3, the
// unit drawn once as a repeating group of the given count. `cross_bonds` above 2 adds a
// bond from the unit to a stray carbon as a third cross bond.
std::shared_ptr<Molecule> pegylated_serine(int count, int cross_bonds = 2) {
    std::shared_ptr<Molecule> molecule = test::residue_copy(kSerine);
    Atom* oxygen = molecule->atoms[5];
    Atom* c1 = molecule->add_atom("C", oxygen->x + 0.7, oxygen->y);
    Atom* c2 = molecule->add_atom("C", c1->x + 0.7, c1->y);
    Atom* o = molecule->add_atom("O", c2->x + 0.7, c2->y);
    Atom* methyl = molecule->add_atom("C", o->x + 0.7, o->y);
    Bond* entry = molecule->add_bond(oxygen, c1, 1);
    molecule->add_bond(c1, c2, 1);
    molecule->add_bond(c2, o, 1);
    Bond* exit = molecule->add_bond(o, methyl, 1);
    auto group = std::make_unique<RepeatingGroup>(*molecule);
    group->atoms = {c1, c2, o};
    group->cross_bonds = {entry, exit};
    if (cross_bonds > 2) {
        group->cross_bonds.push_back(
            molecule->add_bond(c2, molecule->add_atom("C", c2->x, c2->y + 0.7), 1));
    }
    group->set_repeat_count(count);
    molecule->add_repeating_group(std::move(group));
    return molecule;
}

class RepeatingGroupsTest : public testing::Test {
  protected:
    // Two pegylated serines: the first drawn upright, the second (odd index) flipped.
    MoleculeBuilder& builder(int count, int cross_bonds = 2) {
        protein_.clear();
        Chain* chain = protein_.add_chain("A", 2);
        auto modification = std::make_shared<ResidueModification>(
            nullptr, "PegSer", pegylated_serine(count, cross_bonds), "", "", kSerine);
        for (int i = 0; i < 2; ++i) {
            chain->add_residue(kSerine)->set_modification(modification);
        }
        builder_ = std::make_unique<MoleculeBuilder>(protein_, ExpansionMode::kAll);
        builder_->layout();
        return *builder_;
    }

    Protein protein_;
    std::unique_ptr<MoleculeBuilder> builder_;
};

TEST_F(RepeatingGroupsTest, CopiesKeepTheFormulaAndStackAwayFromTheBackbone) {
    MoleculeBuilder& made = builder(3);
    Molecule& molecule = made.molecule();
    const std::string repeated = Formula(molecule).text();
    const std::size_t atoms = molecule.atoms.size();
    // The unit of each residue: its three atoms, in the residue's atom range.
    std::vector<std::vector<Point>> units;
    for (const ResidueLayout& layout : made.chain_layouts()[0]->residue_layouts) {
        std::vector<Point> unit;
        for (int i = 6; i < 9; ++i) {
            const Atom* atom = molecule.atoms[layout.first_atom->index + i];
            unit.push_back({atom->x, atom->y});
        }
        units.push_back(unit);
    }

    enumerate_repeating_groups(made, 0);
    test::expect_consistent(molecule);
    test::expect_valid_layouts(made);
    EXPECT_TRUE(molecule.repeating_groups.empty());
    EXPECT_EQ(molecule.atoms.size(), atoms + 12);
    EXPECT_EQ(Formula(molecule).text(), repeated);
    EXPECT_EQ(repeated, "C20 H40 N2 O11");
    // Copy k of residue r: atoms + 6 * r + 3 * (k - 1), raised 0.7 k upwards for the upright
    // residue, lowered for the flipped one.
    for (int r = 0; r < 2; ++r) {
        const double direction = r == 0 ? 0.7 : -0.7;
        for (int k = 1; k <= 2; ++k) {
            for (int i = 0; i < 3; ++i) {
                const Atom* copy = molecule.atoms[atoms + 6 * r + 3 * (k - 1) + i];
                EXPECT_DOUBLE_EQ(copy->x, units[r][i].x);
                EXPECT_NEAR(copy->y, units[r][i].y + k * direction, 1e-12);
            }
        }
    }
}

TEST_F(RepeatingGroupsTest, MaximumAndSingleUnits) {
    struct Case {
        int count;
        int max;
        std::size_t added;
    } cases[] = {{3, 2, 6}, {3, 1, 0}, {1, 0, 0}, {3, 4, 12}, {50, 0, 294}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " max " + std::to_string(c.max));
        MoleculeBuilder& made = builder(c.count);
        const std::size_t atoms = made.molecule().atoms.size();
        enumerate_repeating_groups(made, c.max);
        test::expect_consistent(made.molecule());
        EXPECT_TRUE(made.molecule().repeating_groups.empty());
        EXPECT_EQ(made.molecule().atoms.size() - atoms, c.added);
    }
}

TEST_F(RepeatingGroupsTest, Refusals) {
    MoleculeBuilder& negative = builder(3);
    EXPECT_ERROR(enumerate_repeating_groups(negative, -1), MoleculeBuilderError,
                 "enumerate_repeating_groups(): max_repeat_count");

    // Too many atoms: nothing changes.
    MoleculeBuilder& huge = builder(10000);
    const std::size_t atoms = huge.molecule().atoms.size();
    EXPECT_ERROR(enumerate_repeating_groups(huge, 0), MoleculeBuilderError,
                 "enumerate_repeating_groups(): Enumerating the repeating groups would add "
                 "59994 atoms; at most 5000 are allowed.");
    EXPECT_EQ(huge.molecule().atoms.size(), atoms);
    EXPECT_EQ(huge.molecule().repeating_groups.size(), 2u);
    // A maximum makes it possible.
    enumerate_repeating_groups(huge, 100);
    EXPECT_EQ(huge.molecule().atoms.size(), atoms + 2 * 99 * 3);

    MoleculeBuilder& three = builder(3, 3);
    EXPECT_ERROR(enumerate_repeating_groups(three, 0), MoleculeBuilderError,
                 "This version of enumerate_repeating_groups() only supports repeating groups "
                 "with exactly two cross-bonds.");

    // Without groups nothing happens; an unbuilt builder builds first.
    Protein plain;
    plain.add_chain("A", 1)->add_residue(1);
    MoleculeBuilder unbuilt(plain, ExpansionMode::kAll);
    enumerate_repeating_groups(unbuilt, 0);
    EXPECT_TRUE(unbuilt.built());
}

}  // namespace
}  // namespace quorvane
