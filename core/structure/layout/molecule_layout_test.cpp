// Layout geometry worked out by hand on pseudo-atom rows (residues 1.0 apart, chains 5.0
// apart before layout): wrapped rows, folded cyclic chains, turned cysteines, stacked chains;
// and explicit hydrogens by mask.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/molecule/elements/element_numbers.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/errors.h"
#include "core/structure/layout/clash_grid.h"
#include "testlib/builder_checks.h"
#include "testlib/expect_error.h"
#include "testlib/molecule_consistency.h"
#include "testlib/protein_text.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

using test::atoms_text;

class LayoutTest : public testing::Test {
  protected:
    LayoutTest() {
        registry_.register_terminal_modification("Ac", ChainTerminal::kN, test::acetyl_terminal(),
                                                 "");
    }

    MoleculeBuilder& builder(const std::string& text, ExpansionMode mode) {
        proteins_.push_back(std::make_unique<Protein>());
        test::read_protein_text(*proteins_.back(), text, registry_);
        builders_.push_back(std::make_unique<MoleculeBuilder>(*proteins_.back(), mode));
        return *builders_.back();
    }

    // Lays the protein out and returns the atoms as text.
    std::string laid_out(const std::string& text, ExpansionMode mode = ExpansionMode::kMinimal,
                         int per_line = MoleculeBuilder::kNoLimit,
                         int max_x = MoleculeBuilder::kNoLimit) {
        MoleculeBuilder& made = builder(text, mode);
        made.layout(per_line, max_x);
        EXPECT_TRUE(made.laid_out());
        test::expect_consistent(made.molecule());
        test::expect_valid_layouts(made);
        return atoms_text(made.molecule());
    }

    ModificationTranslator registry_;
    std::vector<std::unique_ptr<Protein>> proteins_;
    std::vector<std::unique_ptr<MoleculeBuilder>> builders_;
};

TEST_F(LayoutTest, DefaultsWrapNothing) {
    EXPECT_EQ(laid_out("A:GAV"), "Gly 0,0 | Ala 1,0 | Val 2,0 | H -1,0 | O 3,0");
    MoleculeBuilder& made = builder("A:GAV", ExpansionMode::kMinimal);
    made.layout();
    EXPECT_ERROR(made.layout(), MoleculeBuilderError, "Molecule already layed out.");
    MoleculeBuilder& bad = builder("A:GAV", ExpansionMode::kMinimal);
    EXPECT_ERROR(bad.layout(0), MoleculeBuilderError, "'residues-per-line' must be >= 1.");
    // Without chains there is nothing to lay out.
    Protein empty;
    MoleculeBuilder nothing(empty, ExpansionMode::kAll);
    nothing.layout();
    EXPECT_FALSE(nothing.laid_out());
}

TEST_F(LayoutTest, RowsOfTenLeftAlignedBelowEachOther) {
    // A row of pseudo-atoms has no height of its own; it is given 0.25 above and below, as a
    // flat chain is, so rows lie 0.25 + 0.7 + 0.25 apart.
    MoleculeBuilder& made = builder("A:" + std::string(25, 'G'), ExpansionMode::kMinimal);
    made.layout(10, MoleculeBuilder::kNoLimit);
    const Molecule& molecule = made.molecule();
    for (int k = 0; k < 25; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(molecule.atoms[k]->x, k % 10, 1e-9);
        EXPECT_NEAR(molecule.atoms[k]->y, -1.2 * (k / 10), 1e-9);
    }
    // The C-terminal group follows the last row.
    EXPECT_EQ(atoms_text(molecule).substr(atoms_text(molecule).rfind(" | H")),
              " | H -1,0 | O 5,-2.4");
    const Bounds& bounds = made.chain_layouts()[0]->bounds;
    EXPECT_DOUBLE_EQ(bounds.min_x, -1);
    EXPECT_DOUBLE_EQ(bounds.max_x, 9);
    EXPECT_DOUBLE_EQ(bounds.min_y, -2.65);
    EXPECT_DOUBLE_EQ(bounds.max_y, 0.25);
}

TEST_F(LayoutTest, MaximumWidthCutsRowsAndMovesTheCTerminalApart) {
    // Width 5.5: residues at 0..5 on the first row, 6..11 moved left below it; the C-terminal
    // oxygen would reach 6.0, so it moves on its own, 0.7 below the last row's box. The group's
    // box starts at the carbonyl it hangs on, so the oxygen lands 1.0 right of the left edge.
    const std::string text = laid_out("A:" + std::string(12, 'G'), ExpansionMode::kMinimal,
                                      MoleculeBuilder::kNoLimit, 550);
    EXPECT_EQ(text,
              "Gly 0,0 | Gly 1,0 | Gly 2,0 | Gly 3,0 | Gly 4,0 | Gly 5,0 | Gly 0,-1.2 | "
              "Gly 1,-1.2 | Gly 2,-1.2 | Gly 3,-1.2 | Gly 4,-1.2 | Gly 5,-1.2 | H -1,0 | "
              "O 1,-2.15");
    // When it fits, it moves with the row.
    EXPECT_NE(laid_out("A:" + std::string(11, 'G'), ExpansionMode::kMinimal,
                       MoleculeBuilder::kNoLimit, 550)
                  .find("Gly 4,-1.2 | H -1,0 | O 5,-1.2"),
              std::string::npos);
}

// Condensed residues are drawn as circles about as wide as the distance between neighbours,
// so no two residues of different rows may come closer than neighbours in a row (1.0).
TEST_F(LayoutTest, WrappedRowsOfCondensedResiduesKeepTheirCirclesApart) {
    const struct {
        std::string protein;
        int per_line;
        int max_x;
    } cases[] = {
        {"A:" + std::string(25, 'G'), 10, MoleculeBuilder::kNoLimit},
        {"A:" + std::string(12, 'G'), MoleculeBuilder::kNoLimit, 550},
        // Insulin, its bridges pointing sulfurs between the rows.
        {"A:GIVEQCCTSICSLYQLENYCN B:FVNQHLCGSHLVEALYLVCGERGFFYTPKT | SS A6-A11 | "
         "SS A7-B7 | SS A20-B19",
         10, MoleculeBuilder::kNoLimit},
        {"A:GIVEQCCTSICSLYQLENYCN B:FVNQHLCGSHLVEALYLVCGERGFFYTPKT | SS A6-A11 | "
         "SS A7-B7 | SS A20-B19",
         7, MoleculeBuilder::kNoLimit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.protein + " per line " + std::to_string(c.per_line));
        MoleculeBuilder& made = builder(c.protein, ExpansionMode::kMinimal);
        made.layout(c.per_line, c.max_x);
        std::vector<const Atom*> residues;
        for (const Atom* atom : made.molecule().atoms) {
            if (atom->symbol().size() == 3) {  // a residue's pseudo-atom
                residues.push_back(atom);
            }
        }
        ASSERT_GE(residues.size(), 12u);
        for (std::size_t i = 0; i < residues.size(); ++i) {
            for (std::size_t j = i + 1; j < residues.size(); ++j) {
                const double distance =
                    std::hypot(residues[i]->x - residues[j]->x, residues[i]->y - residues[j]->y);
                EXPECT_GE(distance, 1.0 - 1e-9) << residues[i]->symbol() << " " << i << " and "
                                                << residues[j]->symbol() << " " << j;
            }
        }
    }
}

TEST_F(LayoutTest, CyclicChainsFoldIntoTwoRowsWithCorners) {
    struct Case {
        std::string protein;
        std::string atoms;
        std::string corners;
    } cases[] = {
        {"A:G | cyclo A", "Gly 0,0", "-"},
        {"A:GA | cyclo A", "Gly 0,0 | Ala 0,-1.2", "--"},
        {"A:GAV | cyclo A", "Gly 0,0 | Ala 1.2,-0.6 | Val 0,-1.2", "-r-"},
        {"A:GAVLIF | cyclo A",
         "Gly 0,0 | Ala 1,0 | Val 2,0 | Leu 3.2,-0.6 | Ile 1,-1.2 | Phe -1.2,-0.6", "---r-l"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protein);
        EXPECT_EQ(laid_out(c.protein), c.atoms);
        std::string corners;
        for (const ResidueLayout& layout : builders_.back()->chain_layouts()[0]->residue_layouts) {
            corners += layout.corner_mark == 0 ? '-' : layout.corner_mark;
        }
        EXPECT_EQ(corners, c.corners);
    }
}

TEST_F(LayoutTest, ChainsStackWithRoomBetweenTheirBoxes) {
    // Flat chains get 0.25 above and below; chain B moves up to 0.7 below chain A's box.
    EXPECT_EQ(laid_out("A:GA B:GA"),
              "Gly 0,0 | Ala 1,0 | Gly 0,-1.2 | Ala 1,-1.2 | H -1,0 | O 2,0 | H -1,-1.2 | "
              "O 2,-1.2");
    const Bounds& b = builders_.back()->chain_layouts()[1]->bounds;
    EXPECT_DOUBLE_EQ(b.max_y, -0.95);
    EXPECT_DOUBLE_EQ(b.min_y, -1.45);
}

TEST_F(LayoutTest, CondensedCysteineBridgedToALaterChainPointsDown) {
    EXPECT_EQ(laid_out("A:GC B:CG | SS A2-B1"),
              "Gly 0,0 | Cys 1,0 | S 1,-0.8 | Cys 0,-2.3 | S 0,-1.5 | Gly 1,-2.3 | H -1,0 | "
              "O 2,0 | H -1,-2.3 | O 2,-2.3");
    EXPECT_TRUE(builders_.back()->chain_layouts()[0]->residue_layouts[1].flipped);
    // Within one chain, and for drawn cysteines, nothing turns.
    EXPECT_EQ(laid_out("A:CAC | SS A1-A3"),
              "Cys 0,0 | S 0,0.8 | Ala 1,0 | Cys 2,0 | S 2,0.8 | H -1,0 | O 3,0");
    MoleculeBuilder& all = builder("A:CG B:CG | SS A1-B1", ExpansionMode::kAll);
    all.layout();
    EXPECT_FALSE(all.chain_layouts()[0]->residue_layouts[0].flipped);
}

// Hen egg-white lysozyme drawn with every atom: its four bridges join cysteines 6 and 127, 30
// and 115, 64 and 80, 76 and 94, each a bond across much of the drawing. The clearing turns
// the cysteines so that the bridges run beside the backbone and the side chains out of their
// way; the drawing stays at least as readable as it was when every move of a bridge's end was
// tried for every atom along the bridge: no more atoms on bonds (within the clearance of their
// labels or residue circles) and no more bonds crossing.
TEST_F(LayoutTest, LongRangeBridgesRunClearOfTheAtoms) {
    const std::string lysozyme =
        "KVFGRCELAAAMKRHGLDNYRGYSLGNWVCAAKFESNFNTQATNRNTDGSTDYGILQINSRWWCNDGRTPGSRNLCNIPCSALLSSDI"
        "TASVNCAKKIVSDGNGMNAWVAWRNRCKGTDVQAWIRGCRL";
    MoleculeBuilder& made =
        builder("A:" + lysozyme + " | SS A6-A127 | SS A30-A115 | SS A64-A80 | SS A76-A94",
                ExpansionMode::kAll);
    made.layout();
    test::expect_consistent(made.molecule());
    const Molecule& molecule = made.molecule();
    const auto distance = [](const Atom& atom, const Bond& bond) {
        const double dx = bond.atom2->x - bond.atom1->x;
        const double dy = bond.atom2->y - bond.atom1->y;
        const double t = std::clamp(
            ((atom.x - bond.atom1->x) * dx + (atom.y - bond.atom1->y) * dy) / (dx * dx + dy * dy),
            0.0, 1.0);
        return std::hypot(atom.x - bond.atom1->x - t * dx, atom.y - bond.atom1->y - t * dy);
    };
    const auto side = [](const Atom& a, const Atom& b, const Atom& c) {
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    };
    int on_bonds = 0;
    int crossings = 0;
    for (const Bond* bond : molecule.bonds) {
        for (const Atom* atom : molecule.atoms) {
            if (bond->atom1 != atom && bond->atom2 != atom &&
                distance(*atom, *bond) <
                    (atom->symbol().size() == 3 ? kResidueCircleClearance : kClashDistance)) {
                ++on_bonds;
            }
        }
        for (const Bond* other : molecule.bonds) {
            const Atom& a = *bond->atom1;
            const Atom& b = *bond->atom2;
            const Atom& c = *other->atom1;
            const Atom& d = *other->atom2;
            if (bond->index < other->index && &a != &c && &a != &d && &b != &c && &b != &d &&
                side(c, d, a) * side(c, d, b) < 0 && side(a, b, c) * side(a, b, d) < 0) {
                ++crossings;
            }
        }
    }
    EXPECT_LE(on_bonds, 10);
    EXPECT_LE(crossings, 7);
}

TEST_F(LayoutTest, ExplicitHydrogensByMask) {
    auto added = [this](const std::string& text, ExpansionMode mode, const std::string& mask) {
        MoleculeBuilder& made = builder(text, mode);
        made.build();
        const std::size_t before = made.molecule().atoms.size();
        const std::string failure = test::failure_of([&] { made.add_explicit_hydrogens(mask); });
        test::expect_consistent(made.molecule());
        return failure + " " + std::to_string(made.molecule().atoms.size() - before);
    };
    const std::string error = "class quorvane::MoleculeBuilderError: ";
    struct Case {
        std::string protein;
        ExpansionMode mode;
        std::string mask;
        std::string result;
    } cases[] = {
        // Alanine in the chain: NH, CH and CH3; the C-terminal hydroxyl: OH.
        {"A:GAG", ExpansionMode::kAll, "-iXi+", "(no exception) 6"},
        {"A:GAG", ExpansionMode::kAll, "-ii", "(no exception) 0"},
        {"A:{Ac}GAG", ExpansionMode::kMinimal, "+iii-", "(no exception) 3"},
        {"A:GAG B:GG", ExpansionMode::kAll, "-iii-.-XX+", "(no exception) 7"},
        {"A:GAG", ExpansionMode::kAll, "-iii-trailing text", "(no exception) 0"},
        // A terminal that a cycle took has no group to add to.
        {"A:CAG | TE A1-A3C", ExpansionMode::kAll, "-iii+", "(no exception) 0"},
        {"A:GAG | cyclo A", ExpansionMode::kAll, "+XX-",
         error + "Cannot add explicit hydrogens to a terminal structure that does not exist - "
                 "chain is cyclic (chain A). 0"},
        {"A:GAG", ExpansionMode::kMinimal, "-X-",
         error + "You cannot add explicit hydrogens to condensed residues for query purposes "
                 "(residue A1). 0"},
        {"A:GAG", ExpansionMode::kAll, "Xiii-",
         error + "Terminal specifier in explicit hydrogen mask must be a '-' or a '+', not 'X'. 0"},
        {"A:GAG", ExpansionMode::kAll, "-iiiX",
         error + "Terminal specifier in explicit hydrogen mask must be a '-' or a '+', not 'X'. 0"},
        {"A:GAG", ExpansionMode::kAll, "-ii+",
         error + "Chain has more residues than listed in explicit hydrogen mask (chain A). 0"},
        {"A:GAG", ExpansionMode::kAll, "-iZi-",
         error + "Invalid character in explicit hydrogen mask ('Z'). 0"},
        {"A:GAG B:G", ExpansionMode::kAll, "-iii-,-i-",
         error + "Explicit hydrogen mask should use periods to separate chains, not (','). 0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(added(c.protein, c.mode, c.mask), c.result) << c.protein << " " << c.mask;
    }
}

}  // namespace
}  // namespace quorvane
