// Writes the picture of one spreadsheet cell, as the functions server does for a cell, so
// that anyone can look at cell pictures without a spreadsheet:
//   cell_picture [--png SCALE] [--detail WIDTHxHEIGHT] FILE.svg FORMAT_OPTIONS CELL_TEXT
// prints the picture's width and height in pixels; with --png also writes FILE.png at that
// scale; with --detail the picture is drawn as for a cell that shows at most that many pixels
// of it (a large picture then as a raster of that detail). The core library is found through
// VANTREL_DESKTOP_5_HOME when the cell holds a protein text rather than render info.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

#include "clients/rendering/cell_pictures.h"
#include "clients/shared/client_error.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: cell_picture [--png SCALE] [--detail WIDTHxHEIGHT] FILE.svg "
                 "FORMAT_OPTIONS CELL_TEXT\n");
    return 2;
}

int wrong_value(const QString& problem) {
    std::fprintf(stderr, "cell_picture: %s\n", qPrintable(problem));
    return usage();
}

// One side of --detail, a whole number of pixels from 1 to the largest int; an empty text
// when it is one, else what is wrong with it.
QString detail_side_problem(const QString& name, const QString& side) {
    static const QRegularExpression whole("^[+-]?[0-9]+$");
    if (!whole.match(side).hasMatch()) {
        return QString("the %1 of --detail must be a whole number of pixels, not \"%2\".")
            .arg(name, side);
    }
    // Past the pattern above, only a number beyond an int's range fails to convert.
    bool fits = false;
    const int pixels = side.toInt(&fits);
    if (side.startsWith('-') || (fits && pixels < 1)) {
        return QString("the %1 of --detail must be at least 1 pixel, not %2.").arg(name, side);
    }
    if (!fits) {
        return QString("the %1 of --detail must be at most %2 pixels, not %3.")
            .arg(name, QString::number(std::numeric_limits<int>::max()), side);
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    QStringList arguments = QGuiApplication::arguments().mid(1);
    double png_scale = 0;
    QSize detail;
    while (arguments.size() >= 2 && arguments.front().startsWith("--")) {
        const QString option = arguments.takeFirst();
        const QString value = arguments.takeFirst();
        if (option == "--png") {
            png_scale = value.toDouble();
            if (!(png_scale > 0)) {
                return usage();
            }
        } else if (option == "--detail") {
            if (value.count('x') != 1) {
                return wrong_value(
                    QString("--detail takes the width and height in pixels as WIDTHxHEIGHT, "
                            "such as 800x200, not \"%1\".")
                        .arg(value));
            }
            const QString width = value.section('x', 0, 0), height = value.section('x', 1, 1);
            for (const auto& [name, side] :
                 {std::pair{QString("width"), width}, std::pair{QString("height"), height}}) {
                const QString problem = detail_side_problem(name, side);
                if (!problem.isEmpty()) {
                    return wrong_value(problem);
                }
            }
            detail = QSize(width.toInt(), height.toInt());
        } else {
            return usage();
        }
    }
    if (arguments.size() != 3) {
        return usage();
    }
    const QString file = arguments[0];
    try {
        const QSize size = quorvane::rendering::cell_rendering().MakeCellPicture(
            arguments[2].toStdString(), arguments[1].toStdString(), file, detail);
        std::printf("%d %d\n", size.width(), size.height());
    } catch (const quorvane::client::ClientError& error) {
        std::fprintf(stderr, "cell_picture: %s\n", error.what());
        return EXIT_FAILURE;
    }
    if (png_scale > 0) {
        const QFileInfo info(file);
        const QString png = info.dir().filePath(info.completeBaseName() + ".png");
        if (!quorvane::rendering::CellPictureImage(file, png_scale).save(png, "PNG")) {
            std::fprintf(stderr, "cell_picture: cannot write %s\n", qPrintable(png));
            return EXIT_FAILURE;
        }
    }
    return EXIT_SUCCESS;
}
