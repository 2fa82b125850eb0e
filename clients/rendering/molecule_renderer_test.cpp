/*
 * Checks the molecule renderer by drawing render-info texts onto white pictures with the helper
 * drawn_image and counting pixels of chosen colours with colour_area. drawing and failure_of run
 * Render on a fresh renderer for each call, so options and measurements never pass from one case
 * to the next, except where a test keeps one renderer on purpose. box_of measures on a 1 x 1
 * picture, since BoundingBox draws nothing. The tests cover: the message for each bad record, the
 * echo that replaces a failed drawing, the box arithmetic and pen width, the colours of residues,
 * attachment points, labels and brackets, the culling of off-picture records, the shrink-only
 * scaled drawing, and the antialiased engine.
 */
#include "clients/rendering/molecule_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clients/rendering/render_info/render_info_errors.h"
#include "clients/rendering/render_test_support.h"

namespace quorvane::rendering {
namespace {

using test::colour_area;
using test::drawn_image;

// A version 2 header with coordinate scaling 100 and a 400 x 300 box; at zoom z it measures
// 400*z/6 by 300*z/6 pixels, so zoom 3 gives 200 x 150 and a render unit is half a pixel.
const std::string kHead = ":QVN_MOL_RNDR_INFO_V2:BB100,400,300";
// The same box under the version 3 header, which the bracket tests use.
const std::string kGroupHead = ":QVN_MOL_RNDR_INFO_V3:BB100,400,300";

// Draws the text at the zoom on a white 600 x 400 picture; the renderer's failure, if any,
// in `error`.
QImage drawing(const std::string& text, double zoom = 1, bool one_letter = false,
               std::string* error = nullptr) {
    return drawn_image(600, 400, 10, [&](QPainter& painter) {
        // A fresh renderer for each drawing keeps the one-letter option and the last measurement
        // of one case out of the next.
        TMoleculeRenderer renderer;
        renderer.SetOneLetterResidues(one_letter);
        renderer.Render(painter, QRect(0, 0, 600, 400), text, zoom);
        // LastError is read after Render returns, while the renderer still lives; a null pointer
        // means the caller does not want the text.
        if (error != nullptr) {
            *error = renderer.LastError();
        }
    });
}

// Draws at zoom 1 only to learn the renderer's error text; an empty result means the text was
// drawn.
std::string failure_of(const std::string& text) {
    std::string error;
    drawing(text, 1, false, &error);
    return error;
}

QRect box_of(const std::string& text, double zoom) {
    // Stays the default empty rectangle unless the callback assigns it.
    QRect box;
    drawn_image(1, 1, 10, [&](QPainter& painter) {
        // A temporary renderer is enough because only the returned box is kept.
        box = TMoleculeRenderer().BoundingBox(painter, text, zoom);
    });
    return box;
}

TEST(MoleculeRenderer, EveryBadTextIsDrawnAsItsMessageAndMeasuredAsOnePixel) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::string head = "EMoleculeRenderer: ";
    // The ":ED\n" case shows that a single character after the end tag already counts as a missing
    // end. The last two cases show that :AT is refused after :LB, and :BD is refused after :HA.
    const std::vector<Case> cases = {
        {":QVN_MOL_RNDR_INFO_V1:BB100,1,1:ED",
         "Rendering info must start with header \":QVN_MOL_RNDR_INFO_V2\" or "
         "\":QVN_MOL_RNDR_INFO_V3\"."},
        {":QVN_MOL_RNDR_INFO_V2:BD100,1,1:ED",
         "Rendering header must be followed by a bounding box \":BB\"."},
        {kHead + ":ED\n", "Rendering info must end with an End-of-Data tag \":ED\"."},
        {":QVN_MOL_RNDR_INFO_V2:BB100,x1,1:ED",
         "Error reading bounding box: 'x1' is not a valid integer value."},
        {":QVN_MOL_RNDR_INFO_V2:BB100:ED", "Error reading bounding box: Missing \",\"."},
        {":QVN_MOL_RNDR_INFO_V2:BB0,400,300:ED",
         "Error reading bounding box: Coordinate scaling out of range (0). Must be "
         "1..2147483647."},
        {kHead + ":BD,1,2,3,1.:ED", "Error rendering bond: Missing value."},
        {kHead + ":AT1,2,:ED", "Error rendering atom: Missing string value."},
        {kHead + ":BD1,2,3,4,1:ED",
         "Error rendering bond: Invalid bond info \"1\". Expected two characters."},
        {kHead + ":BD1,2,3,4,4.:ED", "Error rendering bond: Bond cardinality out of range (52)."},
        {kHead + ":BD1,2,3,4,1x:ED",
         "Error rendering bond: Invalid bond stereo configuration (120)."},
        {kHead + ":BD1,2,3,4,2u:ED", "Error rendering bond: Invalid double-bond extra info (117)."},
        {kHead + ":BD1,2,3,4,a3:ED", "Error rendering bond: Invalid APO number (51)."},
        {kHead + ":HB1,2,3,4,4.:ED",
         "Error rendering highlight bond: Bond cardinality out of range (52)."},
        {kHead + ":HA1,2,:ED", "Error rendering highlight atom: Missing string value."},
        {kHead + ":AT1,2,N:HA1,2,N,H2x:ED",
         "Error rendering highlight atom: Invalid hydrogen alignment \"x\". Expected \"a\", "
         "\"b\", \"l\", or \"r\"."},
        {kHead + ":AT1,2,N,H2x:ED",
         "Error rendering atom: Invalid hydrogen alignment \"x\". Expected \"a\", \"b\", "
         "\"l\", or \"r\"."},
        {kGroupHead + ":BR1,2,3,4,5,b:ED",
         "Error rendering bracket: Bracket label alignment + label must be more than 2 "
         "characters: \"b\"."},
        {kGroupHead + ":BR1,2,3,4,5,b3:ED",
         "Error rendering bracket: Bracket label alignment and label are not separated by the "
         "expected comma-delimiter: \"b3\"."},
        {kHead + ":LB1,2,l:ED",
         "Error rendering label: Alignment + label must be more than 2 characters: \"l\"."},
        {kHead + ":LB1,2,lx:ED",
         "Error rendering label: Alignment and label are not separated by the expected "
         "comma-delimiter: \"lx\"."},
        {kHead + ":LB1,2,x,Hi:ED", "Error rendering label: Invalid label alignment \"x\"."},
        {kHead + ":LB1,2,l,Hi:AT1,2,N:ED", "Unsupported render info tag \":AT\"."},
        {kHead + ":HA1,2,N:BD1,2,3,4,1.:ED", "Unsupported render info tag \":BD\"."},
    };
    for (const Case& c : cases) {
        // The whole message is compared, the "EMoleculeRenderer: " prefix included, so any change
        // of wording fails here.
        EXPECT_EQ(failure_of(c.text), head + c.message) << c.text;
        // Measuring reads the header only.
        const bool bad_header =
            c.message.starts_with("Rendering") || c.message.starts_with("Error reading bounding");
        // A failing record still measures as the real box, since measuring never reaches it; only
        // header and bounding-box failures give (0, 0, 1, 1).
        EXPECT_EQ(box_of(c.text, 1) == QRect(0, 0, 1, 1), bad_header) << c.text;
    }
}

TEST(MoleculeRenderer, AnUnknownRequestIsRaisedToTheCaller) {
    drawn_image(1, 1, 10, [](QPainter& painter) {
        TMoleculeRenderer renderer;
        try {
            // Request 2 is neither kDraw nor kMeasure. Unlike a bad text it is not drawn as an
            // echo but raised, so it is caught inside the painter callback.
            renderer.ProcessRenderInfo(painter, QRect(0, 0, 10, 10), kHead + ":ED", 1.0, 2);
            ADD_FAILURE() << "no exception";
        } catch (const EMoleculeRenderer& error) {
            EXPECT_STREQ(error.what(),
                         "Internal bug: Invalid request sent to ProcessRenderInfo (2).");
        }
    });
}

TEST(MoleculeRenderer, TheEchoShowsTheMessageAtTheTopLeft) {
    // Cardinality 9 is out of range, so the whole picture shows the message instead of the bond.
    const QImage image = drawing(kHead + ":BD1,2,3,4,9.:ED");
    // Two lines of black text from (10, 10) on; nothing else is drawn.
    const test::ColourArea black = colour_area(image, Qt::black);
    // More than 100 black pixels shows that text was drawn, not just a stray mark.
    EXPECT_GT(black.count, 100);
    EXPECT_GE(black.box.left(), 10);
    EXPECT_GE(black.box.top(), 10);
    EXPECT_EQ(black.bands.size(), 2u);
}

TEST(MoleculeRenderer, BoxIsTheDrawingSizeAtTheZoom) {
    // 100 render units per coordinate unit: zoom / 6 pixels per render unit.
    EXPECT_EQ(box_of(kHead + ":ED", 1.5), QRect(0, 0, 100, 75));
    // At zoom 6 one render unit is one pixel, so the box equals the text's own 400 x 300.
    EXPECT_EQ(box_of(kHead + ":ED", 6), QRect(0, 0, 400, 300));
    // Halves round to the even pixel: 3/6 -> 0, 9/6 -> 2.
    EXPECT_EQ(box_of(":QVN_MOL_RNDR_INFO_V2:BB100,3,9:ED", 1), QRect(0, 0, 0, 2));
    // 1000 render units per coordinate unit draw ten times smaller.
    EXPECT_EQ(box_of(":QVN_MOL_RNDR_INFO_V3:BB1000,4000,3000:ED", 1.5), QRect(0, 0, 100, 75));
}

TEST(MoleculeRenderer, AnEmptyTextDrawsNothingAndKeepsTheLastMeasurement) {
    drawn_image(1, 1, 10, [](QPainter& painter) {
        TMoleculeRenderer renderer;
        // A renderer that has never read a text answers an empty text with its initial zero box.
        EXPECT_EQ(renderer.BoundingBox(painter, "", 1), QRect(0, 0, 0, 0));
        renderer.BoundingBox(painter, kHead + ":ED", 6);
        // The zoom of the empty call is ignored: the answer is the box read at zoom 6.
        EXPECT_EQ(renderer.BoundingBox(painter, "", 1), QRect(0, 0, 400, 300));
    });
    // An empty text leaves all 600 x 400 pixels white.
    EXPECT_EQ(colour_area(drawing(""), Qt::white).count, 600 * 400);
}

TEST(MoleculeRenderer, PenWidthFollowsTheZoom) {
    // A horizontal bond from the left edge at y = 60 render units.
    const std::string bond = ":QVN_MOL_RNDR_INFO_V2:BB100,1200,600:BD0,60,1200,60,1.:ED";
    // Width is not linear in the zoom: 1 at zoom 1, 2 at 2.5, 4 at 5, only 5 at 15, and still 1 at
    // 0.3.
    for (const auto& [zoom, width] :
         std::vector<std::pair<double, int>>{{1, 1}, {2.5, 2}, {5, 4}, {15, 5}, {0.3, 1}}) {
        const QImage image = drawing(bond, zoom);
        // The bond starts at the left edge and is 1200 * 0.3 / 6 = 60 pixels long even at zoom
        // 0.3, so column 30 always crosses it.
        const int x = 30;
        int thickness = 0;
        // Render draws without antialiasing, so every pixel the pen touches is pure black and the
        // count is the pen width.
        for (int y = 0; y < image.height(); ++y) {
            thickness += image.pixelColor(x, y) == QColor(Qt::black) ? 1 : 0;
        }
        EXPECT_EQ(thickness, width) << "zoom " << zoom;
    }
}

TEST(MoleculeRenderer, ResidueCirclesTakeTheColourOfTheirNumber) {
    const QColor even(192, 220, 192);
    const QColor odd(166, 202, 240);
    struct Case {
        std::string atom;
        QColor fill;
        QColor other;
    };
    // Numbers 2 and 4 fill with (166, 202, 240); numbers 1 and 0, and no number at all, fill with
    // (192, 220, 192). The lower-case "ala" still counts as a residue.
    for (const Case& c : std::vector<Case>{{"Gly,2", odd, even},
                                           {"Gly,1", even, odd},
                                           {"Gly,0", even, odd},
                                           {"Gly", even, odd},
                                           {"ala,4", odd, even}}) {
        // The one-letter switch must change neither the fill nor its centre, and black text must
        // appear either way.
        for (bool one_letter : {false, true}) {
            // At zoom 3 the atom at (200, 150) render units lands on pixel (100, 75).
            const QImage image = drawing(kHead + ":AT200,150," + c.atom + ":ED", 3, one_letter);
            const test::ColourArea fill = colour_area(image, c.fill);
            // A circle of radius 0.45 * 100 * zoom / 6 = 22 pixels around (100, 75).
            EXPECT_GT(fill.count, 1000) << c.atom;
            EXPECT_NEAR(fill.box.center().x(), 100, 2) << c.atom;
            EXPECT_NEAR(fill.box.center().y(), 75, 2) << c.atom;
            // No pixel of the other colour shows that exactly one fill is chosen.
            EXPECT_EQ(colour_area(image, c.other).count, 0) << c.atom;
            EXPECT_GT(colour_area(image, Qt::black).count, 20) << c.atom;
        }
    }
    // An atom that is no residue gets no circle.
    const QImage plain = drawing(kHead + ":AT200,150,Xyz:ED", 3);
    EXPECT_EQ(colour_area(plain, even).count, 0);
}

TEST(MoleculeRenderer, AttachmentPointsAndRAtomsAreRed) {
    const QColor red(255, 0, 0);
    // At zoom 3, the bond info a2 between x 100 and 300 render units gives the red stub that the
    // next checks locate.
    const QImage stub = drawing(kHead + ":BD100,150,300,150,a2:ED", 3);
    const test::ColourArea area = colour_area(stub, red);
    // The stub from x 50 to 150, then "*2" to its right.
    EXPECT_LE(area.box.left(), 51);
    EXPECT_GT(area.box.right(), 155);
    // "R#" is drawn in red, while a numbered "R2" gets no red at all.
    EXPECT_EQ(colour_area(drawing(kHead + ":AT200,150,R#:ED", 3), red).count > 10, true);
    EXPECT_EQ(colour_area(drawing(kHead + ":AT200,150,R2:ED", 3), red).count, 0);
}

TEST(MoleculeRenderer, LabelsAreCornflowerBlueAndCulledOutsideTheTarget) {
    const QColor blue(100, 149, 237);
    const std::string structureless =
        ":QVN_MOL_RNDR_INFO_V2:BB100,311,180:LB70,90,l,No-Structure:ED";
    // At zoom 3 the anchor x of 70 render units is pixel 35, and with alignment l the blue text
    // begins there.
    const test::ColourArea label = colour_area(drawing(structureless, 3), blue);
    EXPECT_GT(label.count, 50);
    EXPECT_NEAR(label.box.left(), 35, 2);
    // Far outside the picture (and its margin): not drawn at all.
    std::string error;
    // 99000000 render units is 49.5 million pixels at zoom 3, so the record is culled with no
    // error.
    const QImage far = drawing(kHead + ":LB99000000,90,l,Far away:ED", 3, false, &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(colour_area(far, blue).count, 0);
}

// The cull comes before the label is taken apart: an atom off the picture is skipped whatever
// its label holds, and the rest of the drawing stands. On the picture, the same label fails.
TEST(MoleculeRenderer, AnAtomOffThePictureIsSkippedBeforeItsLabelIsRead) {
    // A diagonal bond from corner to corner is part of every drawing, so its black-pixel count
    // shows that the rest of the picture stands.
    const std::string bond = ":QVN_MOL_RNDR_INFO_V2:BB100,400,300:BD0,0,400,300,1.";
    const struct {
        std::string label;  // behind "x,y," of an atom record
        std::string failure;
    } cases[] = {
        {"Gly,x", "Error rendering atom: 'x' is not a valid integer value."},
        {"N,H2x",
         "Error rendering atom: Invalid hydrogen alignment \"x\". Expected \"a\", \"b\", "
         "\"l\", or \"r\"."},
    };
    // The bond drawn alone gives the exact count that each off-picture case must match.
    const int bond_pixels = colour_area(drawing(bond + ":ED"), Qt::black).count;
    ASSERT_GT(bond_pixels, 50);
    for (const auto& c : cases) {
        // The atom lies off to the right, off the top, or, for a highlight atom, off the left,
        // each carrying a label that would fail if it were read.
        for (const char* off_picture : {":AT99999999,0,", ":AT0,-99999999,", ":HA-99999999,5,"}) {
            std::string error;
            const QImage off = drawing(bond + off_picture + c.label + ":ED", 1, false, &error);
            EXPECT_EQ(error, "") << off_picture << c.label;
            EXPECT_EQ(colour_area(off, Qt::black).count, bond_pixels) << off_picture << c.label;
        }
        std::string error;
        // At (50, 50) render units the atom is on the picture, so its label is read and the
        // failure is echoed.
        drawing(bond + ":AT50,50," + c.label + ":ED", 1, false, &error);
        EXPECT_EQ(error, "EMoleculeRenderer: " + c.failure) << c.label;
    }
}

TEST(MoleculeRenderer, RepeatingGroupsGetFuchsiaBracketsWithAGreyCount) {
    const QColor fuchsia(255, 0, 255);
    const QColor grey(128, 128, 128);
    // Crossing bonds centred at (100, 150) and (300, 150), brackets 120 long, count below.
    const QImage image = drawing(kGroupHead + ":BR100,150,300,150,120,b,3:ED", 3);
    const test::ColourArea brackets = colour_area(image, fuchsia);
    // At zoom 3, the points at x 100 and 300 render units are pixels 50 and 150, and the length of
    // 120 render units is 60 pixels, so the brackets reach 30 pixels above and below y 75.
    EXPECT_NEAR(brackets.box.left(), 50, 2);
    EXPECT_NEAR(brackets.box.right(), 150, 2);
    EXPECT_NEAR(brackets.box.top(), 75 - 30, 2);
    EXPECT_NEAR(brackets.box.bottom(), 75 + 30, 2);
    const test::ColourArea count = colour_area(image, grey);
    EXPECT_GT(count.count, 5);
    // With alignment b the grey count sits at or below the brackets' lower end, centred on x 100.
    EXPECT_GE(count.box.top(), 75 + 30 - 1);
    EXPECT_NEAR(count.box.center().x(), 100, 4);
    // Brackets without a direction (both points alike) are left out, not a failure.
    std::string error;
    const QImage none = drawing(kGroupHead + ":BR100,150,100,150,120,b,3:ED", 3, false, &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(colour_area(none, fuchsia).count, 0);
}

TEST(MoleculeRenderer, ChargesIsotopesAndHydrogensAreDrawnBesideTheSymbol) {
    // Hydrogens are drawn in (160, 160, 164) and charges and isotopes are not, so this grey
    // appears only for items holding ",H".
    const QColor grey(160, 160, 164);
    for (const char* items :
         {"N,+1", "N,-2", "N,+", "C,I13", "O,H2r", "O,Ha", "O,H1l", "O,H3b", "N,+1,I15,H3a"}) {
        std::string error;
        const QImage image =
            drawing(kHead + ":AT200,150," + std::string(items) + ":ED", 3, false, &error);
        EXPECT_EQ(error, "") << items;
        const bool hydrogens = std::string(items).find(",H") != std::string::npos;
        EXPECT_EQ(colour_area(image, grey).count > 0, hydrogens) << items;
    }
}

TEST(MoleculeRenderer, ScaledDrawingOnlyShrinks) {
    const std::string text = kHead + ":BD0,150,400,150,1.:ED";
    // Small enough: drawn at the default zoom and font size.
    drawn_image(600, 400, 10, [&](QPainter& painter) {
        TMoleculeRenderer renderer;
        // At zoom 1.5 the text measures 100 x 75, well inside 600 x 400, so nothing shrinks.
        renderer.RenderScaled(painter, QRect(0, 0, 600, 400), text, 1.5, 12, true);
        EXPECT_EQ(renderer.BoxWidth(), 100);
        EXPECT_EQ(painter.font().pointSize(), 12);
    });
    // Too wide by half: zoom and font shrink to half.
    drawn_image(600, 400, 10, [&](QPainter& painter) {
        TMoleculeRenderer renderer;
        // A width of 50 against 100 gives the factor 0.5: zoom 0.75, a font of 12 * 0.5 = 6
        // points, and BoxWidth reports the shrunk 50.
        renderer.RenderScaled(painter, QRect(0, 0, 50, 400), text, 1.5, 12, true);
        EXPECT_EQ(renderer.BoxWidth(), 50);
        EXPECT_EQ(painter.font().pointSize(), 6);
    });
    // A text that cannot be measured: the default zoom and font.
    drawn_image(600, 400, 10, [&](QPainter& painter) {
        TMoleculeRenderer renderer;
        // "bad" has no header, so measuring fails and the echo replaces the drawing with its own
        // font.
        renderer.RenderScaled(painter, QRect(0, 0, 50, 40), "bad", 1.5, 12, false);
        EXPECT_EQ(painter.font().pointSize(), 10);  // the echo's size
        EXPECT_NE(renderer.LastError(), "");
    });
}

TEST(MoleculeRenderer, TheAntialiasedEngineBlendsEdgesAndLeavesThePainterAlone) {
    const std::string text = kHead + ":BD0,0,400,300,1.:ED";
    // Counts the pixels that are neither pure white nor pure black, that is, the blended edge
    // pixels.
    const auto shades = [](const QImage& image) {
        int grey = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                grey += c != QColor(Qt::white) && c != QColor(Qt::black) ? 1 : 0;
            }
        }
        return grey;
    };
    for (bool antialiased : {false, true}) {
        const QImage image = drawn_image(200, 200, 10, [&](QPainter& painter) {
            // A blue pen set before the call must still be there afterwards when antialiased,
            // because that path restores the painter's state.
            painter.setPen(Qt::blue);
            TMoleculeRenderer renderer;
            renderer.SetUseGdiPlus(antialiased);
            renderer.RenderAsBitmap(painter, QRect(0, 0, 200, 200), text, 3);
            if (antialiased) {
                EXPECT_EQ(painter.pen().color(), QColor(Qt::blue));
            }
        });
        // Without antialiasing the diagonal bond leaves only pure black on white; with it, blended
        // shades appear.
        EXPECT_EQ(shades(image) > 0, antialiased);
    }
}

}  // namespace
}  // namespace quorvane::rendering
