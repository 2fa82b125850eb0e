// On a vector target the labels of a molecule are drawn in runs, in layers of all boxes then all
// texts, so that the SVG generator writes a few groups rather than two or three a label; what
// the picture shows must stay what drawing each label in turn shows, also where a later label's
// box covers an earlier text.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QSvgRenderer>
#include <functional>
#include <string>
#include <vector>

#include "clients/rendering/molecule_renderer.h"
#include "clients/rendering/picture_files.h"
#include "clients/rendering/render_canvas.h"
#include "clients/rendering/render_test_support.h"
#include "testlib/file_text.h"

namespace quorvane::rendering {
namespace {

const QSize kCanvasSize(120, 60);

// The SVG of what `paint` does on a 10 point Arial painter.
QByteArray svg_painted(const std::function<void(QPainter&)>& paint) {
    test::ensure_gui_application();
    QBuffer buffer;
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(kCanvasSize);
    svg.setViewBox(QRect(QPoint(0, 0), kCanvasSize));
    svg.setResolution(kPictureDpi);
    QPainter painter(&svg);
    painter.setFont(picture_font(kSansFamily, 10));
    paint(painter);
    painter.end();
    return buffer.data();
}

// The SVG of what `draw` does on a canvas of a 10 point Arial painter.
QByteArray svg_of(const std::function<void(RenderCanvas&)>& draw) {
    return svg_painted([&](QPainter& painter) {
        RenderCanvas canvas(painter, false);
        draw(canvas);
    });
}

QImage rasterised(const QByteArray& svg, double scale = 1, bool antialiased = false) {
    QImage image = test::white_image(qRound(kCanvasSize.width() * scale),
                                     qRound(kCanvasSize.height() * scale));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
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
    struct Case {
        const char* name;
        // Empty: the whole drawing.
        QSize fitted_into;
    };
    // Shrunk into 60 by 45 pixels, the labels are in a 1 point font and a pixel or two apart,
    // as those of thousands of residues fitted into a picture.
    const Case cases[] = {{"whole", {}}, {"fitted", {60, 45}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QSize size = c.fitted_into.isEmpty() ? render_info_picture_size(text, PictureStyle{})
                                                   : c.fitted_into;
        QBuffer buffer;
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setResolution(kPictureDpi);
        QPainter painter(&svg);
        if (c.fitted_into.isEmpty()) {
            draw_render_info(painter, text, PictureStyle{});
        } else {
            painter.setFont(picture_font(kSansFamily, 10));
            TMoleculeRenderer().RenderScaled(painter, QRect(QPoint(0, 0), size), text, 3, 10, true);
        }
        painter.end();
        const int texts = count_of(buffer.data(), "<text");
        const int groups = count_of(buffer.data(), "<g ");
        ASSERT_GT(texts, 50);
        // Drawn a label at a time, a label's box and text made two groups or more.
        EXPECT_LT(groups, texts / 2) << texts << " texts, " << groups << " groups";
    }
}

// Labels in three colours, in the 1 point font of a large molecule fitted into a picture and
// in a 10 point one, crowded so that boxes cover earlier texts and texts stand on earlier
// boxes, every box in the window colour; a few without a box, and a few far wider than the
// picture, as a failing text's echo.
struct Label {
    QPoint at;
    int points;
    QColor colour;
    bool boxed;
    QString text;
};

std::vector<Label> crowded_labels() {
    const QColor colours[] = {Qt::red, Qt::darkGreen, Qt::blue};
    std::vector<Label> labels;
    for (int i = 0; i < 300; ++i) {
        const bool fitted = i % 5 != 0;
        // A walk in steps of one to three pixels, folded into the canvas.
        const int x = (i * 7 + (i * i) % 11) % (kCanvasSize.width() - 20);
        const int y = (i * 3 + (i * i * i) % 13) % (kCanvasSize.height() - 16);
        const QString text = fitted ? "O" : i % 25 == 0 ? QString("NH").repeated(120) : "NH";
        labels.push_back({{x, y}, fitted ? 1 : 10, colours[i % 3], i % 7 != 3, text});
    }
    return labels;
}

// Labels of a 1 point font piled by the hundred on a few pixels, as in a protein of tens of
// thousands of residues fitted into a small picture: each cell of the canvas's grid that they
// cover holds more of them than it keeps.
std::vector<Label> piled_labels() {
    const QColor colours[] = {Qt::red, Qt::darkGreen, Qt::blue};
    std::vector<Label> labels;
    for (int i = 0; i < 600; ++i) {
        const QPoint at(30 + (i * 5) % 7, 20 + (i * 3) % 5);
        labels.push_back({at, 1, colours[i % 3], i % 4 != 1, i % 2 == 0 ? "O" : "NH"});
    }
    return labels;
}

// A stack of boxed labels on one spot, then more labels than a cell of the grid keeps near it
// that meet none of the stack, then a last label on the stack: its box covers the stack's
// texts. The first, large label sets the grid's cells, large enough to hold them all.
std::vector<Label> outnumbered_labels() {
    const QColor colours[] = {Qt::red, Qt::darkGreen, Qt::blue};
    std::vector<Label> labels{{{70, 10}, 30, Qt::red, false, "W"}};
    for (int i = 0; i < 6; ++i) {
        labels.push_back({{5, 5}, 1, colours[i % 3], true, "O"});
    }
    for (int i = 0; i < 40; ++i) {
        labels.push_back({{15 + i % 4, 15 + i / 4 % 4}, 1, colours[i % 3], false, "O"});
    }
    labels.push_back({{5, 5}, 1, Qt::darkGreen, true, "N"});
    return labels;
}

void draw_label(RenderCanvas& canvas, const Label& label) {
    canvas.set_font_size(label.points);
    canvas.font_colour = label.colour;
    canvas.brush_solid = label.boxed;
    canvas.brush_colour = Qt::white;
    canvas.text_out(label.at.x(), label.at.y(), label.text);
}

TEST(VectorLabels, CrowdedLabelsShowWhatDrawingEachInTurnShows) {
    const struct {
        const char* name;
        std::vector<Label> labels;
    } cases[] = {{"crowded", crowded_labels()},
                 {"piled", piled_labels()},
                 {"outnumbered", outnumbered_labels()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Label>& labels = c.labels;
        // Lines under the labels, as a molecule's bonds, in the first label's colour: texts
        // that no box meets may go first.
        const auto draw_lines = [&](RenderCanvas& canvas) {
            canvas.pen_colour = labels.front().colour;
            for (int y = 4; y < kCanvasSize.height(); y += 9) {
                canvas.line(QPoint(0, y), QPoint(kCanvasSize.width(), y + 5));
            }
        };
        const QByteArray together = svg_of([&](RenderCanvas& canvas) {
            draw_lines(canvas);
            for (const Label& label : labels) {
                draw_label(canvas, label);
            }
        });
        // A canvas draws what waits when it ends: one a label draws each before the next.
        const QByteArray in_turn = svg_painted([&](QPainter& painter) {
            {
                RenderCanvas canvas(painter, false);
                draw_lines(canvas);
            }
            for (const Label& label : labels) {
                RenderCanvas canvas(painter, false);
                draw_label(canvas, label);
            }
        });
        for (const double scale : {1.0, 1.5, 3.0}) {
            SCOPED_TRACE(scale);
            // Antialiased, a box and a text that only share a pixel blend it in their order.
            const QImage expected = rasterised(in_turn, scale, true);
            const QImage shown = rasterised(together, scale, true);
            int differing = 0;
            for (int y = 0; y < expected.height(); ++y) {
                for (int x = 0; x < expected.width(); ++x) {
                    differing += expected.pixel(x, y) != shown.pixel(x, y) ? 1 : 0;
                }
            }
            EXPECT_EQ(differing, 0);
        }
    }
}

}  // namespace
}  // namespace quorvane::rendering
