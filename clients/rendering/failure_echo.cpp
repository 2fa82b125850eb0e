#include "clients/rendering/failure_echo.h"

#include <QString>

#include "clients/rendering/render_info/render_info_errors.h"

namespace quorvane::rendering {
namespace {

// One line of text this long is far wider than any picture; laying out a text of megabytes
// would take seconds at every repaint.
constexpr std::size_t kEchoLimit = 4000;

}  // namespace

void draw_message(RenderCanvas& canvas, const QRect& rect, const QString& message) {
    canvas.set_font_size(10);
    canvas.pen_colour = Qt::black;
    canvas.font_colour = Qt::black;
    canvas.pen_style = Qt::SolidLine;
    canvas.brush_solid = true;
    canvas.brush_colour = RenderCanvas::window_colour();
    canvas.text_out(rect.left() + 10, rect.top() + 10, message);
}

void draw_failure_echo(RenderCanvas& canvas, const QRect& rect, const std::exception& error,
                       std::string_view text) {
    draw_message(
        canvas, rect,
        QString::fromLatin1(error_class_name(error)) + ": " + QString::fromUtf8(error.what()));
    const std::string_view shown = text.substr(0, kEchoLimit);
    const QString echo = "<Rendering info = \"" +
                         QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size())) +
                         (shown.size() < text.size() ? QString(QChar(0x2026)) : QString()) + "\">";
    canvas.text_out(rect.left() + 10, rect.top() + canvas.text_height("W") + 14, echo);
}

}  // namespace quorvane::rendering
