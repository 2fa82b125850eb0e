#include "clients/sheetserver/calc/picture_cells.h"

#include <gtest/gtest.h>

namespace quorvane::sheetserver {
namespace {

TEST(PictureCells, FindsThePictureArgumentOfAFormula) {
    const struct {
        const char* formula;
        bool found;
        bool is_text;
        const char* value;
    } cases[] = {
        {"=VANTREL_IMAGE(\"pep1|SEQ0\";A1)", true, true, "pep1|SEQ0"},
        {"=ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_IMAGE(A2;A1)", true, false, "A2"},
        {"=vantrel_image( $B$7 ; A1)", true, false, "B7"},
        {"=VANTREL_IMAGE(\"say \"\"hi\"\"|MOL0\",A1)", true, true, "say \"hi\"|MOL0"},
        {"=VANTREL_IMAGE(Sheet2.C3;A1)", true, false, "Sheet2.C3"},
        {"=VANTREL_MW_MONO(A1)", false, false, ""},
        {"=IMAGE(\"x\")", false, false, ""},
        {"=VANTREL_IMAGE(\"open", false, false, ""},
        {"=VANTREL_IMAGE()", false, false, ""},
    };
    for (const auto& c : cases) {
        const auto argument = picture_argument(c.formula);
        ASSERT_EQ(argument.has_value(), c.found) << c.formula;
        if (c.found) {
            EXPECT_EQ(argument->is_text, c.is_text) << c.formula;
            EXPECT_EQ(argument->value, c.value) << c.formula;
        }
    }
}

TEST(PictureCells, SplitsNameAndOptions) {
    EXPECT_EQ(picture_name("pep1|SEQ0R30"), "pep1");
    EXPECT_EQ(picture_options("pep1|SEQ0R30"), "SEQ0R30");
    EXPECT_EQ(picture_name("pep1"), "pep1");
    EXPECT_EQ(picture_options("pep1"), "");
    EXPECT_EQ(picture_options("a|b|c"), "b|c");
}

TEST(PictureCells, FitsThePictureIntoItsCellKeepingItsProportions) {
    const struct {
        BoxSize cell, picture, expected;
    } cases[] = {
        {{2000, 500}, {400, 100}, {2000, 500}},   // same proportions: the whole cell
        {{4000, 500}, {400, 100}, {2000, 500}},   // a widened column: bounded by the height
        {{2000, 1000}, {400, 100}, {2000, 500}},  // a taller row: bounded by the width
        {{1, 1}, {400, 100}, {1, 1}},             // never vanishes
        {{2000, 500}, {0, 0}, {1, 1}},            // a picture without a size stays a dot
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fitted(c.cell, c.picture), c.expected) << c.cell.width << "x" << c.cell.height;
    }
}

}  // namespace
}  // namespace quorvane::sheetserver
