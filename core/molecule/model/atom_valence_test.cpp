/*
 * Tests the valence counts and label placement of atoms on small molecules. The build helper adds
 * every atom at the origin with its charge, then bonds them by zero-based index. Table-driven
 * tests loop over named cases under SCOPED_TRACE, so a failure names its case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/errors.h"
#include "core/molecule/model/molecule.h"

namespace quorvane {
namespace {

// The symbol goes to Molecule::add_atom, and the charge is set on the new atom afterwards.
struct AtomSpec {
    std::string symbol;
    int charge = 0;
};

// atom1 and atom2 are zero-based positions in the order the atoms were listed.
struct BondSpec {
    int atom1;
    int atom2;
    int order;
};

void build(Molecule& m, const std::vector<AtomSpec>& atoms, const std::vector<BondSpec>& bonds) {
    for (const AtomSpec& spec : atoms) {
        // Every atom sits at (0,0), since valence does not depend on coordinates.
        m.add_atom(spec.symbol, 0, 0)->charge = spec.charge;
    }
    for (const BondSpec& spec : bonds) {
        // at() throws on a bad index, so a mistyped case fails loudly instead of reading out of
        // range.
        m.add_bond(m.atoms.at(spec.atom1), m.atoms.at(spec.atom2), spec.order);
    }
}

struct HydrogenCase {
    std::string name;
    std::vector<AtomSpec> atoms;
    std::vector<BondSpec> bonds;
    // One count per atom, in listing order.
    std::vector<int> hydrogens;  // counted by hand from the structure formula
};

TEST(AtomValence, ImplicitHydrogensOfSmallMolecules) {
    // For example, in acetic acid the middle carbon uses 1 + 2 + 1 = 4 valences and so has 0
    // hydrogens.
    const std::vector<HydrogenCase> cases = {
        {"methane", {{"C"}}, {}, {4}},
        {"hydronium", {{"O", 1}}, {}, {3}},
        {"ethanol", {{"C"}, {"C"}, {"O"}}, {{0, 1, 1}, {1, 2, 1}}, {3, 2, 1}},
        {"acetic acid",
         {{"C"}, {"C"}, {"O"}, {"O"}},
         {{0, 1, 1}, {1, 2, 2}, {1, 3, 1}},
         {3, 0, 0, 1}},
        {"acetonitrile", {{"C"}, {"C"}, {"N"}}, {{0, 1, 1}, {1, 2, 3}}, {3, 0, 0}},
        {"benzene",
         {{"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}},
         {{0, 1, 2}, {1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 0, 1}},
         {1, 1, 1, 1, 1, 1}},
        {"methylammonium", {{"C"}, {"N", 1}}, {{0, 1, 1}}, {3, 3}},
        {"nitromethane",
         {{"C"}, {"N", 1}, {"O"}, {"O", -1}},
         {{0, 1, 1}, {1, 2, 2}, {1, 3, 1}},
         {3, 0, 0, 0}},
        {"dimethyl sulfoxide",
         {{"C"}, {"S"}, {"O"}, {"C"}},
         {{0, 1, 1}, {1, 2, 2}, {1, 3, 1}},
         {3, 0, 0, 3}},
        {"methanethiol", {{"C"}, {"S"}}, {{0, 1, 1}}, {3, 1}},
        {"phosphoric acid",
         {{"P"}, {"O"}, {"O"}, {"O"}, {"O"}},
         {{0, 1, 2}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}},
         {0, 0, 1, 1, 1}},
        // Four single bonds push nitrogen to its next level, 5.
        {"tetramethyl nitrogen",
         {{"N"}, {"C"}, {"C"}, {"C"}, {"C"}},
         {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}},
         {1, 3, 3, 3, 3}},
        {"residue atoms and an R atom",
         {{"Ala"}, {"Gly"}, {"R#"}},
         {{0, 1, 1}, {1, 2, 1}},
         {0, 0, 0}},
    };
    for (const HydrogenCase& c : cases) {
        SCOPED_TRACE(c.name);
        Molecule m;
        build(m, c.atoms, c.bonds);
        for (std::size_t i = 0; i < c.hydrogens.size(); ++i) {
            EXPECT_EQ(m.atoms[i]->free_valences(0), c.hydrogens[i]) << "atom " << i + 1;
        }
    }
}

// The middle carbon has two single bonds: extra 1 makes 3 used, leaving 1, and extra 2 leaves 0.
// Nitrogen has one bond: extra 2 fills level 3, while extra 3 makes 4 used, which moves it to
// level 5 with 1 left.
TEST(AtomValence, ExtraValencesTakeThePlaceOfHydrogens) {
    Molecule m;
    build(m, {{"C"}, {"C"}, {"N"}}, {{0, 1, 1}, {1, 2, 1}});
    EXPECT_EQ(m.atoms[1]->free_valences(1), 1);
    EXPECT_EQ(m.atoms[1]->free_valences(2), 0);
    EXPECT_EQ(m.atoms[2]->free_valences(2), 0);
    EXPECT_EQ(m.atoms[2]->free_valences(3), 1);  // five bonds fit nitrogen's level 5
}

// Each expected value is the highest level minus the bond orders used, as the trailing notes show.
TEST(AtomValence, MaxFreeValencesUseTheHighestLevel) {
    Molecule m;
    build(m, {{"S"}, {"C"}, {"C"}, {"N"}, {"Se"}, {"Na"}, {"O"}},
          {{0, 1, 1}, {0, 2, 1}, {3, 1, 1}, {4, 2, 1}, {6, 1, 1}});
    EXPECT_EQ(m.atoms[0]->max_free_valences(), 4);  // 6 - 2
    EXPECT_EQ(m.atoms[1]->max_free_valences(), 1);  // 4 - 3
    EXPECT_EQ(m.atoms[3]->max_free_valences(), 4);  // 5 - 1
    EXPECT_EQ(m.atoms[4]->max_free_valences(), 5);  // 6 - 1
    EXPECT_EQ(m.atoms[5]->max_free_valences(), 1);  // no model: default valence 1
    EXPECT_EQ(m.atoms[6]->max_free_valences(), 1);  // 2 - 1
}

// The middle carbon's two free valences become hydrogens 0.7 above it, spaced 0.7 / 3 apart in x.
// The second call then adds none, because no free valences are left.
TEST(AtomValence, ExplicitHydrogensArePlacedAboveTheAtom) {
    Molecule m;
    build(m, {{"C"}, {"C"}, {"C"}}, {{0, 1, 1}, {1, 2, 1}});
    Atom* middle = m.atoms[1];
    middle->x = 1;
    middle->y = 1;
    m.add_explicit_hydrogens(middle);
    ASSERT_EQ(m.atoms.size(), 5u);
    for (std::size_t i = 3; i < 5; ++i) {
        const Atom* h = m.atoms[i];
        EXPECT_EQ(h->element, 1);
        ASSERT_EQ(h->bonds.size(), 1u);
        EXPECT_EQ(h->bonds[0]->atom1, middle);
        EXPECT_EQ(h->bonds[0]->order, 1);
        EXPECT_EQ(h->bonds[0]->stereo, 0);
        EXPECT_DOUBLE_EQ(h->y, 1.7);
    }
    EXPECT_DOUBLE_EQ(m.atoms[3]->x, 1);
    EXPECT_DOUBLE_EQ(m.atoms[4]->x, 1 + 0.7 / 3);
    EXPECT_EQ(middle->free_valences(0), 0);
    m.add_explicit_hydrogens(middle);
    EXPECT_EQ(m.atoms.size(), 5u);
}

// Sides are tried in the order r, l, b, a, and ties go to the earliest. In the halves case the
// totals are right 3, left 2, below 4 and above 6, so 'l' wins.
TEST(AtomLabelSide, LightestSideWinsInOrder) {
    struct Case {
        std::string name;
        std::vector<std::pair<double, double>> neighbours;
        char side;
    };
    const Case cases[] = {
        {"no bonds", {}, 'r'},
        {"one bond right", {{1, 0}}, 'l'},
        {"one bond up", {{0, 1}}, 'r'},
        {"right and nearly left: below before above", {{1, 0}, {-1, 0.05}}, 'b'},
        {"right, left and down", {{1, 0}, {-1, 0}, {0, -1}}, 'a'},
        // 2 * 1 / 0.8 = 2.5 must round up to 3, else right (2) would tie left (2).
        {"halves round up", {{1, 0.8}, {-0.5, -1}, {-0.5, 1}}, 'l'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Molecule m;
        Atom* center = m.add_atom("N", 0, 0);
        for (const auto& [x, y] : c.neighbours) {
            m.add_bond(center, m.add_atom("C", x, y), 1);
        }
        EXPECT_EQ(center->label_side(), c.side);
    }
}

}  // namespace
}  // namespace quorvane
