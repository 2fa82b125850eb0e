// A residue modification record keeps whatever 2D coordinates it came with: a file set's import
// and databases from elsewhere store a structure as another program drew it. A peptide using it
// is drawn by the molecule's own geometry all the same: no atom of the all-atom molfile and no
// label or residue circle of the render info lies on a bond it is not part of. The record is
// N-methyl-alanine as RDKit draws it, turned through the four quarter turns and mirrored
// (tools/make_layout_fixtures.py).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/api/drawing_overlaps_test_support.h"
#include "core/api/library_test_support.h"
#include "core/api/vantrel_desktop.h"
#include "testlib/atoms_on_bonds.h"
#include "testlib/file_text.h"
#include "testlib/mdl_text.h"

namespace quorvane {
namespace {

const char* const kTurns[] = {"0",   "0_mirrored",   "90",  "90_mirrored",
                              "180", "180_mirrored", "270", "270_mirrored"};

std::string turned(const std::string& turn) {
    return test::file_text("../../clients/admin/testdata/n_methyl_alanine_turned_" + turn + ".mol");
}

using TurnedResidueDrawingsTest = test::LibraryFixture;

TEST_F(TurnedResidueDrawingsTest, APeptideIsDrawnWithoutAtomsOnBondsWhateverTheRecordsTurn) {
    std::string records;
    int number = 10;
    for (const char* turn : kTurns) {
        records += test::modification_insert_sql(
            "0000000000000000000000000000E1" + std::to_string(++number),
            std::string("NMeAla_") + turn, 'A', turned(turn));
    }
    test::run_sql(database_file(), records);
    for (const char* turn : kTurns) {
        SCOPED_TRACE(turn);
        const std::string peptide = std::string("H-G[NMeAla_") + turn + "]G-OH";
        for (const char* options : {"", "expansion-mode=all"}) {
            SCOPED_TRACE(options);
            const char* chosen = *options != 0 ? options : nullptr;
            const auto molecule =
                mdl_test::read_text(result_of(peptide, VNTLDSK_AS_MOLFILE, chosen));
            ASSERT_GE(molecule->atoms.size(), 6u);
            EXPECT_EQ(test::atoms_on_bonds(*molecule, false), std::vector<std::string>{});
            const test::Drawing drawing =
                test::read_drawing(result_of(peptide, VNTLDSK_MOLECULE_RENDER_INFO, chosen));
            ASSERT_GE(drawing.bonds.size(), 6u);
            EXPECT_EQ(test::overdrawn(drawing), std::vector<std::string>{});
        }
    }
}

}  // namespace
}  // namespace quorvane
