#pragma once
// How both renderers show a text they cannot draw: the error's class name and message, and
// under it the text itself (its first 4,000 bytes), at the top-left corner of the target.

#include <QRect>
#include <exception>
#include <string_view>

#include "clients/rendering/render_canvas.h"

namespace quorvane::rendering {

void draw_failure_echo(RenderCanvas& canvas, const QRect& rect, const std::exception& error,
                       std::string_view text);

// Draws `message` at (rect.left + 10, rect.top + 10) in 10 points, black on the window colour.
void draw_message(RenderCanvas& canvas, const QRect& rect, const QString& message);

}  // namespace quorvane::rendering
