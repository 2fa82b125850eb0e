/*
 * Draws render-info texts with the renderer named by each text's header, at kPictureDpi.
 * render_info_picture_size measures the drawing on a 1 x 1 scratch image; the image, SVG and PDF
 * writers size their target with it, and then draw_render_info paints onto it. A text whose box
 * comes out no larger than 1 x 1 gets a fixed size with room for an error message, which the
 * molecule renderer draws.
 */
#include "clients/rendering/picture_files.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>

#include "clients/rendering/molecule_renderer.h"
#include "clients/rendering/png_encoding.h"
#include "clients/rendering/protein_renderer.h"

namespace quorvane::rendering {
namespace {

// Headers are matched by prefix; either molecule header selects the molecule renderer.
constexpr std::string_view kMoleculeHeaders[] = {":QVN_MOL_RNDR_INFO_V2", ":QVN_MOL_RNDR_INFO_V3"};
constexpr std::string_view kSequenceHeader = ":QVN_SEQ_RNDR_INFO_V1";
// Room for an error message and the start of the text after it.
const QSize kErrorPictureSize(900, 60);
// 96 / 0.0254 = 3779.5, rounded, so a saved or copied PNG carries the same resolution the pictures
// are drawn at.
constexpr int kDotsPerMeter = 3780;  // 96 dpi
// zlib's fastest level that still compresses.
constexpr int kFastestPngLevel = 1;

QImage blank_image(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    // Opaque white in a format with alpha; the drawing goes over it.
    image.fill(Qt::white);
    return image;
}

void begin_picture(QPainter& painter, const PictureStyle& style) {
    // Measuring and drawing both set the font here, so the measured box matches the text that is
    // drawn.
    painter.setFont(picture_font(style.font_family, style.font_size));
}

}  // namespace

QByteArray screen_png(const QImage& image) {
    return encoded_png(image, kFastestPngLevel);
}

RenderInfoKind render_info_kind(std::string_view text) {
    for (std::string_view header : kMoleculeHeaders) {
        if (text.starts_with(header)) {
            return RenderInfoKind::kMolecule;
        }
    }
    return text.starts_with(kSequenceHeader) ? RenderInfoKind::kSequence : RenderInfoKind::kUnknown;
}

// BoundingBox needs a painter, so measuring uses a 1 x 1 scratch image with the same font. A text
// of unknown kind keeps the 1 x 1 box and ends up with the error size.
QSize render_info_picture_size(std::string_view text, const PictureStyle& style) {
    QImage scratch = blank_image(QSize(1, 1));
    QPainter painter(&scratch);
    begin_picture(painter, style);
    QRect box(0, 0, 1, 1);
    if (render_info_kind(text) == RenderInfoKind::kSequence) {
        TProteinRenderer renderer;
        renderer.SetOneLetterResidues(style.one_letter_residues);
        box = renderer.BoundingBox(painter, text);
    } else if (render_info_kind(text) == RenderInfoKind::kMolecule) {
        box = TMoleculeRenderer().BoundingBox(painter, text, style.zoom);
    }
    // Both sides at most 1 mean nothing was measured, for example an unknown text giving 900 x 60.
    // Otherwise each side is kept at least 1, so a 0 x 50 box becomes 1 x 50.
    if (box.width() <= 1 && box.height() <= 1) {
        return kErrorPictureSize;
    }
    return {std::max(1, box.width()), std::max(1, box.height())};
}

void draw_render_info(QPainter& painter, std::string_view text, const PictureStyle& style) {
    begin_picture(painter, style);
    // Draws into the whole device when it reports a width; a device without one falls back to the
    // measured size.
    const QRect rect(QPoint(0, 0),
                     painter.device()->width() > 0
                         ? QSize(painter.device()->width(), painter.device()->height())
                         : render_info_picture_size(text, style));
    if (render_info_kind(text) == RenderInfoKind::kSequence) {
        TProteinRenderer renderer;
        renderer.SetOneLetterResidues(style.one_letter_residues);
        // The style's antialiased flag selects the renderer's antialiased engine.
        renderer.SetUseGdiPlus(style.antialiased);
        renderer.RenderAsBitmap(painter, rect, text);
    } else {
        // Also the error picture of a text of no known kind.
        TMoleculeRenderer renderer;
        renderer.SetOneLetterResidues(style.one_letter_residues);
        renderer.SetUseGdiPlus(style.antialiased);
        renderer.RenderAsBitmap(painter, rect, text, style.zoom);
    }
}

QImage render_info_image(std::string_view text, const PictureStyle& style) {
    // The image is sized by the same measure, so draw_render_info fills it exactly.
    QImage image = blank_image(render_info_picture_size(text, style));
    QPainter painter(&image);
    draw_render_info(painter, text, style);
    return image;
}

bool write_render_info_png(const QString& path, std::string_view text, const PictureStyle& style) {
    return render_info_image(text, style).save(path, "PNG");
}

bool write_render_info_svg(const QString& path, std::string_view text, const PictureStyle& style) {
    const QSize size = render_info_picture_size(text, style);
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(size);
    // Size and view box are both the measured pixels, so one SVG unit is one picture pixel.
    svg.setViewBox(QRect(QPoint(0, 0), size));
    // The generator assumes 72 dpi unless told, which would draw text at three quarters size.
    svg.setResolution(kPictureDpi);
    QPainter painter;
    if (!painter.begin(&svg)) {
        return false;
    }
    draw_render_info(painter, text, style);
    // The writer's success is the painter's end.
    return painter.end();
}

bool write_render_info_pdf(const QString& path, std::string_view text, const PictureStyle& style) {
    const QSize size = render_info_picture_size(text, style);
    QPdfWriter pdf(path);
    pdf.setResolution(kPictureDpi);
    // 72 / 96 = 0.75 points per pixel: a 400 x 300 picture gets a 300 x 225 point page, and zero
    // margins let the drawing fill it.
    const double points_per_pixel = 72.0 / kPictureDpi;
    pdf.setPageLayout(QPageLayout(
        QPageSize(QSizeF(size.width() * points_per_pixel, size.height() * points_per_pixel),
                  QPageSize::Point),
        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&pdf)) {
        return false;
    }
    draw_render_info(painter, text, style);
    return painter.end();
}

}  // namespace quorvane::rendering
