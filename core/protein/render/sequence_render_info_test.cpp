// Sequence render-info text: whole texts for small proteins and crosslink paths computed by
// hand on the grid (columns 10 wide, rows 15 high).

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/render/sequence_render_info.h"
#include "testlib/expect_error.h"
#include "testlib/protein_text.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

// Reads text as a protein through the given translator, or the default one when registry is null.
// It then renders the protein at per_line residues per row.
std::string render(const std::string& text, int per_line = 20,
                   const ModificationTranslator* registry = nullptr) {
    Protein protein;
    test::read_protein_text(protein, text, registry ? *registry : default_translator());
    SequenceRenderInfoWriter writer;
    writer.residues_per_line = per_line;
    return protein_render_info(writer, protein);
}

// Writes one crosslink path on its own, so each case checks coordinates without a protein. The
// text starts with the 1-based places from + 1 and to + 1, followed by x,y points.
std::string path(int k, int from, int to, bool from_terminal, int d, bool to_terminal, int t,
                 int per_line) {
    std::ostringstream out;
    write_crosslink_path(k, from, to, from_terminal, d, to_terminal, t, per_line, out);
    return out.str();
}

TEST(SequenceRenderInfoTest, PlainChain) {
    // In these headers the fields after 10,5 are residues per line, row count and grid places: 6
    // residues at 3 per line need 2 rows.
    EXPECT_EQ(render("A:ACDE"), ":QVN_SEQ_RNDR_INFO_V1:BB10,5,20,1,4:CH1,00,ACDE:ED");
    EXPECT_EQ(render("A:ACDE B:FG", 3),
              ":QVN_SEQ_RNDR_INFO_V1:BB10,5,3,2,6:CH1,00,ACDE:CH2,00,FG:ED");
}

TEST(SequenceRenderInfoTest, MarksModifiedDFormAndTerminallyModified) {
    ModificationTranslator registry;
    registry.register_terminal_modification("Ac", 0, test::acetyl_terminal(), "");
    registry.register_modification("AcK", "", "", 'K', test::acetyl_lysine(), "", "");
    // A digit before a residue marks it: 1 for modified, 2 for D form, 3 for both. So d[AcK] gives
    // 3K, [AcK] gives 1K and dA gives 2A. The {Ac} N-terminal modification turns the chain flags
    // from 00 to 10.
    EXPECT_EQ(render("A:{Ac}Gd[AcK][AcK]dA", 20, &registry),
              ":QVN_SEQ_RNDR_INFO_V1:BB10,5,20,1,4:CH1,10,G3K1K2A:ED");
}

TEST(SequenceRenderInfoTest, UnexpressedPartsTakeGridPlaces) {
    Protein protein;
    test::read_protein_text(protein, "A:CAC | SS A1-A3");
    protein.chains()[0]->leading_sequence = "MK";
    protein.chains()[0]->trailing_sequence = "W";
    // MK and W take CH0 records and grid places, so A1 and A3 sit at places 3 and 5 with x =
    // 2*10+5 = 25 and 4*10+5 = 45.
    EXPECT_EQ(protein_render_info(SequenceRenderInfoWriter{}, protein),
              ":QVN_SEQ_RNDR_INFO_V1:BB10,5,20,1,6:CH0,00,MK:CH1,00,CAC:CH0,00,W"
              ":SS3,5,25,0,25,-2,45,-2,45,0:ED");
}

TEST(SequenceRenderInfoTest, CrosslinksInListOrderNumberedOnward) {
    // The bridge rises from y 0 to -2 above the row at x 5 and 35, crosses, and comes back down.
    EXPECT_EQ(render("A:CAACAAAAAA | SS A1-A4"),
              ":QVN_SEQ_RNDR_INFO_V1:BB10,5,20,1,10:CH1,00,CAACAAAAAA"
              ":SS1,4,5,0,5,-2,35,-2,35,0:ED");
    // The ring leaves place 1 from its left side (1,5 to -1,5) and enters place 10 from its right
    // side (101,5 to 99,5); that column spans x 90 to 100.
    EXPECT_EQ(render("A:AAAAAAAAAA | cyclo A"),
              ":QVN_SEQ_RNDR_INFO_V1:BB10,5,20,1,10:CH1,00,AAAAAAAAAA"
              ":XL11,1,10,1,5,-1,5,-1,-2,101,-2,101,5,99,5:ED");
    // Bridge k = 0, then the lactam bond k = 1 from the N-terminal, then the ring k = 2.
    EXPECT_EQ(render("A:CCADA B:GG | SS A1-A2 | XL A1N-A4 | cyclo B"),
              ":QVN_SEQ_RNDR_INFO_V1:BB10,5,20,1,7:CH1,00,CCADA:CH2,00,GG"
              ":SS1,2,5,0,5,-2,15,-2,15,0"
              ":XL10,1,4,1,5,-1,5,-1,-1,35,-1,35,0"
              ":XL11,6,7,51,5,49,5,49,-2,71,-2,71,5,69,5:ED");
}

TEST(SequenceRenderInfoTest, PathsAboveTheRowThroughTheGapAndDownTheChannels) {
    // d and t pick the side of a terminal end. 0 is the left edge, as in 1,5 to -1,5 for place 1;
    // 1 is the right edge, as in 47,5 to 49,5 for place 5. In these cases k 2 and 4 run down x -3
    // and -4, and k 3 runs down x 205, right of the 20 columns.
    struct Case {
        int k, from, to;
        bool from_terminal;
        int d;
        bool to_terminal;
        int t;
        std::string expected;
    } cases[] = {
        {0, 0, 3, false, 0, false, 0, "1,4,5,0,5,-2,35,-2,35,0"},
        {0, 0, 2, true, 0, false, 0, "1,3,1,5,-1,5,-1,-2,25,-2,25,0"},
        {1, 3, 25, false, 0, false, 0, "4,26,35,10,35,12,55,12,55,13,55,15"},
        {1, 4, 25, true, 1, false, 0, "5,26,47,5,49,5,49,10,49,12,55,12,55,13,55,15"},
        {2, 0, 45, false, 0, false, 0, "1,46,5,10,5,11,-3,11,-3,27,55,27,55,30"},
        {3, 0, 45, false, 0, true, 1, "1,46,5,10,5,12,205,12,205,28,61,28,61,35,59,35"},
        {4, 0, 45, false, 0, true, 0, "1,46,5,10,5,11,-4,11,-4,27,51,27,51,35,53,35"},
    };
    // At 20 per line, place 26 is row 1, column 5: x = 55 with top y = 15. The path from place 4
    // leaves its bottom at y 10 and crosses in the gap at y 12.
    for (const Case& c : cases) {
        EXPECT_EQ(path(c.k, c.from, c.to, c.from_terminal, c.d, c.to_terminal, c.t, 20), c.expected)
            << c.k << " " << c.from << "-" << c.to;
    }
}

TEST(SequenceRenderInfoTest, NeedsTwoResiduesPerLine) {
    // Below two residues per line the renderer throws instead of drawing.
    EXPECT_ERROR(render("A:ACDE", 1), ProteinRendererError,
                 "Can't render less than 2 residues per line.");
    EXPECT_EQ(render("A:ACDE", 2), ":QVN_SEQ_RNDR_INFO_V1:BB10,5,2,2,4:CH1,00,ACDE:ED");
    // A huge row length keeps its coordinates in range.
    EXPECT_EQ(render("A:CC | SS A1-A2", 2147483647),
              ":QVN_SEQ_RNDR_INFO_V1:BB10,5,2147483647,1,2:CH1,00,CC"
              ":SS1,2,5,0,5,-2,15,-2,15,0:ED");
}

}  // namespace
}  // namespace quorvane
