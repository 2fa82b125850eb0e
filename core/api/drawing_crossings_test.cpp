// Drawings read as a chemist reads them: no bond drawn across another bond, and no bond drawn
// through the label of an atom it does not belong to. Checked on the molecule render info the
// library hands to the renderers, in render units.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/api/drawing_overlaps_test_support.h"
#include "core/api/library_test_support.h"
#include "core/api/vantrel_desktop.h"

namespace quorvane {
namespace {

using DrawingCrossingsTest = test::LibraryFixture;

// A ring of five folded into two rows: the bond that closes it runs from the first residue
// down to the last, where a modified lysine's side chain must not reach into its way.
TEST_F(DrawingCrossingsTest, FoldedRingsDrawNoBondAcrossAnother) {
    const std::string lys_ac =
        " inline-mod=K-residue,[Lys(Ac)],C8H14N2O2,"
        "UVZOTREMCwAAAAAAAAAHkL4BABAAHQYgfQMAAAAABh94AwDf//AIwLoBADAAgQZQeQMAQACeBlB5AwBgANgG0DcF"
        "AHAA9QbQNwUAkQAvB2D2BgChAEwGYPYGAMEAhgbgtAgAkQAvCAABGAECGAIDKAEEGQQFGAUGGAYHGAcIGAgJGAkK"
        "GAkLKEEEAAECAho=";
    const std::string lys_me =
        " inline-mod=K-residue,[Lys(Me)],C7H14N2O1,"
        "UVZOTREKCQAAAAAAAAAHkL4BABAAHQYgfQMAAAAABh94AwDf//AIwLoBADAAgQZQeQMAQACeBlB5AwBgANgG0DcF"
        "AHAA9QbQNwUAkQAvB2D2BgChAEwGAAEYAQIYAgMoAQQZBAUYBQYYBgcYBwgYCAkYQQQAAQICGg==";
    for (const std::string& protein : {
             std::string("(cyclo)-RGD{d}FK-(cyclo)"),
             "(cyclo)-RGD{d}F[Lys(Ac)]-(cyclo)" + lys_ac,
             "(cyclo)-RGD{d}F[Lys(Me)]-(cyclo)" + lys_me,
             "(cyclo)-RGDF{d}V[Lys(Ac)]-(cyclo)" + lys_ac,
         }) {
        for (const char* options : {"", "expansion-mode=all", "expansion-mode=condensed"}) {
            SCOPED_TRACE(protein.substr(0, protein.find(' ')) + " '" + options + "'");
            const char* result = nullptr;
            int length = 0;
            ASSERT_EQ(
                VntlDsk_unary_protein_func(protein.c_str(), VNTLDSK_MOLECULE_RENDER_INFO,
                                           *options != 0 ? options : nullptr, &result, &length),
                0)
                << VntlDsk_latest_error_message();
            const test::Drawing drawing =
                test::read_drawing(std::string(result, static_cast<std::size_t>(length)));
            ASSERT_GT(drawing.bonds.size(), 10u);
            EXPECT_EQ(test::overdrawn(drawing), std::vector<std::string>{});
        }
    }
}

}  // namespace
}  // namespace quorvane
