#include "clients/rendering/cell_pictures.h"

#include <unistd.h>

#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "clients/rendering/outlined_svg.h"
#include "clients/rendering/picture_files.h"
#include "clients/rendering/scaled_font.h"
#include "clients/shared/client_error.h"
#include "clients/shared/regular_file.h"
#include "clients/shared/utf8_text.h"
#include "core/api/vantrel_desktop.h"

namespace quorvane::rendering {
namespace {

using quorvane::client::ClientError;

constexpr std::string_view kSequencePrefix = ":QVN_SEQ";
constexpr std::string_view kMoleculePrefix = ":QVN_MOL";
constexpr int kErrorFontSize = 10;

// What to ask the core library for: the function code and its option text.
struct RenderInfoRequest {
    int code = VNTLDSK_SEQUENCE_RENDER_INFO;
    std::string options;
};

// Positions count characters, not bytes, so that a character outside ASCII is never cut.
RenderInfoRequest request_of(std::string_view format_options) {
    const QString options =
        QString::fromUtf8(format_options.data(), static_cast<qsizetype>(format_options.size()));
    const QString kind = options.left(3);
    if (kind.isEmpty() || kind == "SEQ") {
        const bool residues_per_line = options.mid(4, 1) == "R";
        return {VNTLDSK_SEQUENCE_RENDER_INFO,
                residues_per_line ? options.mid(5, 3).toStdString() : ""};
    }
    if (kind == "MOL") {
        return {VNTLDSK_MOLECULE_RENDER_INFO, options.mid(4).toStdString()};
    }
    throw ClientError("Unsupported rendering format \"" + kind.toStdString() + "\".");
}

// The core library refuses a render info longer than the limit it is given when the protein
// has more residues than that, since each residue takes at least one character: so the limit is
// the most residues a picture shows.
class TooManyResidues : public ClientError {
  public:
    explicit TooManyResidues(std::size_t limit)
        : ClientError("The picture is not drawn: the protein has more than " +
                      std::to_string(limit) + " residues, the most a cell picture shows.") {}
};

bool is_render_info(std::string_view text) {
    return text.starts_with(kSequencePrefix) || text.starts_with(kMoleculePrefix);
}

// The core library's own test: a molfile's fourth line has its version at column 35.
bool is_molfile(std::string_view text) {
    std::size_t start = 0;
    for (int line = 0; line < 3 && start != std::string_view::npos; ++line) {
        start = text.find('\n', start);
        start = start == std::string_view::npos ? start : start + 1;
    }
    if (start == std::string_view::npos) {
        return false;
    }
    const std::string_view version = text.substr(start).substr(34, 5);
    return version == "V2000" || version == "V3000";
}

QImage measuring_image() {
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    const int dots_per_metre = static_cast<int>(std::lround(kPictureDpi / 0.0254));
    image.setDotsPerMeterX(dots_per_metre);
    image.setDotsPerMeterY(dots_per_metre);
    return image;
}

// The message laid out in lines of the rectangle's width, breaking between words where it
// can and inside a word where it must; (start, length) of each line.
std::vector<std::pair<int, int>> wrapped_lines(const QString& text, const QFont& font,
                                               QPaintDevice* device, int width) {
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<std::pair<int, int>> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

// Draws the message from the top-left corner; the last line that fits ends in an ellipsis
// when more text follows.
void draw_wrapped_message(QPainter& painter, const QRect& rect, std::string_view message) {
    QString text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    text.replace("\r\n", QString(QChar::LineSeparator));
    text.replace('\n', QChar::LineSeparator).replace('\r', QChar::LineSeparator);
    const QFontMetrics metrics(painter.font(), painter.device());
    const auto lines = wrapped_lines(text, painter.font(), painter.device(), rect.width());
    const int fitting = std::max(1, rect.height() / metrics.height());
    for (int i = 0; i < static_cast<int>(lines.size()) && i < fitting; ++i) {
        const bool last_shown = i == fitting - 1 && i + 1 < static_cast<int>(lines.size());
        QString line =
            last_shown ? text.mid(lines[i].first) : text.mid(lines[i].first, lines[i].second);
        line.replace(QChar::LineSeparator, ' ');
        if (last_shown) {
            line = metrics.elidedText(line + QChar(0x2026), Qt::ElideRight, rect.width());
        }
        painter.drawText(rect.left(), rect.top() + i * metrics.height() + metrics.ascent(),
                         line.trimmed());
    }
}

void save_picture(const OutlinedSvg& svg, const QString& file_name) {
    QString error;
    if (!svg.save(file_name, &error)) {
        throw ClientError("Error saving picture: " + error.toStdString());
    }
}

void save_picture(const QByteArray& svg, const QString& file_name) {
    QString error;
    if (!OutlinedSvg::save(svg, file_name, &error)) {
        throw ClientError("Error saving picture: " + error.toStdString());
    }
}

bool blank_row(const QImage& image, int y) {
    const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    return std::all_of(pixels, pixels + image.width(),
                       [&](QRgb pixel) { return pixel == pixels[0]; });
}

// Where a strip of a raster (32 bits a pixel) that starts at that row ends: after at most that
// many rows, and between two rows of one colour where the last half of them has such, so that
// no letter or line is cut: a viewer scales each strip apart, and a letter cut in two shows
// bolder or fainter than the others.
int strip_end(const QImage& image, int top, int rows) {
    const int end = std::min(top + rows, image.height());
    if (end == image.height()) {
        return end;
    }
    for (int row = end; row > top + rows / 2; --row) {
        if (blank_row(image, row) && blank_row(image, row - 1)) {
            return row;
        }
    }
    return end;
}

std::size_t count_of(std::string_view text, std::string_view what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + what.size())) {
        ++count;
    }
    return count;
}

}  // namespace

CellRendering::CellRendering(quorvane::client::CoreLibrary& core) : core_(core) {
    sequence_renderer_.SetUseGdiPlus(true);
    molecule_renderer_.SetUseGdiPlus(true);
}

CellRenderInfo CellRendering::GetCellRenderInfo(std::string_view cell_text,
                                                std::string_view format_options) {
    quorvane::client::require_utf8(cell_text, "cell text");
    quorvane::client::require_utf8(format_options, "format options");
    CellRenderInfo result;
    result.one_letter_residues = format_options.size() >= 4 && format_options[3] == '0';
    if (is_render_info(cell_text)) {
        result.render_info = cell_text;
        return result;
    }
    if (debug_logging) {
        LogDebugMessage("Calculating render info...");
        LogDebugMessage("UseOneLetterResidue = " +
                        std::to_string(result.one_letter_residues ? 1 : 0));
    }
    const RenderInfoRequest request = request_of(format_options);
    result.render_info = limited_render_info(cell_text, request.code, request.options);
    return result;
}

std::string CellRendering::limited_render_info(std::string_view protein, int code,
                                               const std::string& options) {
    if (result_limit == 0) {
        return core_.CoreUnaryProteinFunc(std::string(protein), code, options);
    }
    core_.CoreSetResultLimit(static_cast<int>(result_limit));
    try {
        std::string render_info = core_.CoreUnaryProteinFunc(std::string(protein), code, options);
        core_.CoreSetResultLimit(0);
        return render_info;
    } catch (const std::exception& error) {
        core_.CoreSetResultLimit(0);
        if (quorvane::client::IsCoreErrorOf(error.what(), "ResultTooLargeError")) {
            throw TooManyResidues(result_limit);
        }
        throw;
    } catch (...) {
        core_.CoreSetResultLimit(0);
        throw;
    }
}

void CellRendering::RefuseOversizedPicture(std::string_view cell_text,
                                           std::string_view format_options) {
    // No protein text has more residues than bytes.
    if (result_limit == 0 || cell_text.size() <= result_limit || is_render_info(cell_text) ||
        is_molfile(cell_text) || !quorvane::client::is_clean_utf8(cell_text)) {
        return;
    }
    RenderInfoRequest request;
    try {
        request = request_of(format_options);
    } catch (const ClientError&) {
        return;
    }
    if (request.code == VNTLDSK_MOLECULE_RENDER_INFO && !request.options.empty()) {
        return;  // options may shorten it: the molecule render info function has no check then
    }
    // The sequence render info is checked as the molecule's is, and made in little time.
    try {
        limited_render_info(cell_text, VNTLDSK_SEQUENCE_RENDER_INFO, "");
    } catch (const TooManyResidues&) {
        throw;
    } catch (const std::exception&) {
        // Left for the picture to show.
    }
}

QSize CellRendering::MakeCellPicture(std::string_view cell_text, std::string_view format_options,
                                     const QString& file_name, QSize detail) {
    try {
        const CellRenderInfo cell = GetCellRenderInfo(cell_text, format_options);
        const bool molecule = cell.render_info.starts_with(kMoleculePrefix);
        const char* family = molecule ? kSansFamily : kMonoFamily;
        const int font_size = molecule ? kCellMoleculeFontSize : kCellSequenceFontSize;
        molecule_renderer_.SetOneLetterResidues(cell.one_letter_residues);
        sequence_renderer_.SetOneLetterResidues(cell.one_letter_residues);

        // Measuring raises what the text's fault is, which the error picture then shows.
        QRect box;
        {
            QImage scratch = measuring_image();
            QPainter painter(&scratch);
            painter.setFont(picture_font(family, font_size));
            if (molecule) {
                molecule_renderer_.ProcessRenderInfo(painter, QRect(), cell.render_info,
                                                     kCellMoleculeZoom,
                                                     TMoleculeRenderer::kMeasure);
                box = QRect(0, 0, molecule_renderer_.BoxWidth(), molecule_renderer_.BoxHeight());
            } else {
                sequence_renderer_.ProcessRenderInfo(painter, QRect(), cell.render_info,
                                                     TProteinRenderer::kMeasure);
                box = QRect(0, 0, sequence_renderer_.BoxWidth(), sequence_renderer_.BoxHeight());
            }
        }
        // An empty text leaves the last picture's measurement behind.
        if (cell.render_info.size() <= kMoleculePrefix.size() || box.width() < 1 ||
            box.height() < 1) {
            throw ClientError("The picture has no size.");
        }

        if (!detail.isEmpty() &&
            picture_marks(cell.render_info, cell.one_letter_residues) > kMostVectorMarks) {
            const QSize pixels = raster_size(box.size(), detail);
            QImage image(pixels, QImage::Format_RGB32);
            if (image.isNull()) {
                throw ClientError("Out of memory for a picture of " +
                                  std::to_string(pixels.width()) + " x " +
                                  std::to_string(pixels.height()) + " pixels.");
            }
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.scale(double(pixels.width()) / box.width(),
                          double(pixels.height()) / box.height());
            draw_picture(painter, box, cell, molecule, true);
            painter.end();
            save_picture(raster_svg(box.size(), image), file_name);
            return box.size();
        }
        OutlinedSvg svg(box.size());
        QPainter painter(&svg);
        draw_picture(painter, box, cell, molecule, false);
        painter.end();
        save_picture(svg, file_name);
        return box.size();
    } catch (const std::exception& error) {
        MakeErrorPicture(std::string(kCellRenderingErrorPrefix) +
                             quorvane::client::WithoutErrorClass(error.what()),
                         file_name);
        return kErrorPictureSize;
    }
}

void CellRendering::draw_picture(QPainter& painter, const QRect& box, const CellRenderInfo& cell,
                                 bool molecule, bool bitmap) {
    painter.fillRect(box, Qt::white);
    QFont font = picture_font(molecule ? kSansFamily : kMonoFamily,
                              molecule ? kCellMoleculeFontSize : kCellSequenceFontSize);
    // A raster's letters as the drawing's outlines are, not fitted to its pixels.
    font.setHintingPreference(QFont::PreferNoHinting);
    painter.setFont(font);
    if (molecule && bitmap) {
        molecule_renderer_.RenderAsBitmapScaled(painter, box, cell.render_info, kCellMoleculeZoom,
                                                kCellMoleculeFontSize, true);
    } else if (molecule) {
        molecule_renderer_.RenderScaled(painter, box, cell.render_info, kCellMoleculeZoom,
                                        kCellMoleculeFontSize, true);
    } else if (bitmap) {
        sequence_renderer_.RenderAsBitmapScaled(painter, box, cell.render_info,
                                                kCellSequenceFontSize, true);
    } else {
        sequence_renderer_.RenderScaled(painter, box, cell.render_info, kCellSequenceFontSize,
                                        true);
    }
}

void CellRendering::LogDebugMessage(std::string_view message) {
    std::string line = std::to_string(getpid()) + " " +
                       QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toStdString() +
                       " : " + std::string(message);
    if (!line.ends_with('.')) {
        line += '.';
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    if (log_file_name.empty()) {
        return;
    }
    // A regular file only: a pipe that no one reads would hold the server forever.
    try {
        quorvane::client::AppendToRegularFile(log_file_name, line + '\n');
    } catch (const std::exception& error) {
        throw ClientError("Cannot write the debug log. " + std::string(error.what()));
    }
}

CellRendering& cell_rendering() {
    static CellRendering rendering;
    return rendering;
}

QRect MakeErrorPicture(std::string_view message, const QString& file_name) {
    const QRect rect(QPoint(0, 0), kErrorPictureSize);
    OutlinedSvg svg(kErrorPictureSize);
    svg.set_description(QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
    QPainter painter(&svg);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect, Qt::white);
    painter.setFont(picture_font(kSansFamily, kErrorFontSize));
    painter.setPen(Qt::red);
    draw_wrapped_message(painter, rect, message);
    painter.end();
    save_picture(svg, file_name);
    return rect;
}

std::size_t picture_marks(std::string_view render_info, bool one_letter_residues) {
    const std::size_t per_residue = one_letter_residues ? 1 : 3;
    if (render_info.starts_with(kMoleculePrefix)) {
        // A record a mark, and a three-letter code two more than a letter.
        return count_of(render_info, ":") + (per_residue - 1) * count_of(render_info, ":AT");
    }
    // Residue letters, and the few of the tags.
    const auto letters = std::count_if(render_info.begin(), render_info.end(),
                                       [](char c) { return c >= 'A' && c <= 'Z'; });
    return static_cast<std::size_t>(letters) * per_residue;
}

QSize raster_size(QSize picture, QSize detail) {
    const double width = std::max(picture.width(), 1), height = std::max(picture.height(), 1);
    double scale = std::min({1.0, detail.width() / width, detail.height() / height});
    scale = std::min(scale, std::sqrt(double(kMostRasterPixels) / (width * height)));
    scale = std::min(scale, kMaxRasterSide / std::max(width, height));
    return QSize(std::max(1, static_cast<int>(std::lround(width * scale))),
                 std::max(1, static_cast<int>(std::lround(height * scale))));
}

QByteArray raster_svg(QSize size, const QImage& image) {
    const QByteArray columns = QByteArray::number(image.width());
    QByteArray svg =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>)"
        "\n<svg width=\"" +
        QByteArray::number(size.width()) + "\" height=\"" + QByteArray::number(size.height()) +
        "\" viewBox=\"0 0 " + columns + " " + QByteArray::number(image.height()) +
        R"(" xmlns="http://www.w3.org/2000/svg")" +
        R"( xmlns:xlink="http://www.w3.org/1999/xlink" version="1.2" baseProfile="tiny">)" +
        "\n<title>Vantrel picture</title>\n";
    // In strips, each its own image: a viewer may read one attribute, an image's data, in
    // time growing with the square of its length. The raster's pixels are the view's units,
    // so that strips meet exactly.
    const int rows = std::max(1, kMostStripPixels / std::max(image.width(), 1));
    for (int top = 0; top < image.height();) {
        const int end = strip_end(image, top, rows);
        const QImage strip = image.copy(0, top, image.width(), end - top);
        svg += "<image x=\"0\" y=\"" + QByteArray::number(top) + "\" width=\"" + columns +
               "\" height=\"" + QByteArray::number(strip.height()) +
               R"(" preserveAspectRatio="none" xlink:href="data:image/png;base64,)" +
               screen_png(strip).toBase64() + "\"/>\n";
        top = end;
    }
    svg += "</svg>\n";
    return svg;
}

QImage CellPictureImage(const QString& file_name, double scale, int max_side) {
    QSvgRenderer svg(file_name);
    if (!svg.isValid() || !(scale > 0) || max_side < 1) {
        return {};
    }
    const QSizeF wanted = QSizeF(svg.defaultSize()) * scale;
    const double largest = std::max(wanted.width(), wanted.height());
    const double fit = largest > max_side ? max_side / largest : 1.0;
    const QSize size(std::clamp(static_cast<int>(std::lround(wanted.width() * fit)), 1, max_side),
                     std::clamp(static_cast<int>(std::lround(wanted.height() * fit)), 1, max_side));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return {};
    }
    image.fill(Qt::white);
    QPainter painter(&image);
    // A raster picture drawn smaller is smoothed, as viewers do.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    svg.render(&painter, QRectF(QPointF(0, 0), size));
    return image;
}

}  // namespace quorvane::rendering
