// Cell pictures drawn by the real core library of the test home: the format options choose
// the drawing, the SVG has the size of the drawing and shows what drawing directly shows, and
// every failure gives the error picture with its reason.
#include "clients/rendering/cell_pictures.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSvgRenderer>
#include <cmath>
#include <string>

#include "clients/rendering/cell_renderer.h"
#include "clients/rendering/render_test_support.h"
#include "clients/rendering/scaled_font.h"
#include "clients/shared/client_test_support.h"
#include "testlib/plain_protein.h"

namespace quorvane::rendering {
namespace {

using quorvane::client::ClientError;
using quorvane::client::CoreLibrary;
using quorvane::client::test::client_error_of;
using quorvane::client::test::file_text;
using quorvane::client::test::ScopedVariable;
using quorvane::client::test::TempFolder;

// Oxytocin with its amide end, and a peptide long enough for rows of 20 and of 30 to differ.
constexpr const char* kPeptide = "[Ac]-CYIQNCPLG-[NH2]";
constexpr const char* kLongPeptide = "H-ACDEFGHIKLMNPQRSTVWYACDEFGHIKLMNPQRSTVWYACDEF-OH";

class CellPicturesTest : public ::testing::Test {
  protected:
    CellPicturesTest() { test::ensure_gui_application(); }

    std::string core_text(const std::string& input, int code, const std::string& options) {
        return core_.CoreUnaryProteinFunc(input, code, options);
    }
    std::string core_error(const std::string& input, int code) {
        return client_error_of([&] { core_.CoreUnaryProteinFunc(input, code, ""); });
    }
    QString picture_path(const char* name) const { return QString::fromStdString(folder_ / name); }

    ScopedVariable home_{"VANTREL_DESKTOP_5_HOME", VANTREL_CLIENT_TEST_HOME};
    CoreLibrary core_;
    CellRendering cells_{core_};
    TempFolder folder_;
};

// The box the renderers measure with the cell pictures' fonts at 96 dpi.
QRect measured_box(const std::string& render_info, bool one_letter) {
    QImage image = test::white_image(1, 1);
    QPainter painter(&image);
    if (render_info.starts_with(":QVN_MOL")) {
        painter.setFont(picture_font(kSansFamily, kCellMoleculeFontSize));
        TMoleculeRenderer renderer;
        renderer.SetOneLetterResidues(one_letter);
        return renderer.BoundingBox(painter, render_info, kCellMoleculeZoom);
    }
    painter.setFont(picture_font(kMonoFamily, kCellSequenceFontSize));
    TProteinRenderer renderer;
    renderer.SetOneLetterResidues(one_letter);
    return renderer.BoundingBox(painter, render_info);
}

// The drawing made straight into pixels, antialiased as a viewer draws the SVG.
QImage direct_image(const std::string& render_info, bool one_letter) {
    const QRect box = measured_box(render_info, one_letter);
    QImage image = test::white_image(box.width(), box.height());
    QPainter painter(&image);
    if (render_info.starts_with(":QVN_MOL")) {
        painter.setFont(picture_font(kSansFamily, kCellMoleculeFontSize));
        TMoleculeRenderer renderer;
        renderer.SetOneLetterResidues(one_letter);
        renderer.SetUseGdiPlus(true);
        renderer.RenderAsBitmapScaled(painter, box, render_info, kCellMoleculeZoom,
                                      kCellMoleculeFontSize, true);
    } else {
        painter.setFont(picture_font(kMonoFamily, kCellSequenceFontSize));
        TProteinRenderer renderer;
        renderer.SetOneLetterResidues(one_letter);
        renderer.SetUseGdiPlus(true);
        renderer.RenderAsBitmapScaled(painter, box, render_info, kCellSequenceFontSize, true);
    }
    return image;
}

// The width and height the SVG file states for itself, in pixels.
QSize stated_size(const std::string& svg) {
    static const QRegularExpression size_attributes(
        R"(<svg[^>]*\swidth="([0-9]+)(px)?"[^>]*\sheight="([0-9]+)(px)?")");
    const QRegularExpressionMatch match = size_attributes.match(QString::fromStdString(svg));
    if (!match.hasMatch()) {
        return {};
    }
    return {match.captured(1).toInt(), match.captured(3).toInt()};
}

// The pixels drawn in red, antialiased edges included.
test::ColourArea reddish_area(const QImage& image) {
    QImage marked = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < marked.height(); ++y) {
        for (int x = 0; x < marked.width(); ++x) {
            const QColor colour = marked.pixelColor(x, y);
            const bool red = colour.red() > 200 && colour.green() < 160 && colour.blue() < 160;
            marked.setPixelColor(x, y, red ? Qt::red : Qt::white);
        }
    }
    return test::colour_area(marked, Qt::red);
}

// Two pictures of one size compared as a reader looks at them, in blocks of a few pixels: the
// blocks inked (a dark pixel) in the first, those inked in one and blank in the other (a label,
// bond or circle missing, added or moved), and the mean difference of grey of all pixels.
struct Comparison {
    int inked = 0;
    int differing = 0;
    double mean_grey = 0;
};

Comparison compared(const QImage& first, const QImage& second, int block) {
    Comparison result;
    long long grey = 0;
    for (int top = 0; top < first.height(); top += block) {
        for (int left = 0; left < first.width(); left += block) {
            int darkest_first = 255, darkest_second = 255;
            for (int y = top; y < std::min(top + block, first.height()); ++y) {
                for (int x = left; x < std::min(left + block, first.width()); ++x) {
                    const int a = qGray(first.pixel(x, y)), b = qGray(second.pixel(x, y));
                    darkest_first = std::min(darkest_first, a);
                    darkest_second = std::min(darkest_second, b);
                    grey += std::abs(a - b);
                }
            }
            result.inked += darkest_first < 140;
            result.differing += (darkest_first < 140 && darkest_second > 200) ||
                                (darkest_second < 140 && darkest_first > 200);
        }
    }
    result.mean_grey = double(grey) / (double(first.width()) * first.height());
    return result;
}

// The PNG images that an SVG picture holds as data, in order.
std::vector<QImage> embedded_images(const std::string& svg) {
    static const std::string kData = "data:image/png;base64,";
    std::vector<QImage> images;
    for (std::size_t start = svg.find(kData); start != std::string::npos;
         start = svg.find(kData, start + kData.size())) {
        const std::size_t end = svg.find('"', start);
        images.push_back(
            QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(
                                 svg.substr(start + kData.size(), end - start - kData.size()))),
                             "PNG"));
    }
    return images;
}

bool one_colour(const QImage& image, int row) {
    for (int x = 1; x < image.width(); ++x) {
        if (image.pixel(x, row) != image.pixel(0, row)) {
            return false;
        }
    }
    return true;
}

// The size of the raster that an SVG picture holds as images one below the other; empty when
// it holds none.
QSize embedded_image_size(const std::string& svg) {
    const std::vector<QImage> images = embedded_images(svg);
    if (images.empty()) {
        return {};
    }
    QSize size(0, 0);
    for (const QImage& image : images) {
        size = QSize(std::max(size.width(), image.width()), size.height() + image.height());
    }
    return size;
}

std::string description_of(const std::string& svg) {
    const std::size_t start = svg.find("<desc>");
    const std::size_t end = svg.find("</desc>");
    if (start == std::string::npos || end == std::string::npos) {
        return "(no description)";
    }
    return QString::fromStdString(svg.substr(start + 6, end - start - 6))
        .replace("&quot;", "\"")
        .replace("&lt;", "<")
        .replace("&gt;", ">")
        .replace("&apos;", "'")
        .replace("&amp;", "&")
        .toStdString();
}

TEST_F(CellPicturesTest, FormatOptionsChooseTheDrawingTheCodesAndTheOptionText) {
    struct Case {
        const char* format_options;
        int code;
        const char* options;
        bool one_letter;
    };
    const Case cases[] = {
        {"MOL0", 1015, "", true},
        {"SEQ1R30", 1014, "30", false},
        {"SEQ0", 1014, "", true},
        {"SEQ0X12", 1014, "", true},
        {"", 1014, "", false},
        {"SEQ1R12345", 1014, "123", false},
        {"MOL1expansion-mode=all", 1015, "expansion-mode=all", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format_options);
        const CellRenderInfo cell = cells_.GetCellRenderInfo(kLongPeptide, c.format_options);
        EXPECT_EQ(cell.render_info, core_text(kLongPeptide, c.code, c.options));
        EXPECT_EQ(cell.one_letter_residues, c.one_letter);
    }
    // What the core made of the residues per line, read by the renderer.
    QImage image = test::white_image(1, 1);
    QPainter painter(&image);
    TProteinRenderer renderer;
    for (auto [format_options, letters_per_line] :
         {std::pair{"SEQ1R30", 30}, std::pair{"SEQ0X12", 20}}) {
        renderer.BoundingBox(painter,
                             cells_.GetCellRenderInfo(kLongPeptide, format_options).render_info);
        EXPECT_EQ(renderer.LettersPerLine(), letters_per_line) << format_options;
    }
}

TEST_F(CellPicturesTest, RenderInfoInTheCellIsDrawnAsItIsWithPositionFourStillChoosingCodes) {
    const std::string sequence = core_text(kPeptide, 1014, "");
    const CellRenderInfo cell = cells_.GetCellRenderInfo(sequence, "XYZ0");
    EXPECT_EQ(cell.render_info, sequence);
    EXPECT_TRUE(cell.one_letter_residues);

    const QSize one_letter = cells_.MakeCellPicture(sequence, "XYZ0", picture_path("one.svg"));
    const QSize three_letter = cells_.MakeCellPicture(sequence, "XYZ1", picture_path("three.svg"));
    EXPECT_EQ(one_letter, measured_box(sequence, true).size());
    EXPECT_EQ(three_letter, measured_box(sequence, false).size());
    EXPECT_LT(one_letter.width(), three_letter.width());
}

TEST_F(CellPicturesTest, PictureHasTheSizeOfTheDrawingAndShowsWhatDrawingDirectlyShows) {
    for (const char* format_options : {"MOL1", "MOL0", "SEQ1", "SEQ0R5"}) {
        SCOPED_TRACE(format_options);
        const CellRenderInfo cell = cells_.GetCellRenderInfo(kPeptide, format_options);
        const QString path = picture_path("cell.svg");
        const QSize size = cells_.MakeCellPicture(kPeptide, format_options, path);
        const std::string svg = file_text(path.toStdString());

        EXPECT_EQ(size, measured_box(cell.render_info, cell.one_letter_residues).size());
        EXPECT_EQ(stated_size(svg), size);
        EXPECT_EQ(QSvgRenderer(path).defaultSize(), size);
        // Text as outlines: nothing in the file needs a font.
        EXPECT_EQ(svg.find("<text"), std::string::npos);

        const QImage expected = direct_image(cell.render_info, cell.one_letter_residues);
        const QImage shown = CellPictureImage(path);
        ASSERT_EQ(shown.size(), expected.size());
        long long inked = 0;
        long long differing = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const int direct = qGray(expected.pixel(x, y));
                inked += direct < 128;
                differing += std::abs(direct - qGray(shown.pixel(x, y))) > 96;
            }
        }
        ASSERT_GT(inked, 1000);
        // Edges of outlines and of rasterised glyphs may differ by a pixel, nothing more.
        EXPECT_LT(differing, inked / 20) << "inked " << inked;
    }
}

// A cell shows a large protein's picture at most at its size at the spreadsheet's largest zoom,
// and is given a raster of twice that detail (which that zoom shows halved, evenly); there the
// raster shows what the whole drawing shows, every residue's label, circle and bond where it
// was, and so it does at a quarter of that, at 100 %.
TEST_F(CellPicturesTest, ALargePictureIsTheRasterOfWhatShowsWhereItIsShown) {
    struct Case {
        const char* format_options;
        int residues;
        QSize shown;
    };
    // Labels 8 to 16 pixels tall where shown, 2 to 4 at a quarter.
    const Case cases[] = {
        {"SEQ1", 300, {1200, 20000}},
        {"MOL1", 250, {6000, 200}},
        {"MOL0", 400, {8000, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format_options);
        const std::string protein = quorvane::test::plain_protein(c.residues);
        const QString whole = picture_path("whole.svg");
        const QString raster = picture_path("raster.svg");
        const QSize size = cells_.MakeCellPicture(protein, c.format_options, whole);
        const QSize detail = 2 * c.shown;
        EXPECT_EQ(cells_.MakeCellPicture(protein, c.format_options, raster, detail), size);
        const std::string svg = file_text(raster.toStdString());
        EXPECT_EQ(stated_size(svg), size);
        EXPECT_EQ(QSvgRenderer(raster).defaultSize(), size);
        const QSize pixels = embedded_image_size(svg);
        EXPECT_EQ(pixels, raster_size(size, detail));
        EXPECT_TRUE(pixels.width() == detail.width() || pixels.height() == detail.height());
        EXPECT_EQ(svg.find("<path"), std::string::npos);
        // Strips that a viewer reads quickly, each of whole rows, and a sequence's cut between
        // its lines, where rows are of one colour.
        const std::vector<QImage> strips = embedded_images(svg);
        for (std::size_t i = 0; i < strips.size(); ++i) {
            EXPECT_EQ(strips[i].width(), pixels.width());
            EXPECT_LE(qint64(strips[i].width()) * strips[i].height(), kMostStripPixels);
            if (std::string_view(c.format_options) == "SEQ1" && i + 1 < strips.size()) {
                EXPECT_TRUE(one_colour(strips[i], strips[i].height() - 1)) << i;
                EXPECT_TRUE(one_colour(strips[i + 1], 0)) << i;
            }
        }
        EXPECT_GT(strips.size(), std::string_view(c.format_options) == "SEQ1" ? 3u : 0u);

        // Shown as the office shows a raster, resampled smoothly, at the largest zoom and at a
        // quarter of it.
        const QImage native = CellPictureImage(raster, double(pixels.width()) / size.width());
        ASSERT_EQ(native.size(), pixels);
        for (const double zoom : {1.0, 0.25}) {
            SCOPED_TRACE(zoom);
            const QImage expected = CellPictureImage(whole, zoom * c.shown.width() / size.width());
            const QImage drawn =
                native.scaled(expected.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const Comparison comparison = compared(expected, drawn, zoom == 1 ? 4 : 2);
            ASSERT_GT(comparison.inked, 300);
            EXPECT_LT(comparison.differing, comparison.inked / 50)
                << comparison.inked << " inked blocks";
            EXPECT_LT(comparison.mean_grey, 8);
        }
    }
    // In a cell of the default size, a few hundred pixels at the largest zoom, a large protein
    // is a small picture.
    const QString small = picture_path("small.svg");
    cells_.MakeCellPicture(quorvane::test::plain_protein(3000), "MOL1", small, {682, 136});
    EXPECT_LT(file_text(small.toStdString()).size(), 4000u);
}

TEST_F(CellPicturesTest, SmallPicturesAndThoseShownAnywhereAreDrawings) {
    const std::string large = quorvane::test::plain_protein(400);
    struct Case {
        std::string protein;
        const char* format_options;
        QSize detail;
    };
    const Case cases[] = {
        {kPeptide, "MOL1", {682, 136}},
        {kLongPeptide, "SEQ1", {682, 136}},
        {large, "MOL1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protein.substr(0, 20) + " " + c.format_options);
        const QString path = picture_path("drawing.svg");
        cells_.MakeCellPicture(c.protein, c.format_options, path, c.detail);
        const std::string svg = file_text(path.toStdString());
        EXPECT_NE(svg.find("<path"), std::string::npos);
        EXPECT_EQ(embedded_image_size(svg), QSize());
    }
    EXPECT_LE(picture_marks(core_text(kLongPeptide, 1014, ""), false), kMostVectorMarks);
    EXPECT_GT(picture_marks(core_text(large, 1015, ""), false), kMostVectorMarks);
    EXPECT_GT(picture_marks(core_text(quorvane::test::plain_protein(700), 1014, ""), true),
              kMostVectorMarks);
}

TEST(CellPictures, ARasterFitsThePictureIntoItsDetailAndNoFurther) {
    struct Case {
        QSize picture, detail, raster;
    };
    const std::int64_t side = 40000;  // more pixels than a raster may have
    const Case cases[] = {
        {{1000, 100}, {341, 68}, {341, 34}},           {{100, 1000}, {341, 68}, {7, 68}},
        {{1000, 100}, {5000, 5000}, {1000, 100}},       // never finer than the drawing
        {{2500600, 675}, {341, 68}, {341, 1}},          // at least a pixel a side
        {{side, side}, {side, side}, {4096, 4096}},     // the most pixels
        {{side, 10}, {side, 10}, {kMaxRasterSide, 4}},  // the longest side
    };
    for (const Case& c : cases) {
        EXPECT_EQ(raster_size(c.picture, c.detail), c.raster)
            << c.picture.width() << " x " << c.picture.height();
    }
    EXPECT_LE(qint64(4096) * 4096, kMostRasterPixels);
}

TEST_F(CellPicturesTest, FailuresGiveTheErrorPictureWithTheirReason) {
    const std::string bad_protein = "H-CYIQ[NoSuchModification]NCPLG-OH";
    // The library's reason, without the classes of its errors.
    const std::string unmapped =
        "[near character 8] The name 'NoSuchModification' cannot be mapped to a residue "
        "(residue A5).";
    ASSERT_EQ(core_error(bad_protein, 1014),
              "class quorvane::HvkReaderError: [near character 8] class "
              "quorvane::ModificationTranslatorError: The name 'NoSuchModification' cannot be "
              "mapped to a residue (residue A5).");
    struct Case {
        std::string cell_text;
        const char* format_options;
        std::string reason;
    };
    const Case cases[] = {
        {kPeptide, "XYZ", "Unsupported rendering format \"XYZ\"."},
        {kPeptide, "SE", "Unsupported rendering format \"SE\"."},
        {bad_protein, "SEQ0", unmapped},
        {bad_protein, "MOL0", unmapped},
        {std::string(kPeptide) + "\xff", "SEQ0",
         "Unable to convert string to UTF-8: the cell text is not valid UTF-8 (byte 20)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell_text + " / " + c.format_options);
        ASSERT_NE(c.reason, "(no exception)");
        const QString path = picture_path("error.svg");
        EXPECT_EQ(cells_.MakeCellPicture(c.cell_text, c.format_options, path), QSize(300, 150));
        const std::string svg = file_text(path.toStdString());
        EXPECT_EQ(description_of(svg), "Vantrel rendering error: " + c.reason);
        EXPECT_EQ(stated_size(svg), QSize(300, 150));
        const test::ColourArea red = reddish_area(CellPictureImage(path));
        EXPECT_GT(red.count, 50);
        EXPECT_LT(red.box.top(), 20);
    }
}

// With a limit, a picture whose protein has more residues than its render info may have
// characters is refused by the core library before it is built, as the render-info functions
// are: when the picture is asked for and when it is drawn. What the check cannot see passes.
TEST_F(CellPicturesTest, APictureOfAProteinTooLargeForTheLimitIsRefusedBeforeTheWork) {
    cells_.result_limit = 300;
    CellRenderer renderer(cells_);
    const std::string large = "H-" + std::string(400, 'G') + "-OH";
    const std::string within = "H-" + std::string(290, 'G') + "-OH";
    const std::string molfile = core_text(within, 1013, "");
    ASSERT_GT(molfile.size(), 300u);
    for (const char* options : {"SEQ0", "SEQ1R30", "MOL0", ""}) {
        SCOPED_TRACE(options);
        const std::string refusal = client_error_of(
            [&] { renderer.VANTREL_IMAGE("doc", "big|" + std::string(options), large); });
        EXPECT_EQ(refusal,
                  "The picture is not drawn: the protein has more than 300 residues, the most a "
                  "cell picture shows.");
        EXPECT_EQ(renderer.GetInvalidatedGuids("doc"), "big\r\n")
            << "recorded, so that the redraw takes its old picture away";
        const QString path = picture_path("refused.svg");
        EXPECT_EQ(cells_.MakeCellPicture(large, options, path), QSize(300, 150));
        EXPECT_NE(description_of(file_text(path.toStdString())).find(refusal), std::string::npos);
    }
    struct Passing {
        std::string text;
        const char* options;
    };
    const Passing passing[] = {
        {within, "SEQ0"},
        {within, "MOL0"},
        {large, "MOL0C"},  // options that may shorten the render info are not checked
        {large, "XYZ"},    // the picture shows what is wrong
        {molfile, "MOL0"},
        {core_text(large, 1014, ""), "SEQ0"},  // render info is drawn as it is
        {"H-" + std::string(299, 'G') + "-OH", "SEQ0"},
    };
    for (const Passing& p : passing) {
        SCOPED_TRACE(p.text.substr(0, 40) + " / " + p.options);
        EXPECT_EQ(renderer.VANTREL_IMAGE("doc", "fine|" + std::string(p.options), p.text), p.text);
    }
    EXPECT_NE(cells_.MakeCellPicture(within, "SEQ0", picture_path("within.svg")), QSize(300, 150));
}

TEST_F(CellPicturesTest, RenderInfoThatCannotBeMeasuredGivesTheErrorPictureNotOnePixel) {
    for (const char* render_info : {":QVN_MOL_RNDR_INFO_V2\n:BB x",
                                    ":QVN_SEQ_RNDR_INFO_V1\nnonsense", ":QVN_MOL", ":QVN_SEQ"}) {
        SCOPED_TRACE(render_info);
        // A good picture first, so that a measurement left behind would show.
        cells_.MakeCellPicture(kPeptide, "MOL0", picture_path("good.svg"));
        const QString path = picture_path("bad.svg");
        EXPECT_EQ(cells_.MakeCellPicture(render_info, "MOL0", path), QSize(300, 150));
        EXPECT_TRUE(
            description_of(file_text(path.toStdString())).starts_with("Vantrel rendering error: "));
    }
}

TEST_F(CellPicturesTest, LongMessagesAreCutWithAnEllipsisInsideThePicture) {
    const QString path = picture_path("long.svg");
    const std::string message(5000, 'x');
    EXPECT_EQ(MakeErrorPicture(message + " and\nmore lines\n", path), QRect(0, 0, 300, 150));
    const test::ColourArea red = reddish_area(CellPictureImage(path));
    EXPECT_GT(red.box.bottom(), 100);
    EXPECT_LE(red.box.bottom(), 150);
}

TEST_F(CellPicturesTest, PictureThatCannotBeWrittenRaises) {
    EXPECT_EQ(client_error_of([&] {
                  cells_.MakeCellPicture(kPeptide, "SEQ0",
                                         QString::fromStdString(folder_ / "missing/cell.svg"));
              }).rfind("Error saving picture: ", 0),
              0u);
}

TEST_F(CellPicturesTest, RasterPicturesAreCappedKeepingTheirShape) {
    const QString path = picture_path("error.svg");
    MakeErrorPicture("capped", path);
    EXPECT_EQ(CellPictureImage(path, 10, 600).size(), QSize(600, 300));
    EXPECT_EQ(CellPictureImage(path, 2, 600).size(), QSize(600, 300));
    EXPECT_EQ(CellPictureImage(path, 0.5, 600).size(), QSize(150, 75));
    EXPECT_TRUE(CellPictureImage(picture_path("none.svg")).isNull());
}

TEST_F(CellPicturesTest, LogLinesEndInAFullStopAndAreAppended) {
    cells_.log_file_name = folder_ / "cells.log";
    cells_.LogDebugMessage("first");
    cells_.LogDebugMessage("second.");
    cells_.debug_logging = true;
    cells_.GetCellRenderInfo(kPeptide, "SEQ0");
    const QStringList lines = QString::fromStdString(file_text(cells_.log_file_name)).split('\n');
    ASSERT_EQ(lines.size(), 5);
    const QRegularExpression line_form(QString(R"(^%1 \d{4}-\d\d-\d\d \d\d:\d\d:\d\d : )")
                                           .arg(QCoreApplication::applicationPid()));
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(line_form.match(lines[i]).hasMatch()) << lines[i].toStdString();
    }
    EXPECT_TRUE(lines[0].endsWith(" : first."));
    EXPECT_TRUE(lines[1].endsWith(" : second."));
    EXPECT_TRUE(lines[2].endsWith(" : Calculating render info..."));
    EXPECT_TRUE(lines[3].endsWith(" : UseOneLetterResidue = 1."));

    cells_.log_file_name = folder_ / "missing/cells.log";
    EXPECT_NE(client_error_of([&] { cells_.LogDebugMessage("lost"); }), "(no exception)");
}

}  // namespace
}  // namespace quorvane::rendering
