/*
 * Tests TProteinRenderer by drawing render-info texts into images and checking error messages,
 * measured boxes and where given colours land. Each helper builds a new renderer per call, so no
 * case sees another's settings or last error. drawing renders into a 700 by 300 image and can hand
 * back LastError. failure_of keeps only that error. box_of measures on a one-pixel image, since
 * BoundingBox needs a painter but draws nothing. Pixel checks find a chain's band by kOddChain or
 * kEvenChain and read other colours through colour_area's count, box and bands.
 */
#include "clients/rendering/protein_renderer.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QSet>
#include <string>
#include <vector>

#include "clients/rendering/render_info/render_info_errors.h"
#include "clients/rendering/render_test_support.h"

namespace quorvane::rendering {
namespace {

using test::colour_area;
using test::drawn_image;

// A header whose first, third, fourth and fifth fields, as the error messages below name them,
// give a cell size of 10, 20 letters per line, one row and three residues. Tests append records
// and ":ED" to it.
const std::string kHead = ":QVN_SEQ_RNDR_INFO_V1:BB10,5,20,1,3";
// Background of an odd-numbered chain's band; even chains use kEvenChain, so tests find a chain's
// cells by these colours.
const QColor kOddChain(192, 220, 192);
const QColor kEvenChain(166, 202, 240);
// The bar marking a modified end of an odd chain; an even chain's bar is aqua instead.
const QColor kLime(0, 255, 0);

// Render keeps a bad text's message in LastError rather than throwing, so the error is read after
// drawing; a null pointer skips it.
QImage drawing(const std::string& text, bool one_letter = true, std::string* error = nullptr) {
    return drawn_image(700, 300, 10, [&](QPainter& painter) {
        TProteinRenderer renderer;
        renderer.SetOneLetterResidues(one_letter);
        renderer.Render(painter, QRect(0, 0, 700, 300), text);
        if (error != nullptr) {
            *error = renderer.LastError();
        }
    });
}

// Empty when the text drew without error; the image itself is dropped.
std::string failure_of(const std::string& text, bool one_letter = true) {
    std::string error;
    drawing(text, one_letter, &error);
    return error;
}

QRect box_of(const std::string& text, bool one_letter = true) {
    QRect box;
    drawn_image(1, 1, 10, [&](QPainter& painter) {
        TProteinRenderer renderer;
        renderer.SetOneLetterResidues(one_letter);
        box = renderer.BoundingBox(painter, text);
    });
    return box;
}

TEST(ProteinRenderer, EveryBadTextIsDrawnAsItsMessageAndMeasuredAsOnePixel) {
    struct Case {
        std::string text;
        std::string message;
        bool one_letter = true;
    };
    // Each message is what follows "EProteinRenderer: " in LastError. one_letter is false only in
    // the case whose message names an invalid one-letter code. The last two cases differ by one:
    // 2147483647 parses as an int and then fails the row range, which for 20 residues at 20 a line
    // is 0..1, while 2147483648 does not fit an int and is rejected as not an integer.
    const std::vector<Case> cases = {
        {":QVN_SEQ_RNDR_INFO_V2:BB10,5,20,1,3:ED",
         "Rendering info must start with header \":QVN_SEQ_RNDR_INFO_V1\"."},
        {":QVN_SEQ_RNDR_INFO_V1:CH10,5,20,1,3:ED",
         "Rendering header must be followed by a bounding box \":BB\"."},
        {kHead + ":ED ", "Rendering info must end with an End-of-Data tag \":ED\"."},
        {":QVN_SEQ_RNDR_INFO_V1:BB10,5,20,1,three:ED",
         "Error reading bounding box: 'three' is not a valid integer value."},
        {":QVN_SEQ_RNDR_INFO_V1:BB10,5,20,1:ED", "Error reading bounding box: Missing \",\"."},
        {kHead + ":CH1:ED", "Error rendering chain: Missing \",\"."},
        {kHead + ":CH,00,ABC:ED", "Error rendering chain: Missing value."},
        {kHead + ":CH1,00,:ED", "Error rendering chain: Empty chain"},
        {kHead + ":CH1,20,ABC:ED", "Error rendering chain: Invalid N-terminal modification flag."},
        {kHead + ":CH1,0x,ABC:ED", "Error rendering chain: Invalid C-terminal modification flag."},
        {kHead + ":CH1,00;ABC:ED",
         "Error rendering chain: Invalid delimiter after terminal modification flags."},
        {kHead + ":XL1:ED", "Error reading cycle: Invalid cyclization terminal flags."},
        {kHead + ":XL12,1,2,5,0,5,-2:ED",
         "Error reading cycle: Invalid cyclization terminal flag."},
        {kHead + ":XL11;1,2,5,0,5,-2:ED",
         "Error reading cycle: Invalid cyclization terminal flag end delimiter."},
        {kHead + ":SS1,2,5,0:ED", "Error rendering disulfide bridge: Missing \",\"."},
        {kHead + ":CH1,00,ABC:ED", "Error rendering chain: Invalid one letter code \"B\".", false},
        {kHead + ":ZZ1:ED", "Unsupported render info tag \":ZZ\"."},
        {kHead + ":CH-1,00,ACD:ED", "Error rendering chain: Invalid chain number (-1)."},
        // Header values that would divide by zero or loop without end.
        {":QVN_SEQ_RNDR_INFO_V1:BB0,5,20,1,3:ED",
         "Error reading bounding box: Cell size out of range (0). Must be 1..2147483647."},
        {":QVN_SEQ_RNDR_INFO_V1:BB10,5,0,1,3:ED",
         "Error reading bounding box: Letters per line out of range (0). Must be 1..2147483647."},
        {":QVN_SEQ_RNDR_INFO_V1:BB10,5,-3,1,3:ED",
         "Error reading bounding box: Letters per line out of range (-3). Must be 1..2147483647."},
        // A header that promises more residues than its records can hold: a million rows of
        // nothing.
        {":QVN_SEQ_RNDR_INFO_V1:BB10,5,1,1000000,1000000:ED",
         "Error reading bounding box: Residue count (1000000) is more than the text holds."},
        {":QVN_SEQ_RNDR_INFO_V1:BB10,5,20,1,12:CH1,00,ACD:ED",
         "Error reading bounding box: Residue count (12) is more than the text holds."},
        {":QVN_SEQ_RNDR_INFO_V1:BB10,5,20,1,1000001:ED",
         "Error reading bounding box: Residue count out of range (1000001). Must be 0..1000000."},
        {":QVN_SEQ_RNDR_INFO_V1:BB10,5,20,2147483647,20:CH1,00,A:ED",
         "Error reading bounding box: Number of rows out of range (2147483647). Must be 0..1."},
        {":QVN_SEQ_RNDR_INFO_V1:BB10,5,20,2147483648,20:CH1,00,A:ED",
         "Error reading bounding box: '2147483648' is not a valid integer value."},
    };
    // The streamed text names the failing case in the test output.
    for (const Case& c : cases) {
        EXPECT_EQ(failure_of(c.text, c.one_letter), "EProteinRenderer: " + c.message) << c.text;
        // Measuring reads the header only.
        const bool bad_header =
            c.message.starts_with("Rendering") || c.message.starts_with("Error reading bounding");
        // Only header faults, whose messages start with "Rendering" or "Error reading bounding",
        // make the measured box one pixel. A bad record after a good header, such as ":CH1:ED",
        // still measures normally. The missing end tag counts as a header fault, since its message
        // starts with "Rendering", so measuring checks it too.
        EXPECT_EQ(box_of(c.text, c.one_letter) == QRect(0, 0, 1, 1), bad_header) << c.text;
    }
}

TEST(ProteinRenderer, AnUnknownRequestIsRaisedToTheCaller) {
    drawn_image(1, 1, 10, [](QPainter& painter) {
        TProteinRenderer renderer;
        try {
            // A request code the renderer does not know is thrown to the caller as
            // EProteinRenderer, instead of being kept in LastError like a bad text; the code 7 is
            // rejected this way.
            renderer.ProcessRenderInfo(painter, QRect(), kHead + ":ED", 7);
            // Reached only when ProcessRenderInfo returns normally, which fails the test.
            ADD_FAILURE() << "no exception";
        } catch (const EProteinRenderer& error) {
            EXPECT_STREQ(error.what(),
                         "Internal bug: Invalid request sent to ProcessRenderInfo (7).");
        }
    });
}

TEST(ProteinRenderer, AnEmptyTextSaysSoAndMeasuresOnePixel) {
    // An empty text measures one pixel, like a bad header.
    EXPECT_EQ(box_of(""), QRect(0, 0, 1, 1));
    // The message drawn instead is black: more than 50 pixels of it, at least 10 pixels in from
    // the top and left edges, in a single band.
    const test::ColourArea text = colour_area(drawing(""), Qt::black);
    EXPECT_GT(text.count, 50);
    EXPECT_GE(text.box.left(), 10);
    EXPECT_GE(text.box.top(), 10);
    EXPECT_EQ(text.bands.size(), 1u);
}

TEST(ProteinRenderer, BoxIsOneCellWiderThanTheResiduesOfARow) {
    drawn_image(1, 1, 10, [](QPainter& painter) {
        // Expected sizes are built from the painter's own font and device, so the test holds
        // whatever font is in use.
        const QFontMetrics metrics(painter.font(), painter.device());
        const int tw = metrics.horizontalAdvance('W');
        const int th = metrics.height();
        // A cell is 0.15 W wide (10 grid units at W / 10 * (5 / 10 + 1)), 10 units high at
        // H / 10; the margin seven Ws. Three residues need four cells.
        TProteinRenderer renderer;
        renderer.SetOneLetterResidues(true);
        // One row of 15 units plus the 5 more is 20 units at H / 10, that is 2 H. Four cells of
        // 1.5 W are 6 W, rounded before the 7 W margin is added.
        EXPECT_EQ(renderer.BoundingBox(painter, kHead + ":CH1,00,ACD:ED"),
                  QRect(0, 0, static_cast<int>(std::nearbyint(6.0 * tw)) + 7 * tw, 2 * th));
        // Three-letter codes: cells three times wider. 45 residues on 20 a line: 21 cells,
        // 3 rows of 15 units and 5 more.
        renderer.SetOneLetterResidues(false);
        // 45 residues at 20 a line fill rows of 20, 20 and 5: 3 × 15 + 5 = 50 units, 5 H. Twenty
        // cells plus one make 21 cells of 4.5 W, which is 94.5 W.
        EXPECT_EQ(renderer.BoundingBox(painter, ":QVN_SEQ_RNDR_INFO_V1:BB10,5,20,3,45:CH1,00," +
                                                    std::string(45, 'A') + ":ED"),
                  QRect(0, 0, static_cast<int>(std::nearbyint(94.5 * tw)) + 7 * tw,
                        static_cast<int>(std::nearbyint(5.0 * th))));
    });
}

// No loop runs over the letters per line: any positive number draws, and one above the
// residues draws what the residues need.
TEST(ProteinRenderer, LettersPerLineBeyondTheResiduesDrawOneRow) {
    // Shared tail: one row, nine residues, a nine-residue chain with its C-terminal end modified,
    // and a disulfide bridge record.
    const std::string residues = ",1,9:CH1,01,CYIQNCPLG:SS1,6,5,0,5,-2,55,-2,55,0:ED";
    // Nine a line is exactly the residue count: the reference that every larger value must match.
    const QImage nine = drawing(":QVN_SEQ_RNDR_INFO_V1:BB10,5,9" + residues);
    // Values up to the largest int must neither change the picture nor fail; the error is streamed
    // to show why one did.
    for (const char* per_line : {"20", "1000000", "2000000", "2147483647"}) {
        std::string error;
        EXPECT_EQ(drawing(":QVN_SEQ_RNDR_INFO_V1:BB10,5," + std::string(per_line) + residues, true,
                          &error),
                  nine)
            << per_line << " " << error;
    }
}

// Rows outside the canvas are left out: what a window shows of a long sequence, scrolled
// anywhere, is the same part of the whole drawing.
TEST(ProteinRenderer, AWindowOnALongSequenceShowsThatPartOfTheWholeDrawing) {
    // A 700-letter chain cycling through twenty residue letters, with a "3" in front of every
    // eleventh one (i = 0, 11, 22, …).
    std::string letters;
    for (int i = 0; i < 700; ++i) {
        letters += i % 11 == 0 ? "3" : "";
        letters += "ACDEFGHIKLMNPQRSTVWY"[i % 20];
    }
    for (const bool one_letter : {true, false}) {
        SCOPED_TRACE(one_letter ? "one-letter codes" : "three-letter codes");
        // Seven a line for two chains of 700 gives 1400 residues in 1400 / 7 = 200 rows.
        const std::string text = ":QVN_SEQ_RNDR_INFO_V1:BB10,5,7,200,1400:CH1,11," + letters +
                                 ":CH2,10," + letters + ":SS1,6,25,3,25,1300,45,1300:ED";
        QRect measured;
        drawn_image(1, 1, 10, [&](QPainter& painter) {
            TProteinRenderer renderer;
            renderer.SetOneLetterResidues(one_letter);
            measured = renderer.BoundingBox(painter, text);
        });
        // The whole drawing must be far taller than the 250-pixel windows for the scrolled tops
        // below to show different parts.
        ASSERT_GT(measured.height(), 3000);
        const auto drawn = [&](int width, int height, QPoint origin) {
            return drawn_image(width, height, 10, [&](QPainter& painter) {
                TProteinRenderer renderer;
                renderer.SetOneLetterResidues(one_letter);
                // Each window draws at the full measured size, moved up by top, so its 250 rows
                // are rows top to top + 249 of the whole.
                renderer.Render(painter, QRect(origin, measured.size()), text);
                EXPECT_EQ(renderer.LastError(), "");
            });
        };
        const QImage whole = drawn(measured.width(), measured.height(), QPoint(0, 0));
        // Tops 0 and 1 test a one-pixel shift, and the last window ends at the drawing's bottom
        // edge.
        for (const int top : {0, 1, 777, 1500, measured.height() - 250}) {
            const QImage window = drawn(measured.width(), 250, QPoint(0, -top));
            EXPECT_EQ(window, whole.copy(0, top, measured.width(), 250)) << "scrolled to " << top;
        }
    }
}

// With UseGdiPlus the bitmap method blends edges (colours between the drawing's own appear)
// and leaves the painter's pen and brush as they were; without, it draws exactly as Render.
TEST(ProteinRenderer, TheAntialiasedPathBlendsEdgesAndLeavesThePainterAlone) {
    // Five a line in two rows hold nine residues, with both chain ends modified, prefixed residues
    // and a bridge, so edges of several kinds get blended.
    const std::string text =
        ":QVN_SEQ_RNDR_INFO_V1:BB10,5,5,2,9:CH1,11,C2YIQN1CPLG:SS1,6,5,0,5,-2,25,-2,25,0:ED";
    // Counts distinct pixel values; blending adds shades between the drawing's own colours.
    const auto colours_of = [](const QImage& image) {
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                colours.insert(image.pixel(x, y));
            }
        }
        return colours.size();
    };
    // The painter gets a blue pen and a yellow brush first, so a path that leaves them alone can
    // be seen to do so.
    const auto drawn = [&](bool use_gdi_plus, bool bitmap) {
        return drawn_image(300, 120, 14, [&](QPainter& painter) {
            painter.setPen(Qt::blue);
            painter.setBrush(Qt::yellow);
            TProteinRenderer renderer;
            renderer.SetOneLetterResidues(true);
            renderer.SetUseGdiPlus(use_gdi_plus);
            if (bitmap) {
                renderer.RenderAsBitmap(painter, QRect(0, 0, 300, 120), text);
            } else {
                renderer.Render(painter, QRect(0, 0, 300, 120), text);
            }
            EXPECT_EQ(renderer.LastError(), "");
            // Both paths leave antialiasing off on the painter afterwards.
            EXPECT_FALSE(painter.testRenderHint(QPainter::Antialiasing));
            if (use_gdi_plus) {  // drawn as on a canvas of its own
                EXPECT_EQ(painter.pen().color(), QColor(Qt::blue));
                EXPECT_EQ(painter.brush().color(), QColor(Qt::yellow));
            }
        });
    };
    const QImage plain = drawn(false, false);
    EXPECT_EQ(drawn(false, true), plain) << "without UseGdiPlus the bitmap method is Render";
    const QImage smooth = drawn(true, true);
    EXPECT_NE(smooth, plain);
    // More than 20 extra colours marks blended edges, not a stray pixel or two.
    EXPECT_GT(colours_of(smooth), colours_of(plain) + 20);
    // The same drawing: the chain's background covers the same cells.
    EXPECT_EQ(colour_area(smooth, kOddChain).box.top(), colour_area(plain, kOddChain).box.top());
}

TEST(ProteinRenderer, ModifiedChainEndsGetABarAtTheirEnd) {
    // The band of a three-residue chain with no modified end gives the reference edges for the
    // bars.
    const QRect band = colour_area(drawing(kHead + ":CH1,00,A2CD:ED"), kOddChain).box;
    ASSERT_FALSE(band.isEmpty());
    // N-terminal modified: a bar at the first cell's left edge, none at the last cell.
    const QRect n_bar = colour_area(drawing(kHead + ":CH1,10,A2CD:ED"), kLime).box;
    ASSERT_FALSE(n_bar.isEmpty());
    // A bar may sit one pixel off the band's left edge; at the right edge two pixels are allowed.
    EXPECT_NEAR(n_bar.left(), band.left(), 1);
    // A third of a three-cell band is one cell, so the N-terminal bar stays within the first cell.
    EXPECT_LT(n_bar.right(), band.left() + band.width() / 3);
    // C-terminal modified: at the last cell's right edge.
    const QRect c_bar = colour_area(drawing(kHead + ":CH1,01,A2CD:ED"), kLime).box;
    ASSERT_FALSE(c_bar.isEmpty());
    EXPECT_NEAR(c_bar.right(), band.right(), 2);
    EXPECT_GT(c_bar.left(), band.right() - band.width() / 3);
    // Even chains: aqua.
    EXPECT_GT(colour_area(drawing(kHead + ":CH2,10,ACD:ED"), QColor(0, 255, 255)).count, 0);
    EXPECT_EQ(colour_area(drawing(kHead + ":CH2,10,ACD:ED"), kLime).count, 0);
}

TEST(ProteinRenderer, DFormResiduesAreStruckThroughInWhiteAndModifiedOnesRed) {
    // In "A2C1D" the 2 marks the C that follows it, and the 1 marks the D that follows it.
    const QImage image = drawing(kHead + ":CH1,00,A2C1D:ED");
    const QRect band = colour_area(image, kOddChain).box;
    // Three residues make three equal cells, so a third of the band is one cell.
    const int third = band.width() / 3;
    // Counts white inside one cell, one pixel in from each side, so the band's edges and
    // neighbouring cells stay out.
    const auto white_in = [&](int cell) {
        return colour_area(image.copy(band.left() + cell * third + 1, band.top() + 1, third - 2,
                                      band.height() - 2),
                           Qt::white)
            .count;
    };
    EXPECT_EQ(white_in(0), 0);
    EXPECT_GT(white_in(1), 10);
    EXPECT_EQ(white_in(2), 0);
    // The modified D is red and the only red thing.
    const QRect red = colour_area(image, QColor(255, 0, 0)).box;
    // The red area starts in the third cell, with two pixels of slack.
    EXPECT_GE(red.left(), band.left() + 2 * third - 2);
}

TEST(ProteinRenderer, ChainsContinueOnOneGridInAlternatingColours) {
    // The header counts four residues; two chains of two fill them on one row of 20.
    const QImage image = drawing(":QVN_SEQ_RNDR_INFO_V1:BB10,5,20,1,4:CH1,00,AC:CH2,00,DE:ED");
    const QRect first = colour_area(image, kOddChain).box;
    const QRect second = colour_area(image, kEvenChain).box;
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    // Chain 2 goes on in the cell right after chain 1, on the same row.
    EXPECT_EQ(first.top(), second.top());
    EXPECT_NEAR(second.left(), first.right() + 1, 1);
    // Chain 0 (an unexpressed part) has no band.
    const QImage unexpressed = drawing(kHead + ":CH0,00,ACD:ED");
    EXPECT_EQ(
        colour_area(unexpressed, kOddChain).count + colour_area(unexpressed, kEvenChain).count, 0);
}

TEST(ProteinRenderer, TheFourthBridgeTakesTheFirstColourAgain) {
    // Four rows of 20 residues; bridge k runs through the gap below row k.
    std::string text = ":QVN_SEQ_RNDR_INFO_V1:BB10,5,20,4,80:CH1,00," + std::string(80, 'C');
    for (int k = 0; k < 4; ++k) {
        // Worked: y is 12, 27, 42 and 57 for k = 0 to 3, and each bridge runs from x 5 to 195.
        const std::string y = std::to_string(15 * k + 12);
        text += ":SS1,2,5," + y + ",195," + y;
    }
    text += ":ED";
    const QImage image = drawing(text);
    // Bands in y order: the first and fourth bridges are red, the second orange and the third
    // pink, so the colours repeat every three.
    const std::vector<int> red = colour_area(image, QColor(255, 0, 0)).bands;
    const std::vector<int> orange = colour_area(image, QColor(255, 100, 0)).bands;
    const std::vector<int> pink = colour_area(image, QColor(255, 0, 100)).bands;
    ASSERT_EQ(red.size(), 2u);
    ASSERT_EQ(orange.size(), 1u);
    ASSERT_EQ(pink.size(), 1u);
    EXPECT_LT(red[0], orange[0]);
    EXPECT_LT(orange[0], pink[0]);
    EXPECT_LT(pink[0], red[1]);
    // Other crosslinks cycle through greens.
    const QImage cycles = drawing(kHead + ":CH1,00,ACD:XL11,1,3,4,0,4,-2,26,-2,26,0:ED");
    EXPECT_GT(colour_area(cycles, QColor(0, 220, 0)).count, 0);
}

TEST(ProteinRenderer, ScaledDrawingGrowsAndShrinksWithTheFont) {
    const std::string text = kHead + ":CH1,00,ACD:ED";
    drawn_image(600, 400, 10, [&](QPainter& painter) {
        TProteinRenderer renderer;
        // Fitted to 600 by 400, three residues grow the font above 10 points while the box still
        // fits.
        renderer.RenderScaled(painter, QRect(0, 0, 600, 400), text, 10, true);
        EXPECT_GT(painter.font().pointSize(), 10);
        EXPECT_LE(renderer.BoxWidth(), 600);
        EXPECT_LE(renderer.BoxHeight(), 400);
        // Fitted to 60 by 40, the font shrinks below 10 points so that the width fits.
        renderer.RenderScaled(painter, QRect(0, 0, 60, 40), text, 10, false);
        EXPECT_LT(painter.font().pointSize(), 10);
        EXPECT_LE(renderer.BoxWidth(), 60);
    });
    // A text that cannot be measured is one pixel: the font is capped, not millions of points.
    drawn_image(600, 400, 10, [&](QPainter& painter) {
        TProteinRenderer renderer;
        // A bad text measures one pixel, so fitting it to 2000 pixels would scale the font 2000
        // times; the font stays at most 2000 points, and the error is recorded.
        renderer.RenderScaled(painter, QRect(0, 0, 2000, 2000), "bad", 10, false);
        EXPECT_NE(renderer.LastError(), "");
        EXPECT_LE(painter.font().pointSize(), 2000);
    });
}

}  // namespace
}  // namespace quorvane::rendering
