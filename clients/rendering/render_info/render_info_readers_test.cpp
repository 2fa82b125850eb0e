// What the readers hand to a drawing, record by record, without drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clients/rendering/render_info/molecule_render_info_reader.h"
#include "clients/rendering/render_info/render_info_errors.h"
#include "clients/rendering/render_info/render_info_scanner.h"
#include "clients/rendering/render_info/residue_codes.h"
#include "clients/rendering/render_info/sequence_render_info_reader.h"

namespace quorvane::rendering {
namespace {

// Keeps every record the molecule reader hands over, in order; symbols holds an owned copy of each
// symbol, since AtomRecord holds it only as a view.
struct MoleculeRecords : MoleculeRecordSink {
    std::vector<BondRecord> bonds;
    std::vector<AtomRecord> atoms;
    std::vector<std::string> symbols;
    std::vector<BracketRecord> brackets;
    std::vector<LabelRecord> labels;
    // Only group begins are logged, so a failed group shows up as a begin with nothing after it.
    std::vector<std::string> groups;
    void begin_group(Group group) override {
        groups.push_back(group == kBrackets ? "brackets" : "labels");
    }
    // The highlighted flag is ignored; highlighted and plain bonds and atoms land in the same
    // lists.
    void bond(const BondRecord& bond, bool) override { bonds.push_back(bond); }
    void atom(const AtomRecord& atom, bool) override {
        atoms.push_back(atom);
        symbols.emplace_back(atom.symbol);
    }
    void bracket(const BracketRecord& bracket) override { brackets.push_back(bracket); }
    void label(const LabelRecord& label) override { labels.push_back(label); }
};

// Wraps `records` in a V3 header, a ":BB100,400,300" box and ":ED"; read_records reads the box
// itself because read_box was never called on this reader.
MoleculeRecords molecule_records(const std::string& records) {
    MoleculeRecords sink;
    MoleculeRenderInfoReader(":QVN_MOL_RNDR_INFO_V3:BB100,400,300" + records + ":ED")
        .read_records(sink);
    return sink;
}

// Each label is read as the only atom at (1, 2). The expected items show the drawn form: "+1"
// becomes "+" with no digit, "-2" becomes "2-" with the count before the sign, and "H1" and "H"
// both give empty hydrogen text.
TEST(MoleculeRenderInfoReader, ChargesIsotopesAndHydrogensAreReadyToDraw) {
    struct Case {
        std::string label;
        AtomItem::Kind kind;
        std::string text;
        char alignment;
    };
    const std::vector<Case> cases = {
        {"N,+1", AtomItem::kCharge, "+", 0},         {"O,-2", AtomItem::kCharge, "2-", 0},
        {"N,+", AtomItem::kCharge, "+", 0},          {"N,+3x", AtomItem::kCharge, "3+", 0},
        {"C,I13", AtomItem::kIsotope, "13", 0},      {"O,H2r", AtomItem::kHydrogens, "2", 'r'},
        {"O,Ha", AtomItem::kHydrogens, "", 'a'},     {"O,H1l", AtomItem::kHydrogens, "", 'l'},
        {"N,H12b", AtomItem::kHydrogens, "12", 'b'},
    };
    for (const Case& c : cases) {
        // A fresh frame per case, so a failure of one label cannot spill into the next case.
        const MoleculeRecords records = molecule_records(":AT1,2," + c.label);
        ASSERT_EQ(records.atoms.size(), 1u);
        ASSERT_EQ(records.atoms[0].items.size(), 1u) << c.label;
        const AtomItem& item = records.atoms[0].items[0];
        EXPECT_EQ(item.kind, c.kind) << c.label;
        EXPECT_EQ(item.text, c.text) << c.label;
        EXPECT_EQ(item.alignment, c.alignment) << c.label;
    }
    // Items end at commas and blanks; the several items of one atom keep their order.
    const MoleculeRecords several = molecule_records(":AT1,2,N,+1 I15,H3a");
    ASSERT_EQ(several.atoms[0].items.size(), 3u);
    EXPECT_EQ(several.atoms[0].items[1].text, "15");
    EXPECT_EQ(several.atoms[0].items[2].alignment, 'a');
}

// The five atoms cover a residue with a colour number, a lower-case code, colour number 0, a
// three-letter symbol that is no residue code, and a two-letter symbol with an extra.
TEST(MoleculeRenderInfoReader, ResidueAtomsCarryTheirResidueAndColour) {
    const MoleculeRecords records =
        molecule_records(":AT1,2,Gly,2:AT1,2,ala:AT1,2,Gly,0:AT1,2,Abc:AT1,2,Cl,3");
    ASSERT_EQ(records.atoms.size(), 5u);
    // "Gly,2" gives the Gly residue and colour index 1, the number less one.
    EXPECT_EQ(records.atoms[0].residue, residue_of_code("Gly"));
    EXPECT_EQ(one_letter_code(records.atoms[0].residue), 'G');
    EXPECT_EQ(records.atoms[0].colour_index, 1);
    // "ala" is still Ala, because residue codes are matched ignoring case.
    EXPECT_EQ(one_letter_code(records.atoms[1].residue), 'A');
    EXPECT_EQ(records.atoms[2].colour_index, 0);
    // "Abc" has three letters but matches no code, so it is no residue.
    EXPECT_EQ(records.atoms[3].residue, kNoResidue);
    EXPECT_EQ(records.atoms[4].residue, kNoResidue);
    EXPECT_EQ(records.symbols[4], "Cl");
    // A three-character symbol's extras are its colour number, nothing else.
    EXPECT_THROW(molecule_records(":AT1,2,Gly,H2r"), EMoleculeRenderer);
}

TEST(MoleculeRenderInfoReader, BracketAndLabelTextsAreUnescaped) {
    // The bond's last field "2l" carries both order and style; the bracket and label texts use all
    // three escapes, including an escaped escape.
    const MoleculeRecords records = molecule_records(
        ":BD1,2,3,4,2l:BR10,20,30,40,50,a,n%2Cm%3A%253A%25:LB5,6,r,100%25 pure%3A yes%2C");
    EXPECT_EQ(records.bonds[0].order, '2');
    EXPECT_EQ(records.bonds[0].style, 'l');
    ASSERT_EQ(records.brackets.size(), 1u);
    EXPECT_EQ(records.brackets[0].length, 50);
    EXPECT_EQ(records.brackets[0].alignment, 'a');
    // "%3A" first, then "%2C", then "%25": "%253A" becomes "%3A", not ":".
    EXPECT_EQ(records.brackets[0].label, "n,m:%3A%");
    EXPECT_EQ(records.labels[0].label, "100% pure: yes,");
    EXPECT_EQ(records.labels[0].alignment, 'r');
    // Both groups are opened, brackets before labels, because the text holds records of each.
    EXPECT_EQ(records.groups, (std::vector<std::string>{"brackets", "labels"}));
}

// Both header versions are accepted, and the molecule box and coordinates may be negative;
// read_records continues after a box already read by read_box on the same reader.
TEST(MoleculeRenderInfoReader, HeadersOfBothVersionsAndNegativeCoordinates) {
    for (const char* header : {":QVN_MOL_RNDR_INFO_V2", ":QVN_MOL_RNDR_INFO_V3"}) {
        const std::string text = std::string(header) + ":BB1000,-5,7:BD-1,-2,-3,-4,1.:ED";
        MoleculeRenderInfoReader reader(text);
        const MoleculeBox box = reader.read_box();
        EXPECT_EQ(box.coord_scaling, 1000);
        EXPECT_EQ(box.x_max, -5);
        EXPECT_EQ(box.y_max, 7);
        MoleculeRecords sink;
        reader.read_records(sink);
        ASSERT_EQ(sink.bonds.size(), 1u);
        EXPECT_EQ(sink.bonds[0].y2, -4);
    }
}

// Keeps every chain and crosslink the sequence reader hands over, in order.
struct SequenceRecords : SequenceRecordSink {
    std::vector<ChainRecord> chains;
    std::vector<CrosslinkRecord> crosslinks;
    void chain(const ChainRecord& chain) override { chains.push_back(chain); }
    void crosslink(const CrosslinkRecord& crosslink) override { crosslinks.push_back(crosslink); }
};

TEST(SequenceRenderInfoReader, MarksBelongToTheLetterAfterThem) {
    SequenceRecords sink;
    // ":CH1,10,A2C3D1E" yields letters ACDE with marks 0,2,3,1: each digit marks the letter after
    // it, and A has none. ":XL" starts with its flags "11,", then the ignored 1,5, the start (1,5)
    // and five more points, six in all; ":SS" gives its start and three more, four in all.
    SequenceRenderInfoReader(
        ":QVN_SEQ_RNDR_INFO_V1:BB10,5,20,1,9:CH0,00,MK:CH1,10,A2C3D1E:XL11,1,5,1,5,-1,5,-1,-2,"
        "51,-2,51,5,49,5:SS1,6,5,0,5,-2,55,-2,55,0:ED")
        .read_records(sink);
    ASSERT_EQ(sink.chains.size(), 2u);
    EXPECT_EQ(sink.chains[0].number, 0);
    EXPECT_EQ(sink.chains[1].letters, "ACDE");
    EXPECT_EQ(sink.chains[1].marks, (std::vector<std::uint8_t>{0, 2, 3, 1}));
    EXPECT_TRUE(sink.chains[1].n_terminal_modified);
    EXPECT_FALSE(sink.chains[1].c_terminal_modified);
    ASSERT_EQ(sink.crosslinks.size(), 2u);
    EXPECT_FALSE(sink.crosslinks[0].disulfide);
    ASSERT_EQ(sink.crosslinks[0].points.size(), 6u);
    EXPECT_EQ(sink.crosslinks[0].points[0].x, 1);
    EXPECT_EQ(sink.crosslinks[0].points[5].x, 49);
    EXPECT_TRUE(sink.crosslinks[1].disulfide);
    EXPECT_EQ(sink.crosslinks[1].points.size(), 4u);
}

TEST(SequenceRenderInfoReader, RowsAreBoundedByTheResiduesTheyHold) {
    // 41 residues on 20 a line fill 3 rows; a 4th is refused, fewer are allowed.
    const auto rows = [](int count) {
        // With 20 letters a line and 41 residues, the rows needed are (41 + 20 - 1) / 20 = 3.
        return ":QVN_SEQ_RNDR_INFO_V1:BB10,5,20," + std::to_string(count) + ",41:CH1,00," +
               std::string(41, 'A') + ":ED";
    };
    EXPECT_EQ(SequenceRenderInfoReader(rows(3)).read_box().num_rows, 3);
    EXPECT_EQ(SequenceRenderInfoReader(rows(0)).read_box().num_rows, 0);
    EXPECT_THROW(SequenceRenderInfoReader(rows(4)).read_box(), EProteinRenderer);
    EXPECT_THROW(SequenceRenderInfoReader(rows(-1)).read_box(), EProteinRenderer);
    // The largest text accepted carries its million residues; the same header alone promises
    // more than it holds.
    const std::string header = ":QVN_SEQ_RNDR_INFO_V1:BB10,5,1,1000000,1000000";
    EXPECT_EQ(SequenceRenderInfoReader(header + ":CH1,00," + std::string(1000000, 'A') + ":ED")
                  .read_box()
                  .num_rows,
              1000000);
    // With only ":ED" after the header, no characters hold residues, so a count of a million is
    // more than the text holds.
    EXPECT_THROW(SequenceRenderInfoReader(header + ":ED").read_box(), EProteinRenderer);
}

}  // namespace
}  // namespace quorvane::rendering
