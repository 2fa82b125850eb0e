#include "clients/sheetserver/calc/picture_cells.h"

#include <gtest/gtest.h>

namespace quorvane::sheetserver {
namespace {

TEST(PictureCells, FindsThePictureArgumentOfAFormula) {
    using Kind = PictureArgument::Kind;
    const struct {
        const char* formula;
        bool found;
        Kind kind;
        const char* value;
    } cases[] = {
        {"=VANTREL_IMAGE(\"pep1|SEQ0\";A1)", true, Kind::Text, "pep1|SEQ0"},
        {"=ORG.QUORVANE.VANTREL.VANTRELFUNCTIONS.VANTREL_IMAGE(A2;A1)", true, Kind::Reference,
         "A2"},
        {"=vantrel_image( $B$7 ; A1)", true, Kind::Reference, "B7"},
        {"=VANTREL_IMAGE(\"say \"\"hi\"\"|MOL0\",A1)", true, Kind::Text, "say \"hi\"|MOL0"},
        {"=VANTREL_IMAGE(Sheet2.C3;A1)", true, Kind::Reference, "Sheet2.C3"},
        // A name made by a formula is the expression, for each cell to work out.
        {"=VANTREL_IMAGE(\"h\"&ROW();I1)", true, Kind::Expression, "\"h\"&ROW()"},
        {"=VANTREL_IMAGE(\"h\"&ROW()&\"|SEQ0\";I1)", true, Kind::Expression,
         "\"h\"&ROW()&\"|SEQ0\""},
        {"=VANTREL_IMAGE(CONCATENATE(\"h\";ROW());I1)", true, Kind::Expression,
         "CONCATENATE(\"h\";ROW())"},
        {"=VANTREL_IMAGE(\"a;b)\"&'My Sheet'.A1;I1)", true, Kind::Expression,
         "\"a;b)\"&'My Sheet'.A1"},
        {"=VANTREL_IMAGE(A1&A2;I1)", true, Kind::Expression, "A1&A2"},
        {"=VANTREL_MW_MONO(A1)", false, Kind::Text, ""},
        {"=IMAGE(\"x\")", false, Kind::Text, ""},
        {"=VANTREL_IMAGE(\"open", false, Kind::Text, ""},
        {"=VANTREL_IMAGE(\"h\"&ROW(", false, Kind::Text, ""},
        {"=VANTREL_IMAGE()", false, Kind::Text, ""},
    };
    for (const auto& c : cases) {
        const auto argument = picture_argument(c.formula);
        ASSERT_EQ(argument.has_value(), c.found) << c.formula;
        if (c.found) {
            EXPECT_EQ(argument->kind, c.kind) << c.formula;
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

TEST(PictureCells, BoundsTheDeclaredSizeOfAnSvgPictureKeepingItsDrawing) {
    const std::string body = R"(<title>Vantrel picture</title><path d="M0,0 L10,10"/></svg>)";
    const std::string prolog = R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>)"
                               "\n";
    const struct {
        const char* tag;
        const char* expected;  // the tag it becomes; null: the picture as it is
    } cases[] = {
        // A chain of 10,000 residues in a row, as the server draws it.
        {R"(<svg width="2500600" height="675" viewBox="0 0 2500600 675" version="1.2">)",
         R"(<svg width="4096" height="1.10565" viewBox="0 0 2500600 675" version="1.2">)"},
        // A tall sequence picture, height first.
        {R"(<svg height="100000px" width="800px" viewBox="0 0 800 100000">)",
         R"(<svg height="4096" width="32.768" viewBox="0 0 800 100000">)"},
        // 32,000 residues: the short side keeps a pixel.
        {R"(<svg width="8000000" height="675" viewBox="0 0 8000000 675">)",
         R"(<svg width="4096" height="1" viewBox="0 0 8000000 675">)"},
        // Without a view box, the drawing gets the one its size gave it.
        {R"(<svg stroke-width="3" width="10000" height="5000">)",
         R"(<svg stroke-width="3" width="4096" height="2048" viewBox="0 0 10000 5000">)"},
        {R"(<svg width="10000" height="5000"/>)",
         R"(<svg width="4096" height="2048" viewBox="0 0 10000 5000"/>)"},
        // Within the bound, in other units or without a size: as it is.
        {R"(<svg width="4096" height="300" viewBox="0 0 4096 300">)", nullptr},
        {R"(<svg width="300" height="150" viewBox="0 0 300 150">)", nullptr},
        {R"(<svg width="2000mm" height="5000mm" viewBox="0 0 20 50">)", nullptr},
        {R"(<svg viewBox="0 0 100000 50">)", nullptr},
        {R"(<svgx width="10000" height="5000">)", nullptr},
    };
    for (const auto& c : cases) {
        const std::string svg = prolog + c.tag + body;
        const std::string expected = c.expected == nullptr ? svg : prolog + c.expected + body;
        EXPECT_EQ(bounded_svg(svg, 4096), expected) << c.tag;
    }
}

// The default cell, 22.58 x 4.52 mm, and a row of 400 mm, at 96 and at 192 dots per inch.
TEST(PictureCells, APicturesDetailIsItsCellAtTheLargestZoomTwiceOver) {
    EXPECT_EQ(detail_pixels({2258, 452}, 3780), (BoxSize{682, 136}));
    EXPECT_EQ(detail_pixels({2258, 40000}, 3780), (BoxSize{682, 12096}));
    EXPECT_EQ(detail_pixels({2258, 452}, 7560), (BoxSize{1365, 273}));
    EXPECT_EQ(detail_pixels({0, 1}, 3780), (BoxSize{1, 1}));
}

TEST(PictureCells, ReadsTheSizeOfTheRasterThatAPictureHolds) {
    // The signature and header of a PNG image of 341 x 1 and of 70,000 x 258 pixels.
    const std::string narrow = "iVBORw0KGgoAAAANSUhEUgAAAVUAAAABCAIAAAA";
    const std::string wide = "iVBORw0KGgoAAAANSUhEUgABEXAAAAECCAIAAAA";
    const std::string start =
        R"(<svg width="4096" height="1" viewBox="0 0 2500600 675">)"
        R"(<image width="2500600" height="675" xlink:href="data:image/png;base64,)";
    EXPECT_EQ(raster_pixels(start + narrow + R"("/></svg>)"), (BoxSize{341, 1}));
    EXPECT_EQ(raster_pixels(start + wide + R"("/></svg>)"), (BoxSize{70000, 258}));
    // A raster in strips: their rows together.
    const std::string strip = R"("/><image xlink:href="data:image/png;base64,)";
    EXPECT_EQ(raster_pixels(start + narrow + strip + narrow + strip + narrow + R"("/></svg>)"),
              (BoxSize{341, 3}));
    // A drawing, an image of another kind, or one cut short: no raster.
    EXPECT_EQ(raster_pixels(R"(<svg width="10" height="10"><path d="M0,0 L1,1"/></svg>)"),
              (BoxSize{0, 0}));
    EXPECT_EQ(raster_pixels(
                  R"(<image xlink:href="data:image/jpeg;base64,/9j/4AAQSkZJRgABAQAAAQABAAD"/>)"),
              (BoxSize{0, 0}));
    EXPECT_EQ(raster_pixels(start + narrow.substr(0, 20) + R"("/></svg>)"), (BoxSize{0, 0}));
    EXPECT_EQ(raster_pixels(start + narrow + strip + narrow.substr(0, 20) + R"("/></svg>)"),
              (BoxSize{0, 0}));
    EXPECT_EQ(raster_pixels(start + "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA" + R"("/></svg>)"),
              (BoxSize{0, 0}));
}

}  // namespace
}  // namespace quorvane::sheetserver
