/*
 * Tests the picture panel through its buttons and accessors on a shown widget holding the oxytocin
 * preview file. The tests cover zoom steps and limits, scroll bars that appear and move the
 * picture, fitting, the formats a copy puts on the clipboard, and the caption that replaces the
 * picture. ShownPanel builds, shows and paints a panel so that its bars are laid out before a test
 * looks at them. stray_ink and ink compare two raster pictures with a one-pixel tolerance, so the
 * copied PNG can be checked against a rendering of the copied SVG.
 */
#include "clients/rendering/paint_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QToolButton>

#include "clients/rendering/render_test_support.h"
#include "clients/shared/preview_file.h"

namespace quorvane::rendering {
namespace {

// Read once, on first use, and shared by every test; the path is relative to the working directory
// the tests run in.
const quorvane::client::RenderInfoPreviewFile& oxytocin() {
    static const auto file =
        quorvane::client::ReadPreviewFile("../shared/testdata/oxytocin.preview");
    return file;
}

// A panel shown in a window of the size, painted once so that its bars are laid out.
struct ShownPanel {
    ShownPanel(PictureKind kind, PicturePanelStyle style, QSize size) {
        // A widget cannot be built before the GUI application exists.
        test::ensure_gui_application();
        panel = std::make_unique<PicturePanel>(kind, style);
        const auto& file = oxytocin();
        if (kind == PictureKind::kSequence) {
            panel->SetRenderInfo(file.SequenceRenderInfo, file.SequenceOneLetterCodes);
        } else {
            panel->SetRenderInfo(file.MoleculeRenderInfo, file.MoleculeOneLetterCodes);
        }
        panel->resize(size);
        panel->show();
        settle();
    }
    // Paints and lets the layout follow the bars that painting showed or hid.
    QImage settle() {
        QImage image;
        // Painting can show or hide a bar, which changes the canvas size, which can change whether
        // a bar is needed. Repeating the event processing and the grab lets the layout reach a
        // steady state, and the last grab is returned.
        for (int round = 0; round < 3; ++round) {
            QApplication::processEvents();
            image = panel->Canvas()->grab().toImage();
            QApplication::processEvents();
        }
        return image;
    }
    std::unique_ptr<PicturePanel> panel;
};

// The preview window's settings: antialiased, molecule start zoom 1.0, a fit that fills the room
// and shrinks the sequence font, and no notice when the bitmap is refused.
PicturePanelStyle preview_style() {
    return {.antialiased = true,
            .molecule_start_zoom = 1.0,
            .molecule_fit_measure_zoom = 1.0,
            .shrink_sequence_fit = true,
            .tell_when_bitmap_refused = false,
            .copy_hint = QStringLiteral("Copy graphics (right-click for options)")};
}

TEST(PicturePanel, ZoomButtonsStepTheZoomWithinItsLimits) {
    ShownPanel molecule(PictureKind::kMolecule, preview_style(), QSize(300, 300));
    for (int i = 0; i < 3; ++i) {
        molecule.panel->ZoomInButton()->click();
    }
    // From the start zoom of 1.0, three clicks give 1.2 × 1.2 × 1.2 = 1.728, so each click
    // multiplies by 1.2. The label rounds 172.8 to 173%.
    EXPECT_NEAR(molecule.panel->MoleculeZoom(), 1.728, 1e-12);
    EXPECT_EQ(molecule.panel->ZoomLabel()->text(), "173%");
    // Forty more clicks would pass 2000%, so the label stopping there shows the upper limit.
    // Eighty clicks out likewise reach the lower limit of 10%.
    for (int i = 0; i < 40; ++i) {
        molecule.panel->ZoomInButton()->click();
    }
    EXPECT_EQ(molecule.panel->ZoomLabel()->text(), "2000%");
    for (int i = 0; i < 80; ++i) {
        molecule.panel->ZoomOutButton()->click();
    }
    EXPECT_EQ(molecule.panel->ZoomLabel()->text(), "10%");

    ShownPanel sequence(PictureKind::kSequence, PicturePanelStyle{}, QSize(300, 150));
    EXPECT_EQ(sequence.panel->ZoomLabel()->text(), "100%");
    // From size 5 a zoom out is expected to give 3, while at 4 the size stays at 4. These two
    // cases pin down the sequence zoom's step and its floor.
    sequence.panel->SetSequenceFontSize(5);
    sequence.panel->ZoomOutButton()->click();
    EXPECT_EQ(sequence.panel->SequenceFontSize(), 3);
    sequence.panel->SetSequenceFontSize(4);
    sequence.panel->ZoomOutButton()->click();
    EXPECT_EQ(sequence.panel->SequenceFontSize(), 4);
}

TEST(PicturePanel, ScrollBarsComeWithALargePictureAndMoveIt) {
    ShownPanel shown(PictureKind::kMolecule, preview_style(), QSize(260, 200));
    PicturePanel& panel = *shown.panel;
    // At 0.3 the molecule fits in 260 x 200, so both bars stay hidden; at 4.0 all three scroll
    // widgets show and the offset starts at the origin.
    panel.SetMoleculeZoom(0.3);
    shown.settle();
    EXPECT_TRUE(panel.HorizontalStrip()->isHidden());
    EXPECT_TRUE(panel.VerticalBar()->isHidden());
    panel.SetMoleculeZoom(4.0);
    const QImage start = shown.settle();
    ASSERT_FALSE(panel.HorizontalStrip()->isHidden());
    ASSERT_FALSE(panel.HorizontalBar()->isHidden());
    ASSERT_FALSE(panel.VerticalBar()->isHidden());
    EXPECT_EQ(panel.ScrollOffset(), QPoint(0, 0));

    panel.HorizontalBar()->setValue(panel.HorizontalBar()->maximum());
    const QImage scrolled = shown.settle();
    // At the end of the bar the picture's right edge plus the margin meets the panel's edge.
    const QSize picture = panel.PictureSize();
    // The expected offset subtracts the vertical bar's width from the canvas width, so the room
    // the picture scrolls in is the canvas minus that bar.
    EXPECT_EQ(panel.ScrollOffset().x(),
              -(picture.width() + 40 - panel.Canvas()->width() - panel.VerticalBar()->width()));
    // A different grab shows that moving the bar really moved the drawing, not only the offset.
    EXPECT_NE(start, scrolled);

    // Fitting brings the whole picture into view and the bars go.
    panel.FitButton()->click();
    shown.settle();
    EXPECT_LE(panel.PictureSize().width() + 40, panel.Canvas()->width());
    EXPECT_LE(panel.PictureSize().height() + 40, panel.Canvas()->height());
    EXPECT_TRUE(panel.HorizontalStrip()->isHidden());
    EXPECT_TRUE(panel.VerticalBar()->isHidden());
    EXPECT_EQ(panel.ScrollOffset(), QPoint(0, 0));
}

TEST(PicturePanel, SequenceFitNeverGoesBelowFontSizeFour) {
    // A 60 x 20 panel has no room even for the smallest font, so the fit stops at 4. A 900 x 300
    // panel lets the fit grow past the default 8 without needing a horizontal bar.
    ShownPanel shown(PictureKind::kSequence, preview_style(), QSize(60, 20));
    shown.panel->SetSequenceFontSize(40);
    shown.settle();
    shown.panel->Fit();
    EXPECT_EQ(shown.panel->SequenceFontSize(), 4);

    ShownPanel roomy(PictureKind::kSequence, preview_style(), QSize(900, 300));
    roomy.panel->Fit();
    EXPECT_GT(roomy.panel->SequenceFontSize(), 8);
    roomy.settle();
    EXPECT_TRUE(roomy.panel->HorizontalStrip()->isHidden());
}

TEST(PicturePanel, FitOnAnEmptyPictureChangesNothing) {
    test::ensure_gui_application();
    // No render info was set, so the picture is empty.
    PicturePanel panel(PictureKind::kMolecule, preview_style());
    panel.resize(300, 300);
    panel.SetMoleculeZoom(1.5);
    panel.Fit();
    EXPECT_EQ(panel.MoleculeZoom(), 1.5);
    // Measured once, the molecule renderer gives that box again for an empty text.
    panel.SetRenderInfo(oxytocin().MoleculeRenderInfo, false);
    // With the empty text, PictureSize stays non-empty (the renderer's remembered box), yet Fit
    // must still leave the zoom at 1.5.
    EXPECT_FALSE(panel.PictureSize().isEmpty());
    panel.SetRenderInfo("", false);
    panel.Fit();
    EXPECT_EQ(panel.MoleculeZoom(), 1.5);
    PicturePanel sequence(PictureKind::kSequence, preview_style());
    sequence.resize(300, 300);
    sequence.Fit();
    // 8 is the sequence font's 100%, untouched by a fit of an empty picture.
    EXPECT_EQ(sequence.SequenceFontSize(), 8);
}

// Dark pixels of one picture without a dark pixel at or next to the same place in the other.
int stray_ink(const QImage& one, const QImage& other) {
    // A pixel is dark when its grey level is below 160; anything outside the image never counts as
    // dark.
    auto dark = [](const QImage& image, int x, int y) {
        return x >= 0 && y >= 0 && x < image.width() && y < image.height() &&
               qGray(image.pixel(x, y)) < 160;
    };
    int stray = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            if (!dark(one, x, y)) {
                continue;
            }
            // Looks through the 3 x 3 neighbourhood in the other picture, so a stroke shifted by
            // one pixel between the two renderings adds nothing.
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy) {
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    near = dark(other, x + dx, y + dy);
                }
            }
            stray += near ? 0 : 1;
        }
    }
    return stray;
}

int ink(const QImage& image) {
    // A null image has no dark pixels, so every dark pixel of the image is stray: this counts all
    // its ink.
    return stray_ink(image, QImage());
}

TEST(PicturePanel, CopyOffersPngAndSvgOfTheSamePicture) {
    for (PictureKind kind : {PictureKind::kSequence, PictureKind::kMolecule}) {
        SCOPED_TRACE(kind == PictureKind::kSequence ? "sequence" : "molecule");
        ShownPanel shown(kind, PicturePanelStyle{}, QSize(300, 200));
        // Both zooms are set on every pass, but only the one matching the panel's kind affects its
        // picture.
        shown.panel->SetSequenceFontSize(12);
        shown.panel->SetMoleculeZoom(2.0);
        // Cleared first, so the formats found afterwards must come from this copy.
        QApplication::clipboard()->clear();
        shown.panel->CopyButton()->click();

        const QMimeData* data = QApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        ASSERT_TRUE(data->hasFormat("image/png"));
        ASSERT_TRUE(data->hasFormat("image/svg+xml"));
        QImage png;
        ASSERT_TRUE(png.loadFromData(data->data("image/png"), "PNG"));
        EXPECT_EQ(png.size(), shown.panel->PictureSize());

        QSvgRenderer svg(data->data("image/svg+xml"));
        ASSERT_TRUE(svg.isValid());
        EXPECT_EQ(svg.defaultSize(), png.size());
        // The SVG is drawn on white at the PNG's size, so the two rasters can be compared pixel
        // for pixel.
        QImage drawn = test::white_image(png.width(), png.height());
        QPainter painter(&drawn);
        svg.render(&painter);
        painter.end();

        const int png_ink = ink(png);
        ASSERT_GT(png_ink, 200) << "a picture, not an empty bitmap";
        // The check runs both ways, each allowing under 5% of its own ink, so neither picture may
        // hold marks the other lacks.
        EXPECT_LT(stray_ink(png, drawn), png_ink / 20);
        EXPECT_LT(stray_ink(drawn, png), ink(drawn) / 20);
    }
}

TEST(PicturePanel, CopyLeavesOutTheFormatsNotWanted) {
    ShownPanel shown(PictureKind::kMolecule, preview_style(), QSize(300, 200));
    // Bitmap not wanted: only the SVG format is present.
    auto svg_only = shown.panel->PictureData({.bitmap = false, .svg = true}, true);
    ASSERT_NE(svg_only, nullptr);
    EXPECT_FALSE(svg_only->hasFormat("image/png"));
    EXPECT_TRUE(svg_only->hasFormat("image/svg+xml"));
    // bitmap_allowed false drops the PNG even when it is wanted. With only the bitmap wanted,
    // nothing is left, so the result is nullptr.
    auto refused = shown.panel->PictureData({.bitmap = true, .svg = true}, false);
    EXPECT_FALSE(refused->hasFormat("image/png"));
    EXPECT_EQ(shown.panel->PictureData({.bitmap = true, .svg = false}, false), nullptr);
}

TEST(PicturePanel, CaptionTakesThePicturesPlace) {
    ShownPanel shown(PictureKind::kSequence, preview_style(), QSize(300, 200));
    // The caption hides the picture; setting render info shows it again.
    shown.panel->ShowCaption("No such file");
    EXPECT_FALSE(shown.panel->PictureShown());
    shown.panel->SetRenderInfo(oxytocin().SequenceRenderInfo, true);
    EXPECT_TRUE(shown.panel->PictureShown());
}

}  // namespace
}  // namespace quorvane::rendering
