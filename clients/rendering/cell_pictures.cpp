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
                                     const QString& file_name) {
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

        OutlinedSvg svg(box.size());
        QPainter painter(&svg);
        painter.fillRect(box, Qt::white);
        painter.setFont(picture_font(family, font_size));
        if (molecule) {
            molecule_renderer_.RenderScaled(painter, box, cell.render_info, kCellMoleculeZoom,
                                            kCellMoleculeFontSize, true);
        } else {
            sequence_renderer_.RenderScaled(painter, box, cell.render_info, kCellSequenceFontSize,
                                            true);
        }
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
    svg.render(&painter, QRectF(QPointF(0, 0), size));
    return image;
}

}  // namespace quorvane::rendering
