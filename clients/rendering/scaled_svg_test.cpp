// An SVG picture is scaled by whoever shows it, so its lines must keep the directions of the
// bonds they draw: points rounded to whole pixels bend the short bonds of a small picture by
// degrees. The truth is the render info's own bond coordinates.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "clients/rendering/picture_files.h"
#include "clients/rendering/render_info/molecule_render_info_reader.h"
#include "clients/rendering/render_test_support.h"
#include "testlib/file_text.h"

namespace quorvane::rendering {
namespace {

// Directions in degrees, modulo 180 (a line has no way along it).
double direction(double dx, double dy) {
    const double degrees = std::atan2(dy, dx) * 180 / std::numbers::pi;
    return std::fmod(degrees + 360, 180);
}

double apart(double a, double b) {
    const double d = std::fabs(a - b);
    return std::min(d, 180 - d);
}

// The bond directions of a render-info text, and the crosswise ones of their hash marks.
class BondDirections : public MoleculeRecordSink {
  public:
    std::vector<double> directions;
    void bond(const BondRecord& bond, bool) override {
        const double along = direction(bond.x2 - bond.x1, bond.y2 - bond.y1);
        directions.push_back(along);
        directions.push_back(std::fmod(along + 90, 180));
    }
    void atom(const AtomRecord&, bool) override {}
    void bracket(const BracketRecord&) override {}
    void label(const LabelRecord&) override {}
};

// The direction of every straight two-point line of the SVG, however the generator writes it.
std::vector<double> svg_line_directions(const QString& svg) {
    std::vector<double> found;
    const QString number = R"(([-+]?[0-9]*\.?[0-9]+(?:[eE][-+]?[0-9]+)?))";
    const QRegularExpression polyline("<polyline[^>]*points=\"\\s*" + number + "\\s*,\\s*" +
                                      number + "\\s+" + number + "\\s*,\\s*" + number + "\\s*\"");
    const QRegularExpression path("<path[^>]*d=\"M\\s*" + number + "[ ,]+" + number + "\\s*L\\s*" +
                                  number + "[ ,]+" + number + "\\s*\"");
    for (const QRegularExpression& pattern : {polyline, path}) {
        for (auto match = pattern.globalMatch(svg); match.hasNext();) {
            const QRegularExpressionMatch m = match.next();
            const double dx = m.captured(3).toDouble() - m.captured(1).toDouble();
            const double dy = m.captured(4).toDouble() - m.captured(2).toDouble();
            if (dx != 0 || dy != 0) {
                found.push_back(direction(dx, dy));
            }
        }
    }
    return found;
}

TEST(ScaledSvg, APeptideDrawnAtAQuarterScaleKeepsItsBondAngles) {
    test::ensure_gui_application();
    const std::string text = quorvane::test::file_text("testdata/scaled/peptide30.atoms.txt");
    BondDirections bonds;
    MoleculeRenderInfoReader(text).read_records(bonds);
    ASSERT_GT(bonds.directions.size(), 400u);

    PictureStyle quarter;
    quarter.zoom = PictureStyle().zoom / 4;
    const QString file = QDir::temp().filePath("vantrel_scaled_peptide30.svg");
    ASSERT_TRUE(write_render_info_svg(file, text, quarter));
    const std::vector<double> lines =
        svg_line_directions(QString::fromStdString(quorvane::test::file_text(file.toStdString())));
    QFile::remove(file);
    ASSERT_GT(lines.size(), 200u);

    int bent = 0;
    double worst = 0;
    for (const double line : lines) {
        double nearest = 180;
        for (const double bond : bonds.directions) {
            nearest = std::min(nearest, apart(line, bond));
        }
        worst = std::max(worst, nearest);
        bent += nearest > 0.5 ? 1 : 0;
    }
    EXPECT_EQ(bent, 0) << "of " << lines.size() << " lines; the worst is " << worst
                       << " degrees off its bond";
}

}  // namespace
}  // namespace quorvane::rendering
