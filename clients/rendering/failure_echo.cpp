#include "clients/rendering/failure_echo.h"

#include <QString>

#include "clients/rendering/render_info/render_info_errors.h"

namespace rendering {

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
    const QString echo = "<Rendering info = \"" +
                         QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())) +
                         "\">";
    canvas.text_out(rect.left() + 10, rect.top() + canvas.text_height("W") + 14, echo);
}

}  // namespace rendering
