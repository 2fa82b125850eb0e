/*
 * Checks the panel arithmetic with tables of inputs and expected results, each case named or
 * printed on failure. The tables cover rounding, scroll ranges and offsets, sequence and molecule
 * zoom steps, fits and stored settings, and the clipboard crop.
 */
#include "clients/shared/paint_panel_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace quorvane::client {
namespace {

TEST(PaintPanelGeometryTest, RoundsHalvesToTheEvenInteger) {
    struct Case {
        double value;
        int rounded;
    };
    // 87.5 rounds up because 87 is odd. -0.5 has floor -1, which is odd, so it goes to 0. The ends
    // of int are where huge values saturate.
    const std::vector<Case> cases = {
        {112.5, 112},
        {87.5, 88},
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {172.8, 173},
        {66.67, 67},
        {2.4999, 2},
        {1e300, std::numeric_limits<int>::max()},
        {-1e300, std::numeric_limits<int>::min()},
        {std::nan(""), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
    }
}

TEST(PaintPanelGeometryTest, ScrollBarRangeIsTheVisibleShareOfTheTotal) {
    struct Case {
        int total;
        int visible;
        ScrollBarRange range;
    };
    // The maximum is the total, at least 100; the page (at least 10) and the large change (at
    // least 1) are the visible share of it. For 40 visible of 60, that is 40/60 x 100 = 66.67, so
    // 67.
    const std::vector<Case> cases = {
        {60, 40, {100, 67, 67}},        // a small picture is spread over a maximum of 100
        {40, 25, {100, 62, 62}},        // 62.5 goes to the even 62
        {40, 35, {100, 88, 88}},        // 87.5 goes to the even 88
        {1000, 400, {1000, 400, 400}},  // above 100 the total is the maximum
        {101, 50, {101, 50, 50}},
        {100, 5, {100, 10, 5}},  // the page is at least 10, the large change is not
        {2000, 1, {2000, 10, 1}},
        {100000, 1, {100000, 10, 1}},  // a share that rounds to 0 still moves by 1
        {0, 50, {100, 100, 100}},      // nothing to scroll: the whole is visible
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SetScrollBarRange(c.total, c.visible), c.range) << c.total << " in " << c.visible;
    }
}

TEST(PaintPanelGeometryTest, BarsShowWhilePictureAndMarginsExceedThePanel) {
    // The sequence picture has no margin: a picture as wide as the panel needs no bar.
    ScrollBarsLayout layout = UpdateScrollBars({200, 100}, 0, {200, 100});
    EXPECT_FALSE(layout.Horizontal.Shown);
    EXPECT_FALSE(layout.Vertical.Shown);
    layout = UpdateScrollBars({300, 50}, 0, {200, 100});
    EXPECT_TRUE(layout.Horizontal.Shown);
    // Total 300, visible 200: a share of 2/3 of 300 gives 200 for both the page and the large
    // change.
    EXPECT_EQ(layout.Horizontal.Range, (ScrollBarRange{300, 200, 200}));
    EXPECT_FALSE(layout.Vertical.Shown);

    // The molecule picture has 20 pixels on each side, counted in the total.
    layout = UpdateScrollBars({160, 160}, kMoleculeMargin, {200, 200});
    EXPECT_FALSE(layout.Horizontal.Shown);
    EXPECT_FALSE(layout.Vertical.Shown);
    // 161 exceeds 200 - 40 = 160, so the bar shows over 201. The height 400 + 40 = 440 gives a
    // vertical range over 440 with 200/440 of it, which is 200.
    layout = UpdateScrollBars({161, 400}, kMoleculeMargin, {200, 200});
    EXPECT_TRUE(layout.Horizontal.Shown);
    EXPECT_EQ(layout.Horizontal.Range, (ScrollBarRange{201, 200, 200}));
    EXPECT_TRUE(layout.Vertical.Shown);
    EXPECT_EQ(layout.Vertical.Range, (ScrollBarRange{440, 200, 200}));
}

TEST(PaintPanelGeometryTest, OffsetsMoveThePictureByThePositionsShareOfWhatDoesNotFit) {
    const ScrollBarState hidden;
    const ScrollBarState vertical_shown{true, 0, 100, 10, 17};
    struct Case {
        const char* what;
        PictureBox picture;
        ScrollBarState horizontal;
        ScrollBarState vertical;
        int margin;
        ScrollOffsets offsets;
    };
    // Each horizontal offset is -position / (maximum - page) x (300 + 2m - 200 - the other bar's
    // thickness). Half way gives 50/100 x 100 = 50; with margins it gives 140/140 x 140 = 140.
    const std::vector<Case> cases = {
        {"no bars", {300, 300}, hidden, hidden, 0, {0, 0}},
        {"start", {300, 50}, {true, 0, 300, 200, 17}, hidden, 0, {0, 0}},
        {"half way", {300, 50}, {true, 50, 300, 200, 17}, hidden, 0, {-50, 0}},
        {"at the end the right edge meets the panel's",
         {300, 50},
         {true, 100, 300, 200, 17},
         hidden,
         0,
         {-100, 0}},
        // the shown vertical bar takes 17 pixels: half of 83 is 41.5, which goes to 42
        {"beside a vertical bar", {300, 50}, {true, 50, 300, 200, 17}, vertical_shown, 0, {-42, 0}},
        {"with margins", {300, 50}, {true, 140, 340, 200, 17}, hidden, kMoleculeMargin, {-140, 0}},
        {"vertical", {100, 500}, hidden, {true, 30, 500, 200, 17}, 0, {0, -30}},
        {"a bar without travel", {300, 50}, {true, 5, 100, 100, 17}, hidden, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        // The panel is 200 x 200 in every case. The vertical case hides 500 - 200 = 300 over a
        // travel of 300, so position 30 moves the picture 30.
        EXPECT_EQ(GetScrollOffsets(c.picture, c.horizontal, c.vertical, c.margin, {200, 200}),
                  c.offsets)
            << c.what;
    }
}

TEST(PaintPanelGeometryTest, SequenceZoomStepsByTwoPointsWithinItsLimits) {
    struct Case {
        int font_size;
        int zoomed_in;
        int zoomed_out;
    };
    // Zoom-in stops at 160, so 159 gives 160. Zoom-out steps by 2 only above 4, so 5 gives 3 while
    // 4 and 3 stay.
    const std::vector<Case> cases = {
        {8, 10, 6}, {5, 7, 3}, {4, 6, 4}, {3, 5, 3}, {159, 160, 157}, {160, 160, 158},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SequenceZoomIn(c.font_size), c.zoomed_in) << c.font_size;
        EXPECT_EQ(SequenceZoomOut(c.font_size), c.zoomed_out) << c.font_size;
    }
}

TEST(PaintPanelGeometryTest, SequenceZoomSettingSurvivesClosingAndReopening) {
    struct Case {
        int font_size;
        int percent;
    };
    // 9 points store 112 (112.5 goes to the even integer), which gives 8.96, so 9 again.
    const std::vector<Case> cases = {{9, 112}, {7, 88}, {8, 100}, {10, 125}, {4, 50}, {160, 2000}};
    for (const Case& c : cases) {
        EXPECT_EQ(SequenceZoomPercent(c.font_size), c.percent) << c.font_size;
        EXPECT_EQ(SequenceFontSizeOfZoom(c.percent), c.font_size) << c.percent;
    }
    // A hand-edited setting stays within the zoom limits.
    EXPECT_EQ(SequenceFontSizeOfZoom(0), kMinSequenceFontSize);
    EXPECT_EQ(SequenceFontSizeOfZoom(-300), kMinSequenceFontSize);
    EXPECT_EQ(SequenceFontSizeOfZoom(1'000'000), kMaxSequenceFontSize);
}

TEST(PaintPanelGeometryTest, SequenceFitScalesTheFontByTheTighterRatio) {
    struct Case {
        const char* what;
        int font_size;
        PictureBox picture;
        PanelSize room;
        int fitted;
    };
    // Each fit is trunc(size x min(height ratio, width ratio)). Width tighter: 8 x min(10, 0.75) =
    // 6. Fraction cut off: 10 x min(10, 0.59) = 5.9, so 5. A 1 x 1 picture in 5000 gives 40000,
    // capped at 160.
    const std::vector<Case> cases = {
        {"height is tighter", 8, {100, 20}, {300, 90}, 24},  // min(4.5, 3) x 8
        {"width is tighter", 8, {400, 10}, {300, 100}, 6},
        {"fraction cut off", 10, {100, 100}, {59, 1000}, 5},  // 5.9
        {"below 5 becomes 4", 8, {800, 100}, {200, 100}, 4},  // 2
        {"a huge picture never goes below 4", 8, {100000, 100000}, {200, 100}, 4},
        {"a panel smaller than nothing", 8, {100, 100}, {-20, -20}, 4},
        {"a tiny picture stops at 20 times", 8, {1, 1}, {5000, 5000}, kMaxSequenceFontSize},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SequenceFitFontSize(c.font_size, c.picture, c.room), c.fitted) << c.what;
    }
}

TEST(PaintPanelGeometryTest, FittingAnEmptyPictureChangesNothing) {
    // A right or bottom edge of 0 makes the picture empty, whichever edge it is.
    EXPECT_EQ(SequenceFitFontSize(8, {0, 0}, {300, 200}), std::nullopt);
    EXPECT_EQ(SequenceFitFontSize(8, {120, 0}, {300, 200}), std::nullopt);
    EXPECT_EQ(SequenceFitFontSize(8, {0, 15}, {300, 200}), std::nullopt);
    // A new renderer measures an empty molecule picture as 0 x 0.
    EXPECT_EQ(MoleculeFitZoom({0, 0}, {300, 200}), std::nullopt);
    EXPECT_EQ(MoleculeFitZoom({0, 50}, {300, 200}), std::nullopt);
}

TEST(PaintPanelGeometryTest, SequenceFitRoomIncludesTheBarsThatWillGo) {
    const ScrollBarState horizontal{true, 0, 300, 200, 15};
    const ScrollBarState vertical{true, 0, 300, 200, 17};
    const ScrollBarState hidden;
    // The width is 200 + 17 for the vertical bar and the height is 100 + 15 for the horizontal
    // one.
    EXPECT_EQ(RoomWithoutScrollBars({200, 100}, horizontal, vertical).Width, 217);
    EXPECT_EQ(RoomWithoutScrollBars({200, 100}, horizontal, vertical).Height, 115);
    EXPECT_EQ(RoomWithoutScrollBars({200, 100}, hidden, hidden).Width, 200);
    EXPECT_EQ(RoomWithoutScrollBars({200, 100}, hidden, hidden).Height, 100);
}

TEST(PaintPanelGeometryTest, PreviewShrinksTheFittedFontUntilThePictureFits) {
    // Text does not scale exactly with the font: here 50 pixels a point, plus 30.
    std::vector<int> measured;
    const auto measure = [&](int font_size) {
        measured.push_back(font_size);
        return PictureBox{50 * font_size + 30, 10 * font_size};
    };
    // Size 10 measures 530 and 9 measures 480, both wider than 450; 8 measures 430, which fits.
    // The measured list shows each call.
    EXPECT_EQ(ShrinkSequenceFontToFit(10, {450, 1000}, measure), 8);
    EXPECT_EQ(measured, (std::vector<int>{10, 9, 8}));
    // Never below 4, however small the room.
    EXPECT_EQ(ShrinkSequenceFontToFit(10, {10, 10}, measure), 4);
    // A fitting picture keeps its size.
    EXPECT_EQ(ShrinkSequenceFontToFit(6, {450, 1000}, measure), 6);
}

TEST(PaintPanelGeometryTest, MoleculeZoomStepsByTheFactor1Point2WithinItsLimits) {
    double factor = 1.0;
    for (int k = 0; k < 3; ++k) {
        factor = MoleculeZoomIn(factor);
    }
    // 1.2 x 1.2 x 1.2 = 1.728, so the percentage 172.8 rounds to 173.
    EXPECT_NEAR(factor, 1.728, 1e-12);
    EXPECT_EQ(MoleculeZoomPercent(factor), 173);
    EXPECT_NEAR(MoleculeZoomOut(MoleculeZoomOut(MoleculeZoomOut(factor))), 1.0, 1e-12);

    // 19 x 1.2 = 22.8 is cut to 20, and 0.11 / 1.2, about 0.092, is raised to 0.1. The clamps
    // return the constants themselves, so exact equality holds.
    EXPECT_EQ(MoleculeZoomIn(19.0), kMaxZoom);
    EXPECT_EQ(MoleculeZoomIn(kMaxZoom), kMaxZoom);
    EXPECT_EQ(MoleculeZoomOut(0.11), kMinZoom);
    EXPECT_EQ(MoleculeZoomOut(kMinZoom), kMinZoom);
    // Stored settings: 0 and negative percentages would draw nothing or upside down.
    EXPECT_EQ(ClampMoleculeZoom(0.0), kMinZoom);
    EXPECT_EQ(ClampMoleculeZoom(-2.0), kMinZoom);
    EXPECT_EQ(ClampMoleculeZoom(std::nan("")), kMinZoom);
    EXPECT_EQ(ClampMoleculeZoom(50.0), kMaxZoom);
    EXPECT_EQ(ClampMoleculeZoom(1.5), 1.5);
}

TEST(PaintPanelGeometryTest, MoleculeFontFollowsTheFactor) {
    struct Case {
        double factor;
        int font_size;
    };
    const std::vector<Case> cases = {
        {1.0, 6}, {1.2, 7}, {1.25, 8} /* 7.5 */, {1.75, 10} /* 10.5 */, {kMinZoom, 1}, {20.0, 120},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MoleculeFontSize(c.factor), c.font_size) << c.factor;
    }
}

TEST(PaintPanelGeometryTest, MoleculeFitFillsThePanelLessItsMargins) {
    struct Case {
        const char* what;
        PictureBox picture;
        PanelSize panel;
        double factor;
    };
    // The factor is the smaller of (panel - 40) / edge over the two sides. Width tighter: min(200
    // / 400, 800 / 100) = 0.5. A 30 x 30 panel gives -10 / 100, raised to 0.1. A 1 x 1 picture in
    // 1000 gives 960, cut to 20.
    const std::vector<Case> cases = {
        {"height is tighter", {200, 100}, {840, 240}, 2.0},
        {"width is tighter", {400, 100}, {240, 840}, 0.5},
        {"a tiny picture stops at 20 times", {1, 1}, {1000, 1000}, kMaxZoom},
        {"a panel within its margins stops at 0.1", {200, 100}, {30, 30}, kMinZoom},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MoleculeFitZoom(c.picture, c.panel), c.factor) << c.what;
    }
}

TEST(PaintPanelGeometryTest, ClipboardBitmapIsCroppedAfterAsking) {
    struct Case {
        int width;
        int height;
        ClipboardBitmapSize bitmap;
    };
    // Each side is cropped on its own, a side exactly at its limit is allowed, and one pixel over
    // on either side means asking first.
    const std::vector<Case> cases = {
        {12000, 3000, {10000, 3000, true}},  {800, 600, {800, 600, false}},
        {10000, 5000, {10000, 5000, false}}, {10001, 5000, {10000, 5000, true}},
        {3000, 6000, {3000, 5000, true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrepareClipboardBitmap(c.width, c.height), c.bitmap)
            << c.width << "x" << c.height;
    }
    // The question names both the picture's size and the cropped size.
    EXPECT_EQ(ClipboardBitmapQuestion(12000, 3000),
              "Your image is 12000x3000 pixels. Putting a bitmap of this size on the clipboard "
              "could cause performance problems.\nWould you like to put a cropped 10000x3000 "
              "bitmap on the clipboard ?");
}

}  // namespace
}  // namespace quorvane::client
