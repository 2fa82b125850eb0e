#include "clients/rendering/render_canvas.h"

#include <QBrush>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPalette>
#include <QPen>
#include <QPolygon>
#include <QRect>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace quorvane::rendering {
namespace {

// Far outside any picture, and small enough for the painter's fixed-point arithmetic.
constexpr double kPixelLimit = 1 << 24;

}  // namespace

int round_pixel(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<int>(std::nearbyint(std::clamp(value, -kPixelLimit, kPixelLimit)));
}

RenderCanvas::RenderCanvas(QPainter& painter, bool antialiased)
    : painter_(painter),
      hints_(painter.renderHints()),
      antialiased_(antialiased),
      font_(painter.font()),
      raster_(painter.paintEngine() != nullptr &&
              painter.paintEngine()->type() == QPaintEngine::Raster) {
    font_colour = painter.pen().color();
    const QBrush brush = painter.brush();
    brush_colour = brush.style() == Qt::NoBrush ? painter.background().color() : brush.color();
    painter_.setRenderHint(QPainter::Antialiasing, antialiased);
    painter_.setRenderHint(QPainter::TextAntialiasing, antialiased);
    use_font();
}

std::optional<QRectF> RenderCanvas::visible_area() const {
    const QPaintDevice* device = painter_.device();
    bool invertible = false;
    const QTransform to_drawing = painter_.combinedTransform().inverted(&invertible);
    if (!raster_ || device == nullptr || !invertible) {
        return std::nullopt;
    }
    QRectF area = to_drawing.mapRect(QRectF(0, 0, device->width(), device->height()));
    if (painter_.hasClipping()) {
        area &= painter_.clipBoundingRect();
    }
    return area;
}

RenderCanvas::~RenderCanvas() {
    QFont font = font_;
    font.setStyleStrategy(QFont::PreferDefault);
    painter_.setFont(font);
    use_pen();
    use_brush();
    painter_.setRenderHints(hints_, true);
    painter_.setRenderHints(~hints_, false);
}

QColor RenderCanvas::window_colour() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        return QGuiApplication::palette().color(QPalette::Base);
    }
    return Qt::white;
}

void RenderCanvas::set_font_size(int points) {
    if (points != font_.pointSize() && points > 0) {
        font_.setPointSize(points);
        use_font();
    }
}

void RenderCanvas::set_bold(bool bold) {
    if (bold != font_.bold()) {
        font_.setBold(bold);
        use_font();
    }
}

void RenderCanvas::set_plain_style() {
    font_.setBold(false);
    font_.setItalic(false);
    font_.setUnderline(false);
    font_.setStrikeOut(false);
    use_font();
}

void RenderCanvas::use_font() {
    font_.setStyleStrategy(antialiased_ ? QFont::PreferDefault : QFont::NoAntialias);
    painter_.setFont(font_);
    metrics_.reset();
}

const QFontMetrics& RenderCanvas::metrics() {
    if (!metrics_) {
        metrics_.emplace(font_, painter_.device());
    }
    return *metrics_;
}

int RenderCanvas::text_width(const QString& text) {
    return metrics().horizontalAdvance(text);
}

int RenderCanvas::text_height(const QString&) {
    return metrics().height();
}

const QStaticText& RenderCanvas::laid_out(const QString& text) {
    const QString key =
        text + QChar(0x1f) + QString::number(font_.pointSize()) + (font_.bold() ? 'b' : 'n');
    auto found = texts_.find(key);
    if (found == texts_.end()) {
        QStaticText laid_out(text);
        laid_out.setTextFormat(Qt::PlainText);
        laid_out.setPerformanceHint(QStaticText::AggressiveCaching);
        laid_out.prepare(QTransform(), font_);
        found = texts_.insert(key, laid_out);
    }
    return *found;
}

void RenderCanvas::text_out(int x, int y, const QString& text) {
    const QFontMetrics& m = metrics();
    if (brush_solid) {
        painter_.fillRect(QRect(x, y, m.horizontalAdvance(text), m.height()), brush_colour);
    }
    // Text takes only the pen's colour; keeping the line pen saves a pen change (in SVG a new
    // group) per label.
    if (!painter_pen_ || painter_pen_->style() == Qt::NoPen ||
        painter_pen_->color() != font_colour) {
        set_painter_pen(QPen(font_colour));
    }
    if (raster_) {
        painter_.drawStaticText(QPoint(x, y), laid_out(text));
    } else {
        // SVG and PDF keep text as text.
        painter_.drawText(QPoint(x, y + m.ascent()), text);
    }
}

void RenderCanvas::set_painter_pen(const QPen& pen) {
    if (!painter_pen_ || *painter_pen_ != pen) {
        painter_.setPen(pen);
        painter_pen_ = pen;
    }
}

void RenderCanvas::use_pen() {
    if (pen_style == Qt::NoPen) {
        set_painter_pen(QPen(Qt::NoPen));
        return;
    }
    set_painter_pen(QPen(pen_colour, pen_width, pen_style, Qt::RoundCap, Qt::RoundJoin));
}

void RenderCanvas::use_brush() {
    painter_.setBrush(brush_solid ? QBrush(brush_colour) : QBrush(Qt::NoBrush));
}

void RenderCanvas::line_to(QPoint point) {
    use_pen();
    painter_.drawLine(current_, point);
    current_ = point;
}

void RenderCanvas::line(QPoint from, QPoint to) {
    move_to(from);
    line_to(to);
}

void RenderCanvas::line(QPointF from, QPointF to) {
    use_pen();
    painter_.drawLine(from, to);
    current_ = to.toPoint();
}

void RenderCanvas::rectangle(int x1, int y1, int x2, int y2) {
    const QRect box = QRect(QPoint(x1, y1), QPoint(x2, y2)).normalized().adjusted(0, 0, -1, -1);
    if (pen_style == Qt::NoPen) {
        if (brush_solid) {
            painter_.fillRect(box, brush_colour);
        }
        return;
    }
    use_pen();
    use_brush();
    painter_.drawRect(box.adjusted(0, 0, -1, -1));
}

void RenderCanvas::ellipse(int x1, int y1, int x2, int y2) {
    use_pen();
    use_brush();
    painter_.drawEllipse(QRect(QPoint(x1, y1), QPoint(x2, y2)).normalized().adjusted(0, 0, -1, -1));
}

void RenderCanvas::polygon(const QPoint* points, int count) {
    use_pen();
    use_brush();
    painter_.drawPolygon(points, count);
}

void RenderCanvas::polygon(const QPointF* points, int count) {
    use_pen();
    use_brush();
    painter_.drawPolygon(points, count);
}

}  // namespace quorvane::rendering
