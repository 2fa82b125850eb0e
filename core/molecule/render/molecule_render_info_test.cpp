/*
 * Checks the whole render-info texts that a MoleculeRenderInfoWriter produces, record by record.
 * The tests cover the box and header, atom records in each hydrogen label mode, bond kind letters,
 * attachment stubs, the repeating-group bracket, coordinate rounding and saturation, and the name
 * label that add_molecule_name_label inserts afterwards. Molecules come from molecule_of as atom
 * rows (symbol, x, y, optionally charge and isotope) and bond rows (first atom, second atom,
 * order, optionally stereo). Most cases compare the full expected string. Tests that look at
 * writer.bounds keep their own writer, because the render helper discards its writer.
 */
#include "core/molecule/render/molecule_render_info.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/molecule/errors.h"
#include "core/molecule/model/molecule.h"
#include "testlib/molecule_consistency.h"
#include "testlib/test_drawing.h"

namespace quorvane {
namespace {

using test::add_repeating_group;
using test::message_of;
using test::molecule_of;

// In these tests the V3 header appears only with a repeating group; every other expected text
// starts with the V2 header.
const std::string kV2 = ":QVN_MOL_RNDR_INFO_V2";
const std::string kV3 = ":QVN_MOL_RNDR_INFO_V3";

std::string render(const Molecule& molecule, int hydrogen_label_mode = 0) {
    MoleculeRenderInfoWriter writer;
    writer.hydrogen_label_mode = hydrogen_label_mode;
    return writer.render_info(molecule);
}

// Ethanol drawn as C(0,0) - C(1,0.5) - O(2,0): the box is x -0.7..2.7, y -0.7..1.2.
std::unique_ptr<Molecule> ethanol() {
    return molecule_of({{"C", 0, 0}, {"C", 1, 0.5}, {"O", 2, 0}}, {{0, 1, 1}, {1, 2, 1}});
}

// Worked from the box: width 2.7 + 0.7 = 3.4 gives 340 and height 1.9 gives 190. The first carbon
// sits at ((0 + 0.7) * 100, (1.2 - 0) * 100) = (70,120), since y is counted down from max_y 1.2,
// and the second carbon at (170,70). Atom records follow all bond records, so each case appends
// its atoms after this frame.
const std::string kEthanolFrame =
    ":QVN_MOL_RNDR_INFO_V2:BB100,340,190:BD70,120,170,70,1.:BD170,70,270,120,1.";

// ---------------------------------------------------------------- whole texts

TEST(MoleculeRenderInfo, EmptyMoleculeSaysNoStructure) {
    Molecule empty("empty");
    MoleculeRenderInfoWriter writer;
    // With no atoms the box is fixed around a No-Structure label: its width (12/7 + 1.4) * 100 =
    // 311.4 rounds to 311 and its height 1.8 gives 180.
    EXPECT_EQ(writer.render_info(empty),
              ":QVN_MOL_RNDR_INFO_V2:BB100,311,180:LB70,90,l,No-Structure:ED");
    EXPECT_DOUBLE_EQ(writer.bounds.min_x, -0.7);
    EXPECT_DOUBLE_EQ(writer.bounds.max_x, 12.0 / 7 + 0.7);
    EXPECT_DOUBLE_EQ(writer.bounds.min_y, -0.7);
    EXPECT_DOUBLE_EQ(writer.bounds.max_y, 1.1);
}

TEST(MoleculeRenderInfo, EthanolInEveryHydrogenLabelMode) {
    // Label sides by hand: the methyl carbon's bond points right and a little up,
    // so 'l'; the chain carbon has bonds left-down and right-down, so 'a'; the
    // oxygen's bond points left and a little up, so 'r'.
    struct Case {
        int mode;
        std::string atoms;
    };
    // Mode 0 still writes the oxygen, so a non-carbon atom gets an atom record even without a
    // hydrogen label. Mode 2 adds the methyl carbon, which has one bond, but not the chain carbon,
    // which has two.
    const std::vector<Case> cases = {
        {0, ":AT270,120,O"},
        {1, ":AT270,120,O,H1r"},
        {2, ":AT70,120,C,H3l:AT270,120,O,H1r"},
        {3, ":AT70,120,C,H3l:AT170,70,C,H2a:AT270,120,O,H1r"},
    };
    auto molecule = ethanol();
    for (const Case& c : cases) {
        EXPECT_EQ(render(*molecule, c.mode), kEthanolFrame + c.atoms + ":ED") << "mode " << c.mode;
    }
}

TEST(MoleculeRenderInfo, RepeatingGroupGetsV3HeaderAndBracket) {
    // C0-C1-C2-C3 with an oxygen on C1; the unit is C1, C2 and the oxygen. The cross
    // bonds' midpoints are (0.5,0) and (2.5,0); the oxygen lies 1 off that line, so
    // the bracket is (1 + 0.35) * 2 wide.
    auto molecule = molecule_of({{"C", 0, 0}, {"C", 1, 0}, {"C", 2, 0}, {"C", 3, 0}, {"O", 1, 1}},
                                {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {1, 4, 1}});
    // Atoms 1, 2 and 4 form the unit, bonds 0 (C0-C1) and 2 (C2-C3) are its cross bonds, and 3 is
    // the repeat count that ends the BR record.
    add_repeating_group(*molecule, {1, 2, 4}, {0, 2}, 3);
    // The box x -0.7..3.7 by y -0.7..1.7 gives 440 by 240. The bracket runs from (0.5 + 0.7) * 100
    // = 120 to 320, at height (1.7 - 0) * 100 = 170.
    EXPECT_EQ(render(*molecule),
              ":QVN_MOL_RNDR_INFO_V3:BB100,440,240:BD70,170,170,170,1.:BD170,170,270,170,1."
              ":BD270,170,370,170,1.:BD170,170,170,70,1.:AT170,70,O:BR120,170,320,170,270,b,3:ED");
}

TEST(MoleculeRenderInfo, RepeatingGroupWithoutTwoCrossBondsFailsAndKeepsTheWriter) {
    auto molecule = molecule_of({{"C", 0, 0}, {"C", 1, 0}, {"C", 2, 0}, {"C", 1, 1}},
                                {{1, 0, 1}, {1, 2, 1}, {1, 3, 1}});
    // One unit atom with three cross bonds, which the renderer refuses.
    add_repeating_group(*molecule, {1}, {0, 1, 2}, 2);

    MoleculeRenderInfoWriter writer;
    // Rendering the empty molecule first gives the writer a known box to compare against.
    writer.render_info(Molecule("empty"));
    const Bounds before = writer.bounds;
    EXPECT_EQ(message_of<MoleculeRendererError>([&] { writer.render_info(*molecule); }),
              "Molecule renderer doesn't yet support repeating groups with anything but two "
              "cross bonds.");
    // Only the maxima are checked. The failing molecule would share min_x and min_y of -0.7 with
    // the empty box, but would have max_x 2.7 and max_y 1.7, so a changed box shows up only in the
    // maxima.
    EXPECT_EQ(writer.bounds.max_x, before.max_x);
    EXPECT_EQ(writer.bounds.max_y, before.max_y);
}

// ---------------------------------------------------------------- atom records

TEST(MoleculeRenderInfo, AtomRecordsOfSingleAtoms) {
    // A lone atom at (0,0) sits at (70,70) in a 140 x 140 box.
    struct Case {
        std::string symbol;
        int charge;
        int isotope;
        int mode;
        std::string record;  // empty: no atom record
    };
    // A plain carbon gets no record in modes 0 and 1, while a charge or isotope forces one. The
    // fields come in the order charge, isotope, hydrogen label. Hydrogen in mode 1 gets a record
    // without a hydrogen label, since mode 1 labels only atoms other than hydrogen and carbon.
    const std::vector<Case> cases = {
        {"C", 0, 0, 0, ""},
        {"C", 0, 0, 1, ""},
        {"C", 1, 0, 0, ":AT70,70,C,+1"},
        {"C", -1, 0, 0, ":AT70,70,C,-1"},
        {"C", 0, 13, 0, ":AT70,70,C,I13"},
        {"C", 0, 0, 2, ":AT70,70,C,H4r"},
        {"C", 0, 0, 3, ":AT70,70,C,H4r"},
        {"H", 0, 0, 1, ":AT70,70,H"},
        {"H", 0, 0, 2, ":AT70,70,H,H1r"},
        {"N", 1, 15, 1, ":AT70,70,N,+1,I15,H4r"},
        {"O", -2, 0, 0, ":AT70,70,O,-2"},
    };
    for (const Case& c : cases) {
        // Each case builds its own molecule, with the charge and isotope as the fourth and fifth
        // atom row fields.
        auto molecule = molecule_of({{c.symbol, 0, 0, c.charge, c.isotope}}, {});
        EXPECT_EQ(render(*molecule, c.mode), kV2 + ":BB100,140,140" + c.record + ":ED")
            << c.symbol << " charge " << c.charge << " isotope " << c.isotope << " mode " << c.mode;
    }
}

TEST(MoleculeRenderInfo, ResidueAtomsShowChainNumberAndSelenocysteine) {
    // Cys pseudo-atom at (0,0) bonded to a neighbour at (1,0). Residue atoms have
    // no implicit hydrogens.
    struct Case {
        std::string neighbour;
        int chain_number;
        std::string records;
    };
    // A Cys pseudo-atom bonded to selenium is written as Sec. Its chain number follows the name
    // only when it is non-zero.
    const std::vector<Case> cases = {
        {"Se", 2, ":AT70,70,Sec,2:AT170,70,Se,H1r"},
        {"S", 2, ":AT70,70,Cys,2:AT170,70,S,H1r"},
        {"S", 0, ":AT70,70,Cys:AT170,70,S,H1r"},
    };
    for (const Case& c : cases) {
        auto molecule = molecule_of({{"Cys", 0, 0}, {c.neighbour, 1, 0}}, {{0, 1, 1}});
        molecule->atoms[0]->chain_number = c.chain_number;
        molecule->atoms[1]->chain_number = 5;  // no residue atom: never written
        EXPECT_EQ(render(*molecule, 1),
                  kV2 + ":BB100,240,140:BD70,70,170,70,1." + c.records + ":ED")
            << c.neighbour << " chain " << c.chain_number;
    }
}

TEST(MoleculeRenderInfo, RAtomsAreLabelledByGroupNumberOrAsUnnumbered) {
    auto molecule = molecule_of({{"R#", 0, 0}, {"R#", 1, 0}}, {});
    // Only atom 1 is registered as R-group 2, so atom 0 keeps its R# symbol. Even in mode 3,
    // neither R atom gets a hydrogen label.
    molecule->add_rgroup_atom(2, molecule->atoms[1], false);
    EXPECT_EQ(render(*molecule, 3), kV2 + ":BB100,240,140:AT70,70,R#:AT170,70,R2:ED");
}

TEST(MoleculeRenderInfo, HydrogenCountsAreAskedOnlyWhenShown) {
    // A carbon with five bonds has no valid hydrogen count.
    auto molecule = molecule_of(
        {{"C", 0, 0}, {"Cl", 1, 0}, {"Cl", -1, 0}, {"Cl", 0, 1}, {"Cl", 0, -1}, {"Cl", 1, 1}},
        {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}, {0, 5, 1}});
    // Mode 1 never asks the carbon's count, and each chlorine has only one bond. Mode 3 asks the
    // carbon's count and throws.
    EXPECT_NO_THROW(render(*molecule, 1));
    EXPECT_EQ(message_of<ValenceError>([&] { render(*molecule, 3); }),
              "Valence exceeded on C@1, charged 0, 5 valences used, (-1 free valences).");
}

TEST(MoleculeRenderInfo, HydrogenLabelModeOutsideItsRangeFails) {
    MoleculeRenderInfoWriter writer;
    writer.hydrogen_label_mode = 4;
    EXPECT_EQ(message_of<MoleculeRendererError>([&] { writer.render_info(*ethanol()); }),
              "Hydrogen label mode out of range (4). Must be 0..3.");
}

// ---------------------------------------------------------------- bond records

// The kind letter of the bond from atom 0 to atom 1 (the first bond) of a text.
char first_bond_kind(const std::string& text) {
    const std::size_t bond = text.find(":BD");
    // The search starts one past the record's own colon, so it stops at the start of the next
    // record. A next record always exists because every text ends with :ED. The character before
    // it is the kind, the last field of a bond record.
    const std::size_t end = text.find(':', bond + 1);
    return text[end - 1];
}

TEST(MoleculeRenderInfo, BondKindLetters) {
    // The bond under test runs from (0,0) to (1,0); a and b are further neighbours
    // of its first and second atom.
    struct Case {
        std::string name;
        int order;
        int stereo;
        std::vector<test::AtomRow> neighbours;  // bonded to atoms 0, 1, ... in turn
        int neighbour_order;
        char kind;
    };
    // Order and stereo alone decide single and triple bonds. A double bond takes its side from the
    // weighted y offsets of its neighbours: a positive sum gives l, a negative or zero sum gives
    // r, and the case with a terminal atom 1 gives s.
    const std::vector<Case> cases = {
        {"plain single", 1, 0, {}, 1, '.'},
        {"wedge", 1, 1, {}, 1, 'u'},
        {"hash", 1, -1, {}, 1, 'd'},
        {"triple", 3, 0, {}, 1, '.'},
        {"double to terminal atom", 2, 0, {{"C", -0.5, 0.5}}, 1, 's'},
        {"neighbours above", 2, 0, {{"C", -0.5, 0.5}, {"C", 1.5, 0.5}}, 1, 'l'},
        {"neighbours below", 2, 0, {{"C", -0.5, -0.5}, {"C", 1.5, -0.5}}, 1, 'r'},
        {"balanced sides give r", 2, 0, {{"C", -0.5, 0.5}, {"C", 1.5, -0.5}}, 1, 'r'},
        // -0.5 * 1.2 for the carbon outweighs +0.55 for the oxygen.
        {"single-bonded carbon weighs 1.2", 2, 0, {{"C", -0.5, -0.5}, {"O", 1.5, 0.55}}, 1, 'r'},
        // -0.5 * 1.5 outweighs +0.65, which -0.5 * 1.2 would not.
        {"double-bonded carbon weighs 1.5", 2, 0, {{"C", -0.5, -0.5}, {"O", 1.5, 0.65}}, 2, 'r'},
        {"heteroatoms unweighted", 2, 0, {{"N", -0.5, -0.5}, {"O", 1.5, 0.55}}, 1, 'l'},
    };
    for (const Case& c : cases) {
        std::vector<test::AtomRow> atoms = {{"C", 0, 0}, {"C", 1, 0}};
        std::vector<test::BondRow> bonds = {{0, 1, c.order, c.stereo}};
        for (std::size_t i = 0; i < c.neighbours.size(); ++i) {
            atoms.push_back(c.neighbours[i]);
            // Neighbour i hangs on atom i % 2, so the first goes on atom 0 and the second on atom
            // 1. It takes atom index i + 2, after the bond's own two atoms.
            bonds.push_back({static_cast<int>(i % 2), static_cast<int>(i + 2), c.neighbour_order});
        }
        EXPECT_EQ(first_bond_kind(render(*molecule_of(atoms, bonds))), c.kind) << c.name;
    }
}

TEST(MoleculeRenderInfo, DoubleBondSideFollowsTheBondDirection) {
    // Neighbours above the bond are on its left going 0 -> 1, on its right going 1 -> 0.
    const std::vector<test::AtomRow> atoms = {
        {"C", 0, 0}, {"C", 1, 0}, {"C", -0.5, 0.5}, {"C", 1.5, 0.5}};
    EXPECT_EQ(first_bond_kind(render(*molecule_of(atoms, {{0, 1, 2}, {0, 2, 1}, {1, 3, 1}}))), 'l');
    // Only the direction of the first bond row changes. It stays the first bond record, so the
    // letter flips from l to r.
    EXPECT_EQ(first_bond_kind(render(*molecule_of(atoms, {{1, 0, 2}, {0, 2, 1}, {1, 3, 1}}))), 'r');
}

// ---------------------------------------------------------------- attachment points

TEST(MoleculeRenderInfo, AttachmentStubsPointLeftFromEvenSlotsAndRightFromOdd) {
    // C(0,0) - C(1,0); a stub reaching out of the atoms' box widens it by 0.7.
    struct Case {
        std::vector<std::pair<int, int>> points;  // (attachment point number, atom index)
        std::string text;
    };
    // Points 1 and 3 draw a 0.7 stub to the left and point 2 draws one to the right, each as a
    // bond record of kind aN after the ordinary bonds. Point 1 on atom 0 reaches x -0.7, so the
    // box runs -1.4..1.7 (310 wide) and atom 0 moves to x 140. Point 2 on atom 0 ends at 0.7,
    // inside the atoms' box, so the width stays 240.
    const std::vector<Case> cases = {
        {{{1, 0}}, kV2 + ":BB100,310,140:BD140,70,240,70,1.:BD140,70,70,70,a1:ED"},
        {{{2, 1}}, kV2 + ":BB100,310,140:BD70,70,170,70,1.:BD170,70,240,70,a2:ED"},
        {{{1, 0}, {2, 1}},
         kV2 + ":BB100,380,140:BD140,70,240,70,1.:BD140,70,70,70,a1:BD240,70,310,70,a2:ED"},
        {{{2, 0}}, kV2 + ":BB100,240,140:BD70,70,170,70,1.:BD70,70,140,70,a2:ED"},
        {{{3, 0}}, kV2 + ":BB100,310,140:BD140,70,240,70,1.:BD140,70,70,70,a3:ED"},
    };
    for (const Case& c : cases) {
        auto molecule = molecule_of({{"C", 0, 0}, {"C", 1, 0}}, {{0, 1, 1}});
        for (auto [number, atom] : c.points) {
            molecule->set_attachment_point(number, molecule->atoms[atom]);
        }
        EXPECT_EQ(render(*molecule), c.text) << c.text;
    }
}

// ---------------------------------------------------------------- coordinates

TEST(MoleculeRenderInfo, HalvesRoundAwayFromZeroAndFarPointsSaturate) {
    // The box below is 1 by 1 with its top at y 0, so each render coordinate is 100 * x and -100 *
    // y. Thus 12.5 becomes 13, -12.5 becomes -13, and 37.5 and 62.5 become 38 and 63. The far
    // atom's 1e14 is pinned at the int maximum.
    auto molecule = molecule_of({{"N", 0.125, -0.125},
                                 {"N", -0.125, 0.125},
                                 {"N", 0.375, -0.625},
                                 {"N", -0.375, 0.625},
                                 {"N", 1e12, -1e12}},
                                {});
    MoleculeRenderInfoWriter writer;
    const Bounds box{0, 1, -1, 0};
    EXPECT_EQ(writer.render_info_in_bounds(*molecule, box),
              kV2 +
                  ":BB100,100,100:AT13,13,N:AT-13,-13,N:AT38,63,N:AT-38,-63,N"
                  ":AT2147483647,2147483647,N:ED");
    // render_info_in_bounds keeps the caller's box as the writer's bounds instead of fitting one.
    EXPECT_EQ(writer.bounds.min_x, 0);
    EXPECT_EQ(writer.bounds.max_y, 0);
}

TEST(MoleculeRenderInfo, EmptyBoxDoesNotOverflow) {
    MoleculeRenderInfoWriter writer;
    // A default Bounds gives box sizes and coordinates pinned at the int minimum.
    EXPECT_EQ(writer.render_info_in_bounds(*molecule_of({{"O", 0, 0}}, {}), Bounds{}),
              kV2 + ":BB100,-2147483648,-2147483648:AT-2147483648,-2147483648,O:ED");
}

// ---------------------------------------------------------------- name label

TEST(MoleculeNameLabel, IsInsertedBeforeTheEndRecordAndEscaped) {
    // Ethanol's box is 1.9 high: the label sits at (1.9 - 0.4667) * 100 = 143.
    struct Case {
        std::string name;
        std::string label;
    };
    // The label's x of 47 is the same 0.4667 offset, measured from the left edge. The second case
    // escapes every separator, and an empty name adds nothing.
    const std::vector<Case> cases = {
        {"Ethanol", ":LB47,143,l,Ethanol"},
        {"a,b:c%d", ":LB47,143,l,a%2Cb%3Ac%25d"},
        {"", ""},
    };
    for (const Case& c : cases) {
        MoleculeRenderInfoWriter writer;
        std::string text = writer.render_info(*ethanol());
        add_molecule_name_label(writer, c.name, text);
        EXPECT_EQ(text, kEthanolFrame + ":AT270,120,O" + c.label + ":ED") << c.name;
    }
}

TEST(MoleculeNameLabel, UsesTheBoxOfTheLastText) {
    MoleculeRenderInfoWriter writer;
    std::string text = writer.render_info(Molecule("empty"));
    // The empty molecule's box is 1.8 high, so this label lands at (1.8 - 0.4667) * 100 = 133,
    // after the No-Structure label.
    add_molecule_name_label(writer, "x", text);
    EXPECT_EQ(text, kV2 + ":BB100,311,180:LB70,90,l,No-Structure:LB47,133,l,x:ED");
}

TEST(MoleculeNameLabel, RefusesTextsThatAreNoRenderInfo) {
    MoleculeRenderInfoWriter writer;
    // None of these counts as render info: an empty text, a bare header, or a header with a box
    // but no :ED end record. A refused text is left as it was.
    for (std::string text : {std::string(""), kV2, kV2 + ":BB100,140,140"}) {
        const std::string before = text;
        EXPECT_EQ(message_of<MoleculeRendererError>(
                      [&] { add_molecule_name_label(writer, "name", text); }),
                  "add_molecule_name_label: Invalid molecule render info.")
            << before;
        EXPECT_EQ(text, before);
    }
    // A header followed by the end record is the shortest accepted text.
    std::string shortest = kV2 + ":ED";
    EXPECT_NO_THROW(add_molecule_name_label(writer, "n", shortest));
    std::string unchanged = "x";
    // An empty name returns before the text is checked, so even "x" passes.
    EXPECT_NO_THROW(add_molecule_name_label(writer, "", unchanged));
    EXPECT_EQ(unchanged, "x");
}

TEST(EscapeRenderInfoText, AppendsWithSeparatorsEscaped) {
    std::string out = "x";
    // Only '%', ',' and ':' change. The ';', the space, the UTF-8 bytes and the newline pass
    // through, and the result is appended after the existing x.
    escape_render_info_text("50%,a:b; \xC3\xA9\n", out);
    EXPECT_EQ(out, "x50%25%2Ca%3Ab; \xC3\xA9\n");
}

}  // namespace
}  // namespace quorvane
