#include "clients/admin/grid_pictures.h"

#include <QImage>
#include <exception>
#include <functional>

namespace quorvane::admin {
namespace {

constexpr double kDefaultZoom = 1.2;
constexpr int kDefaultFontSize = 7;
const QPoint kTextPosition(10, 10);

void draw_text(QPainter& painter, const QString& text) {
    // The position is where the text starts, as for a text drawn at its top-left corner.
    painter.drawText(QRect(kTextPosition, QSize(10000, 10000)), Qt::AlignLeft | Qt::AlignTop, text);
}

void draw_cell(const std::function<void(QPainter&, const QRect&)>& draw_picture,
               CellPictureMode mode, QPainter& canvas, const QRect& cell,
               const QBrush& background) {
    if (cell.width() < 1 || cell.height() < 1) {
        return;
    }
    QImage picture(cell.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setFont(canvas.font());
        try {
            draw_picture(painter, QRect(QPoint(0, 0), cell.size()));
        } catch (const std::exception& error) {
            draw_text(painter, QString::fromUtf8(error.what()));
        }
    }
    // The cell is composed in an image of its own: not every paint device (a widget grabbed
    // into a 24-bit pixmap, a printer) can multiply or screen.
    QImage composed(cell.size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&composed);
        painter.setBrushOrigin(canvas.brushOrigin() - cell.topLeft());
        painter.fillRect(composed.rect(), background);
        if (mode == CellPictureMode::kInverted) {
            // The inverted picture screened onto the cell: black (the white background) keeps
            // the cell, white (the lines) brightens it to white.
            picture.invertPixels();
            painter.setCompositionMode(QPainter::CompositionMode_Screen);
        } else {
            painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        }
        painter.drawImage(0, 0, picture);
    }
    canvas.drawImage(cell.topLeft(), composed);
}

}  // namespace

rendering::TMoleculeRenderer& GridRenderer() {
    static rendering::TMoleculeRenderer renderer = [] {
        rendering::TMoleculeRenderer made;
        made.SetUseGdiPlus(true);
        return made;
    }();
    return renderer;
}

CellPictureMode PictureModeOf(bool selected, bool current_cell, bool grid_has_focus) {
    return selected && !current_cell && grid_has_focus ? CellPictureMode::kInverted
                                                       : CellPictureMode::kOnBackground;
}

void DrawStructureCell(std::string_view render_info, CellPictureMode mode, QPainter& canvas,
                       const QRect& cell, const QBrush& background) {
    draw_cell(
        [render_info](QPainter& painter, const QRect& rect) {
            if (!render_info.empty()) {
                GridRenderer().RenderAsBitmapScaled(painter, rect, render_info, kDefaultZoom,
                                                    kDefaultFontSize, true);
            }
        },
        mode, canvas, cell, background);
}

void DrawTextCell(const QString& text, CellPictureMode mode, QPainter& canvas, const QRect& cell,
                  const QBrush& background) {
    draw_cell([&text](QPainter& painter, const QRect&) { draw_text(painter, text); }, mode, canvas,
              cell, background);
}

}  // namespace quorvane::admin
