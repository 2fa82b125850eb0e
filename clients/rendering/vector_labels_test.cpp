// On a vector target the labels of a molecule are drawn in runs, all boxes then all texts, so
// that the SVG generator writes a few groups rather than two or three a label; what the picture
// shows must stay what drawing each label in turn shows, also where a later label's box covers
// an earlier text.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QSvgRenderer>
#include <functional>
#include <string>

#include "clients/rendering/picture_files.h"
#include "clients/rendering/render_canvas.h"
#include "clients/rendering/render_test_support.h"
#include "testlib/file_text.h"

namespace quorvane::rendering {
namespace {

const QSize kCanvasSize(120, 60);

// The SVG of what `draw` does on a canvas of a 10 point Arial painter.
QByteArray svg_of(const std::function<void(RenderCanvas&)>& draw) {
    test::ensure_gui_application();
    QBuffer buffer;
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(kCanvasSize);
    svg.setViewBox(QRect(QPoint(0, 0), kCanvasSize));
    svg.setResolution(kPictureDpi);
    QPainter painter(&svg);
    painter.setFont(picture_font(kSansFamily, 10));
    {
        RenderCanvas canvas(painter, false);
        draw(canvas);
    }
    painter.end();
    return buffer.data();
}

QImage rasterised(const QByteArray& svg) {
    QImage image = test::white_image(kCanvasSize.width(), kCanvasSize.height());
    QPainter painter(&image);
    QSvgRenderer(svg).render(&painter);
    return image;
}

int count_of(const QByteArray& text, const char* tag) {
    return static_cast<int>(text.count(tag));
}

// Blue text pixels (the canvas draws without antialiasing) inside the area.
int text_pixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            count += pixel.blue() > 128 && pixel.red() < 128 ? 1 : 0;
        }
    }
    return count;
}

TEST(VectorLabels, ABoxDrawnAfterATextCoversItAndATextAfterABoxShows) {
    struct Case {
        const char* name;
        bool box_after_first_text;
        int first_text_pixels_at_least;
        int first_text_pixels_at_most;
    };
    const Case cases[] = {
        {"box after the text", true, 0, 0},
        {"box before the text", false, 5, 1000},
    };
    const QRect first_text(10, 10, 30, 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray svg = svg_of([&](RenderCanvas& canvas) {
            canvas.font_colour = Qt::blue;
            canvas.brush_solid = true;
            canvas.brush_colour = Qt::white;
            canvas.pen_style = Qt::NoPen;
            if (!c.box_after_first_text) {
                canvas.rectangle(5, 5, 45, 30);
            }
            canvas.text_out(first_text.x(), first_text.y(), "WM");
            if (c.box_after_first_text) {
                canvas.rectangle(5, 5, 45, 30);
            }
            canvas.text_out(70, 10, "WM");
        });
        const QImage image = rasterised(svg);
        const int covered = text_pixels(image, first_text);
        EXPECT_GE(covered, c.first_text_pixels_at_least);
        EXPECT_LE(covered, c.first_text_pixels_at_most);
        // The second text, clear of every box, shows in both.
        EXPECT_GT(text_pixels(image, QRect(70, 10, 30, 16)), 5);
    }
}

TEST(VectorLabels, AMoleculesLabelsShareTheirGroups) {
    test::ensure_gui_application();
    const std::string text = quorvane::test::file_text("testdata/scaled/peptide30.atoms.txt");
    QBuffer buffer;
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(render_info_picture_size(text, PictureStyle{}));
    svg.setResolution(kPictureDpi);
    QPainter painter(&svg);
    draw_render_info(painter, text, PictureStyle{});
    painter.end();
    const int texts = count_of(buffer.data(), "<text");
    const int groups = count_of(buffer.data(), "<g ");
    ASSERT_GT(texts, 50);
    // Drawn a label at a time, a label's box and text made two groups or more.
    EXPECT_LT(groups, texts / 2) << texts << " texts, " << groups << " groups";
}

}  // namespace
}  // namespace quorvane::rendering
