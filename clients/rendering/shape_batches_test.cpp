// A vector picture's drawings of one style are gathered into few paths: the picture must show
// what drawing each shape in turn shows, at the picture's size and enlarged, also where shapes
// of different styles overlap, and a long picture's far end must be where it was drawn.

#include "clients/rendering/shape_batches.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdlib>
#include <functional>
#include <string>

#include "clients/rendering/outlined_svg.h"
#include "clients/rendering/picture_files.h"
#include "clients/rendering/render_test_support.h"
#include "testlib/file_text.h"

namespace quorvane::rendering {
namespace {

QByteArray svg_of(QSize size, OutlinedSvg::Shapes shapes,
                  const std::function<void(QPainter&)>& paint) {
    test::ensure_gui_application();
    OutlinedSvg svg(size, shapes);
    QPainter painter(&svg);
    paint(painter);
    painter.end();
    return svg.data();
}

// The part `window` of the picture at `scale` times its size, antialiased as viewers draw.
QImage rasterised(const QByteArray& svg, const QRect& window, double scale) {
    QImage image =
        test::white_image(qRound(window.width() * scale), qRound(window.height() * scale));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer renderer(svg);
    renderer.setViewBox(window);
    renderer.render(&painter);
    return image;
}

int count_of(const QByteArray& svg, const char* element) {
    return static_cast<int>(svg.count(element));
}

// A thousandth of a pixel that an outline's point moves may change the blend of an edge pixel.
constexpr int kRounding = 8;
// Where two lines of one pen meet, a viewer drawing them one by one blends the edge pixels of
// their ends twice, and drawing them as one path once: by at most a quarter of the ink.
constexpr int kTwiceBlended = 72;

// How the pixels of two pictures differ: the count that differ by more than rounding, and the
// largest difference of a colour channel.
struct Difference {
    long long pixels = 0;
    int largest = 0;
};

Difference difference(const QImage& a, const QImage& b) {
    Difference found;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q))});
            found.largest = std::max(found.largest, most);
            found.pixels += most > kRounding;
        }
    }
    return found;
}

// The batched picture against one element per drawing, in windows at 1x and 3x: no pixel
// differs by more than `largest`, and few by more than rounding.
void expect_same_picture(QSize size, const std::function<void(QPainter&)>& paint, int largest) {
    const QByteArray batched = svg_of(size, OutlinedSvg::Shapes::Batched, paint);
    const QByteArray each = svg_of(size, OutlinedSvg::Shapes::OnePerDrawing, paint);
    const QSize window(std::min(size.width(), 900), std::min(size.height(), 900));
    for (const QPoint& corner :
         {QPoint(0, 0), QPoint(size.width() - window.width(), 0),
          QPoint((size.width() - window.width()) / 2, size.height() - window.height())}) {
        for (const double scale : {1.0, 3.0}) {
            SCOPED_TRACE(testing::Message()
                         << "at " << corner.x() << "," << corner.y() << " x" << scale);
            const QRect area(corner, window);
            const Difference found =
                difference(rasterised(batched, area, scale), rasterised(each, area, scale));
            EXPECT_LE(found.largest, largest);
            EXPECT_LE(found.pixels, area.width() * area.height() * scale * scale / 200);
        }
    }
}

TEST(ShapeBatches, OverlappingShapesOfDifferentStylesKeepTheirOrder) {
    const QSize size(200, 100);
    const auto paint = [&](QPainter& painter) {
        painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        painter.setPen(QPen(Qt::black, 3));
        painter.setBrush(QColor(200, 0, 0));
        painter.drawEllipse(QRect(10, 10, 60, 60));
        // A blue box over the red circle, a red circle over the box, a red circle apart.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 200));
        painter.drawRect(QRect(40, 20, 60, 40));
        painter.setPen(QPen(Qt::black, 3));
        painter.setBrush(QColor(200, 0, 0));
        painter.drawEllipse(QRect(80, 10, 60, 60));
        painter.drawEllipse(QRect(150, 10, 40, 40));
        // Lines of one pen that meet, under a label drawn over them.
        painter.drawLine(QPoint(10, 90), QPoint(100, 90));
        painter.drawLine(QPoint(100, 90), QPoint(190, 80));
        painter.setFont(QFont(kSansFamily, 12));
        painter.setPen(QColor(0, 120, 0));
        painter.drawText(QPoint(90, 95), "Ala");
    };
    expect_same_picture(size, paint, kRounding);

    const QByteArray batched = svg_of(size, OutlinedSvg::Shapes::Batched, paint);
    // The two apart circles share a path; the one over the box comes after it.
    EXPECT_EQ(count_of(batched, "<circle"), 0);
    EXPECT_EQ(count_of(batched, "<path "), 6) << batched.toStdString();
}

TEST(ShapeBatches, MoleculeAndSequencePicturesShowWhatEachDrawingShows) {
    for (const char* name : {"cyclo_rgdfv.molecule", "cyclo_rgdfv.sequence", "cyclo_rgdfv.atoms",
                             "dadle.atoms", "oxytocin.molecule", "insulin.molecule",
                             "insulin.sequence", "mpg_human.molecule", "mpg_human.sequence"}) {
        for (const bool one_letter : {false, true}) {
            SCOPED_TRACE(testing::Message() << name << (one_letter ? " one letter" : ""));
            const std::string text =
                quorvane::test::file_text(std::string("testdata/core/") + name + ".txt");
            PictureStyle style;
            style.one_letter_residues = one_letter;
            style.antialiased = true;
            const QSize size = render_info_picture_size(text, style);
            expect_same_picture(
                size,
                [&](QPainter& painter) {
                    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
                    draw_render_info(painter, text, style);
                },
                kTwiceBlended);
        }
    }
}

TEST(ShapeBatches, AMoleculePictureIsAFewPathsAndNoGroupPerLabel) {
    const std::string text = quorvane::test::file_text("testdata/core/mpg_human.molecule.txt");
    const PictureStyle style;
    const QSize size = render_info_picture_size(text, style);
    const QByteArray batched = svg_of(size, OutlinedSvg::Shapes::Batched, [&](QPainter& painter) {
        painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        draw_render_info(painter, text, style);
    });
    EXPECT_EQ(count_of(batched, "<use"), 0);
    EXPECT_EQ(count_of(batched, "<polyline"), 0);
    EXPECT_LT(count_of(batched, "<path "), 100);
    EXPECT_LT(count_of(batched, "<g "), 20);
}

TEST(ShapeBatches, FarPointsOfALongPictureAreWrittenExactly) {
    const QSize size(2500600, 100);
    const QByteArray batched = svg_of(size, OutlinedSvg::Shapes::Batched, [&](QPainter& painter) {
        painter.setPen(QPen(Qt::black, 5));
        painter.drawLine(QPoint(2500123, 20), QPoint(2500377, 80));
    });
    EXPECT_TRUE(batched.contains("M2500123,20 L2500377,80")) << batched.toStdString();
}

TEST(ShapeBatches, EvenOddStandsForWindingOnlyWhereNoContoursOverlap) {
    test::ensure_gui_application();
    QPainterPath ring;
    ring.addEllipse(QRectF(0, 0, 100, 100));
    ring.addEllipse(QRectF(25, 25, 50, 50));
    QPainterPath overlapping;
    overlapping.addRect(QRectF(0, 0, 60, 60));
    overlapping.addRect(QRectF(30, 30, 60, 60));
    QPainterPath glyphs;
    glyphs.addText(QPointF(0, 50), QFont(kSansFamily, 40), "AB8");

    EXPECT_FALSE(even_odd_fills_as_winding(overlapping));
    EXPECT_TRUE(even_odd_fills_as_winding(glyphs));
    // Two circles drawn the same way round: winding fills the inner one, even-odd leaves a hole.
    EXPECT_FALSE(even_odd_fills_as_winding(ring));
}

}  // namespace
}  // namespace quorvane::rendering
