/*
 * Checks the loaded residue drawings against a hand-written table of elements, bond counts,
 * attachment atoms and wedge bonds, then against fixed backbone geometry relative to attachment
 * point 1. Small helpers turn a Molecule into comparable values: a space-separated element string,
 * sorted 1-based stereo bonds and a neighbour search by bond order. Other tests compare each
 * flipped drawing atom by atom with the normal one and pin flipped alanine's methyl. A last test
 * checks that residue numbers 0 and 24 are refused.
 */
#include "core/protein/residues/residue_structures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/errors.h"
#include "core/protein/residues/residue_definitions.h"

namespace quorvane {
namespace {

using StereoBond = std::tuple<int, int, int>;  // 1-based first and second atom, stereo

// One row per residue in residue-number order; stereo_bonds must be listed ascending because
// stereo_bonds_of sorts before comparing. Attachment atoms are not always atoms 1 and 3: His uses
// 6 and 8, Trp 4 and 6.
struct DrawingCase {
    std::string elements;  // in atom order
    int bond_count;
    int attachment_1;  // 1-based atoms
    int attachment_2;
    std::vector<StereoBond> stereo_bonds;
};

// Residue-number order.
const std::vector<DrawingCase> kDrawings = {
    {"N C C O C", 4, 1, 3, {{2, 5, 1}}},
    {"N C C O C C C N C N N", 10, 1, 3, {{2, 5, 1}}},
    {"N C C O C C N O", 7, 1, 3, {{2, 5, 1}}},
    {"N C C O C C O O", 7, 1, 3, {{2, 5, 1}}},
    {"N C C O C S", 5, 1, 3, {{2, 5, 1}}},
    {"N C C O C C C O O", 8, 1, 3, {{2, 5, 1}}},
    {"N C C O C C C N O", 8, 1, 3, {{2, 5, 1}}},
    {"N C C O", 3, 1, 3, {}},
    {"N C N C C N C C O C", 10, 6, 8, {{7, 10, 1}}},
    {"N C C O C C C C", 7, 1, 3, {{2, 5, 1}, {5, 8, -1}}},
    {"N C C O C C C C", 7, 1, 3, {{2, 5, 1}}},
    {"N C C O C C C C N", 8, 1, 3, {{2, 5, 1}}},
    {"N C C O C C S C", 7, 1, 3, {{2, 5, 1}}},
    {"N C C O C C C C C C C", 11, 1, 3, {{2, 5, 1}}},
    {"N C C O C C C", 7, 1, 3, {{2, 5, 1}}},
    {"N C C O C O", 5, 1, 3, {{2, 5, 1}}},
    {"N C C O C C O", 6, 1, 3, {{2, 5, 1}, {5, 6, -1}}},
    {"N C C N C C O C C C C C C C", 15, 4, 6, {{5, 8, 1}}},
    {"N C C O C C C C C C C O", 12, 1, 3, {{2, 5, 1}}},
    {"N C C O C C C", 6, 1, 3, {{2, 5, 1}}},
    {"N C C O C Se", 5, 1, 3, {{2, 5, 1}}},
    {"C C N C C C C N C C O C C C C N O", 17, 8, 10, {{1, 6, 1}, {5, 7, -1}, {9, 12, 1}}},
    {"N X C O", 3, 1, 3, {}},
};

// Symbols are joined with single spaces in atom order, so the comparison also checks atom order.
std::string elements_of(const Molecule& molecule) {
    std::string text;
    for (const Atom* atom : molecule.atoms) {
        text += (text.empty() ? "" : " ") + atom->symbol();
    }
    return text;
}

// Keeps only bonds with nonzero stereo, as 1-based atom numbers plus stereo value, sorted so the
// bond order in the file does not matter.
std::vector<StereoBond> stereo_bonds_of(const Molecule& molecule) {
    std::vector<StereoBond> bonds;
    for (const Bond* bond : molecule.bonds) {
        if (bond->stereo != 0) {
            bonds.emplace_back(bond->atom1->index + 1, bond->atom2->index + 1, bond->stereo);
        }
    }
    std::sort(bonds.begin(), bonds.end());
    return bonds;
}

// Returns the first bonded atom with the given order that is not in besides, following atom->bonds
// order, or nullptr. When several qualify, the result depends on that order.
const Atom* neighbour(const Atom* atom, int order, const std::vector<const Atom*>& besides) {
    for (const Bond* bond : atom->bonds) {
        const Atom* other = bond->atom1 == atom ? bond->atom2 : bond->atom1;
        if (bond->order == order &&
            std::find(besides.begin(), besides.end(), other) == besides.end()) {
            return other;
        }
    }
    return nullptr;
}

// ASSERT_NE returns only from this helper, so a missing atom ends this check but the calling loop
// goes on.
void expect_at(const Atom* atom, const Atom* origin, double dx, double dy) {
    ASSERT_NE(atom, nullptr);
    EXPECT_NEAR(atom->x - origin->x, dx, 1e-4) << atom->display_name();
    EXPECT_NEAR(atom->y - origin->y, dy, 1e-4) << atom->display_name();
}

TEST(ResidueStructuresTest, NormalDrawingsFollowTheResidueConventions) {
    ASSERT_EQ(kDrawings.size(), static_cast<std::size_t>(kResidueCount));
    for (int n = 1; n <= kResidueCount; ++n) {
        const DrawingCase& expected = kDrawings[static_cast<std::size_t>(n - 1)];
        const Molecule& molecule = residue_structure(n, false);
        SCOPED_TRACE(residue_definition(n).three_letter_code);
        EXPECT_EQ(molecule.name(), residue_definition(n).three_letter_code);
        EXPECT_EQ(molecule.periodic_table, &default_periodic_table());
        EXPECT_EQ(elements_of(molecule), expected.elements);
        EXPECT_EQ(molecule.bonds.size(), static_cast<std::size_t>(expected.bond_count));
        EXPECT_EQ(stereo_bonds_of(molecule), expected.stereo_bonds);
        EXPECT_TRUE(molecule.rgroup_atoms.empty());
        ASSERT_EQ(molecule.attachment_points.size(), 2u);
        // Attachment point 1 is the backbone nitrogen and 2 the carbonyl carbon; the neighbour
        // searches below start from them.
        const Atom* nitrogen = molecule.attachment_points[0];
        const Atom* carbonyl = molecule.attachment_points[1];
        EXPECT_EQ(nitrogen->index + 1, expected.attachment_1);
        EXPECT_EQ(carbonyl->index + 1, expected.attachment_2);

        // The backbone sits at the same place relative to attachment point 1 in every
        // drawing, and the side chain above it.
        const Atom* alpha = neighbour(nitrogen, 1, {});
        // The oxygen is the carbonyl carbon's double-bonded neighbour; the alpha carbon is the
        // nitrogen's single-bonded one.
        const Atom* oxygen = neighbour(carbonyl, 2, {});
        // Offsets from the nitrogen: alpha up and right, carbonyl carbon level with it, oxygen
        // below, each to within 1e-4.
        expect_at(alpha, nitrogen, 0.7145, 0.4125);
        expect_at(carbonyl, nitrogen, 1.4290, 0);
        expect_at(oxygen, nitrogen, 1.4209, -0.8208);
        // The side-chain root is the alpha carbon's single-bonded neighbour other than the two
        // backbone atoms; Gly and Xaa have none, so the check is skipped.
        if (const Atom* side = neighbour(alpha, 1, {nitrogen, carbonyl}); side != nullptr) {
            expect_at(side, nitrogen, 0.7084, 1.2417);
        }
        // Every atom other than the four backbone atoms must lie strictly above the nitrogen, so
        // flipping puts the whole side chain below.
        for (const Atom* atom : molecule.atoms) {
            EXPECT_EQ(atom->charge, 0);
            EXPECT_EQ(atom->isotope, 0);
            if (atom != nitrogen && atom != alpha && atom != carbonyl && atom != oxygen) {
                EXPECT_GT(atom->y, nitrogen->y) << atom->display_name();
            }
        }
    }
}

TEST(ResidueStructuresTest, FlippedDrawingsAreTheNormalOnesUpsideDownWithWedgesInverted) {
    for (int n = 1; n <= kResidueCount; ++n) {
        const Molecule& normal = residue_structure(n, false);
        const Molecule& flipped = residue_structure(n, true);
        SCOPED_TRACE(normal.name());
        EXPECT_EQ(flipped.name(), normal.name());
        ASSERT_EQ(flipped.atoms.size(), normal.atoms.size());
        ASSERT_EQ(flipped.bonds.size(), normal.bonds.size());
        // y1 is the mirror line: alanine's methyl 1.2417 above it must end 1.2417 below.
        const double y1 = normal.attachment_points[0]->y;
        for (std::size_t i = 0; i < normal.atoms.size(); ++i) {
            EXPECT_EQ(flipped.atoms[i]->element, normal.atoms[i]->element);
            // x is compared exactly because the flip does not touch it; y allows 1e-12 for the
            // floating subtraction.
            EXPECT_DOUBLE_EQ(flipped.atoms[i]->x, normal.atoms[i]->x);
            EXPECT_NEAR(flipped.atoms[i]->y, 2 * y1 - normal.atoms[i]->y, 1e-12);
        }
        for (std::size_t i = 0; i < normal.bonds.size(); ++i) {
            EXPECT_EQ(flipped.bonds[i]->atom1->index, normal.bonds[i]->atom1->index);
            EXPECT_EQ(flipped.bonds[i]->atom2->index, normal.bonds[i]->atom2->index);
            EXPECT_EQ(flipped.bonds[i]->order, normal.bonds[i]->order);
            // A wedge of 1 becomes -1 and a plain bond stays 0.
            EXPECT_EQ(flipped.bonds[i]->stereo, -normal.bonds[i]->stereo);
        }
        ASSERT_EQ(flipped.attachment_points.size(), 2u);
        EXPECT_EQ(flipped.attachment_points[0]->index, normal.attachment_points[0]->index);
        EXPECT_EQ(flipped.attachment_points[1]->index, normal.attachment_points[1]->index);
    }
}

TEST(ResidueStructuresTest, FlippedAlanineHasItsMethylBelowTheBackboneOnAHash) {
    const Molecule& alanine = residue_structure(1, true);
    // Atom index 4 is alanine's methyl; its 2-5 bond goes from wedge 1 to -1.
    EXPECT_NEAR(alanine.atoms[4]->y - alanine.attachment_points[0]->y, -1.2417, 1e-4);
    EXPECT_EQ(stereo_bonds_of(alanine), (std::vector<StereoBond>{{2, 5, -1}}));
}

TEST(ResidueStructuresTest, ResidueNumbersOutsideTheTableAreRefused) {
    // 0 and 24 lie just outside 1..23; the check runs before any drawing is loaded, so both
    // drawings throw alike.
    for (const int n : {0, 24}) {
        EXPECT_THROW(residue_structure(n, false), ResidueTableError);
        EXPECT_THROW(residue_structure(n, true), ResidueTableError);
    }
}

}  // namespace
}  // namespace quorvane
