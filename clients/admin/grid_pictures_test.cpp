/*
 * Tests for the grid cell pictures. Each drawing test paints one cell onto a plain canvas image.
 * It then sorts the pixels into classes and checks that nothing outside the cell changed, that
 * most of the cell keeps its background, and that the lines are dark on the background or light
 * when inverted, in the same places. Further checks cover an empty render info, zero-sized cells,
 * where the text starts, and the table of picture modes.
 */
#include "clients/admin/grid_pictures.h"

#include <gtest/gtest.h>

#include <QImage>

#include "clients/admin/admin_test_support.h"
#include "clients/admin/sqlite_data_module_v5.h"

namespace quorvane::admin {
namespace {

using test::database_path;
using test::query;

// The canvas colour differs from both backgrounds, so any pixel the drawing touches outside the
// cell shows up in changed_outside.
const QColor kCanvas(10, 200, 10);
const QColor kBackground(255, 255, 200);
const QColor kSelection(0, 0, 160);
// 160 by 100 at (20, 30) inside the 200 by 160 canvas leaves untouched canvas on all four sides:
// 20 pixels left and right, 30 above and below.
const QRect kCell(20, 30, 160, 100);

struct PixelCounts {
    int background = 0;  // exactly the cell's background colour
    int dark = 0;        // clearly darker than the background in every channel
    int white = 0;
    int light = 0;           // red and green above 150: white or nearly, as antialiased lines are
    int canvas_outside = 0;  // untouched pixels outside the cell
    int changed_outside = 0;
};

// Pixels outside the cell, exact background and exact white are counted exclusively; light and
// dark are judged separately, so one pixel may add to several counts.
PixelCounts count(const QImage& image, const QColor& background) {
    PixelCounts counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (!kCell.contains(x, y)) {
                (pixel == kCanvas ? counts.canvas_outside : counts.changed_outside)++;
            } else if (pixel == background) {
                counts.background++;
            } else if (pixel == QColor(Qt::white)) {
                counts.white++;
            }
            if (pixel.red() > 150 && pixel.green() > 150 && pixel != background) {
                counts.light++;
            }
            // Exact background and pure white are kept out of dark by this empty branch.
            if (pixel == background || pixel == QColor(Qt::white)) {
            } else if (pixel.red() < background.red() - 100 ||
                       pixel.blue() < background.blue() - 100) {
                counts.dark++;
            }
        }
    }
    return counts;
}

QImage canvas_image() {
    QImage image(200, 160, QImage::Format_RGB32);
    image.fill(kCanvas);
    return image;
}

// The render info of a shipped modification, from the real core library.
std::string shipped_render_info(const char* name) {
    TSqLiteDataModuleV5 data;
    data.OpenDatabaseFile(database_path());
    const auto rows = query(database_path(),
                            "select structure from modifications where primary_name = ?", {name});
    EXPECT_EQ(rows.size(), 1u);
    return data.GetRenderInfo(rows.at(0).at(0).value_or(""));
}

TEST(GridPictures, StructureLiesOnTheBackgroundOrInvertedOnTheSelection) {
    test::ensure_widget_application();
    const std::string info = shipped_render_info("Lys(Me)");
    // An empty render info would draw the background alone and prove nothing about the lines.
    ASSERT_FALSE(info.empty());

    QImage normal = canvas_image();
    {
        QPainter painter(&normal);
        DrawStructureCell(info, CellPictureMode::kOnBackground, painter, kCell, kBackground);
    }
    const PixelCounts on_background = count(normal, kBackground);
    EXPECT_EQ(on_background.changed_outside, 0);
    // Most of the cell keeps its colour; the bonds and labels are drawn dark.
    EXPECT_GT(on_background.background, kCell.width() * kCell.height() / 2);
    EXPECT_GT(on_background.dark, 50);
    // Multiplying leaves the picture's white as the background (255, 255, 200), which is not
    // white, so no pure white may appear.
    EXPECT_EQ(on_background.white, 0);

    QImage selected = canvas_image();
    {
        QPainter painter(&selected);
        // Screened and inverted, the picture's white becomes black and keeps the selection, while
        // its dark lines become white.
        DrawStructureCell(info, CellPictureMode::kInverted, painter, kCell, kSelection);
    }
    const PixelCounts inverted = count(selected, kSelection);
    EXPECT_EQ(inverted.changed_outside, 0);
    EXPECT_GT(inverted.background, kCell.width() * kCell.height() / 2);
    EXPECT_GT(inverted.light, 50);
    // The lines are where they were on the background.
    int same_place = 0;
    // QRect's right and bottom are inclusive (left + width - 1), hence the <= bounds.
    for (int y = kCell.top(); y <= kCell.bottom(); ++y) {
        for (int x = kCell.left(); x <= kCell.right(); ++x) {
            same_place +=
                selected.pixelColor(x, y).red() > 150 && normal.pixelColor(x, y).red() < 100;
        }
    }
    EXPECT_GT(same_place, 50);
}

TEST(GridPictures, EmptyInfoCollapsedCellsAndTextCells) {
    test::ensure_widget_application();
    QImage empty = canvas_image();
    QImage collapsed = canvas_image();
    QImage text = canvas_image();
    {
        QPainter painter(&empty);
        // With no render info the white picture multiplied onto the background yields exactly the
        // background, so all 16000 pixels must match it.
        DrawStructureCell("", CellPictureMode::kOnBackground, painter, kCell, kBackground);
        QPainter collapsed_painter(&collapsed);
        // A cell zero pixels high or wide returns before any painting, so the canvas must come out
        // identical to a fresh one.
        DrawStructureCell("anything", CellPictureMode::kOnBackground, collapsed_painter,
                          QRect(20, 30, 160, 0), kBackground);
        DrawTextCell("anything", CellPictureMode::kOnBackground, collapsed_painter,
                     QRect(20, 30, 0, 50), kBackground);
        QPainter text_painter(&text);
        // The text is drawn at (10, 10) inside the cell's own picture, so the cell's first ten
        // rows stay background.
        DrawTextCell("Cannot read the molfile", CellPictureMode::kOnBackground, text_painter, kCell,
                     kBackground);
    }
    const PixelCounts empty_counts = count(empty, kBackground);
    EXPECT_EQ(empty_counts.background, kCell.width() * kCell.height());
    EXPECT_EQ(collapsed, canvas_image());
    const PixelCounts text_counts = count(text, kBackground);
    EXPECT_GT(text_counts.dark, 20);
    // The text starts ten pixels into the cell.
    for (int y = kCell.top(); y < kCell.top() + 10; ++y) {
        for (int x = kCell.left(); x <= kCell.right(); ++x) {
            ASSERT_EQ(text.pixelColor(x, y), kBackground) << x << "," << y;
        }
    }
}

TEST(GridPictures, OnlySelectedCellsOtherThanTheCurrentOneOfAFocusedGridAreInverted) {
    struct Case {
        bool selected, current, focus;
        CellPictureMode mode;
    };
    // The first case is the only inverted one; each other case flips one condition from it.
    const Case cases[] = {
        {true, false, true, CellPictureMode::kInverted},
        {true, true, true, CellPictureMode::kOnBackground},
        {true, false, false, CellPictureMode::kOnBackground},
        {false, false, true, CellPictureMode::kOnBackground},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PictureModeOf(c.selected, c.current, c.focus), c.mode)
            << c.selected << c.current << c.focus;
    }
}

}  // namespace
}  // namespace quorvane::admin
