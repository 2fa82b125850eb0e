#include "clients/rendering/outlined_svg.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>

#include "clients/rendering/picture_files.h"

namespace rendering {

// Passes every drawing on to a painter on the SVG generator, except texts: those take the
// base engine's road, which turns the glyphs into a path and fills it.
class OutlinedSvg::Engine : public QPaintEngine {
  public:
    Engine(QPaintDevice* svg, QByteArray& data, QSize size)
        : QPaintEngine(AllFeatures), svg_(svg), data_(data), size_(size) {}

    bool begin(QPaintDevice*) override { return svg_painter_.begin(svg_); }
    bool end() override {
        const bool ended = svg_painter_.end();
        state_size_in_pixels();
        return ended;
    }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState& state) override {
        const DirtyFlags dirty = state.state();
        if (dirty & DirtyPen) {
            svg_painter_.setPen(state.pen());
        }
        if (dirty & DirtyBrush) {
            svg_painter_.setBrush(state.brush());
        }
        if (dirty & DirtyBrushOrigin) {
            svg_painter_.setBrushOrigin(state.brushOrigin());
        }
        if (dirty & DirtyBackground) {
            svg_painter_.setBackground(state.backgroundBrush());
        }
        if (dirty & DirtyBackgroundMode) {
            svg_painter_.setBackgroundMode(state.backgroundMode());
        }
        if (dirty & DirtyTransform) {
            svg_painter_.setTransform(state.transform());
        }
        if (dirty & DirtyHints) {
            svg_painter_.setRenderHints(state.renderHints(), true);
            svg_painter_.setRenderHints(~state.renderHints(), false);
        }
        if (dirty & DirtyOpacity) {
            svg_painter_.setOpacity(state.opacity());
        }
    }

    void drawPath(const QPainterPath& path) override { svg_painter_.drawPath(path); }
    void drawLines(const QLineF* lines, int count) override {
        svg_painter_.drawLines(lines, count);
    }
    void drawLines(const QLine* lines, int count) override { svg_painter_.drawLines(lines, count); }
    void drawRects(const QRectF* rects, int count) override {
        svg_painter_.drawRects(rects, count);
    }
    void drawRects(const QRect* rects, int count) override { svg_painter_.drawRects(rects, count); }
    void drawEllipse(const QRectF& rect) override { svg_painter_.drawEllipse(rect); }
    void drawEllipse(const QRect& rect) override { svg_painter_.drawEllipse(rect); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        switch (mode) {
            case PolylineMode:
                svg_painter_.drawPolyline(points, count);
                break;
            case WindingMode:
                svg_painter_.drawPolygon(points, count, Qt::WindingFill);
                break;
            default:
                svg_painter_.drawPolygon(points, count, Qt::OddEvenFill);
                break;
        }
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override {
        QPolygonF polygon;
        polygon.reserve(count);
        for (int i = 0; i < count; ++i) {
            polygon.append(points[i]);
        }
        drawPolygon(polygon.constData(), count, mode);
    }
    void drawPixmap(const QRectF& rect, const QPixmap& pixmap, const QRectF& source) override {
        svg_painter_.drawPixmap(rect, pixmap, source);
    }
    void drawImage(const QRectF& rect, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags flags) override {
        svg_painter_.drawImage(rect, image, source, flags);
    }

  private:
    // The generator states the size in millimetres, which viewers turn into pixels at their
    // own resolution; the picture's size is its drawing's size in pixels.
    void state_size_in_pixels() {
        const qsizetype start = data_.indexOf("<svg ");
        const qsizetype end = start < 0 ? -1 : data_.indexOf('>', start);
        if (end < 0) {
            return;
        }
        QString tag = QString::fromUtf8(data_.mid(start, end - start));
        static const QRegularExpression width(R"(\swidth="[^"]*")");
        static const QRegularExpression height(R"(\sheight="[^"]*")");
        tag.replace(width, QString(R"( width="%1")").arg(size_.width()));
        tag.replace(height, QString(R"( height="%1")").arg(size_.height()));
        data_.replace(start, end - start, tag.toUtf8());
    }

    QPaintDevice* svg_;
    QByteArray& data_;
    QSize size_;
    QPainter svg_painter_;
};

OutlinedSvg::OutlinedSvg(QSize size) : size_(size), buffer_(&data_) {
    generator_.setOutputDevice(&buffer_);
    generator_.setSize(size);
    generator_.setViewBox(QRect(QPoint(0, 0), size));
    // The generator assumes 72 dpi unless told.
    generator_.setResolution(kPictureDpi);
    generator_.setTitle("Vantrel picture");
    engine_ = std::make_unique<Engine>(&generator_, data_, size);
}

OutlinedSvg::~OutlinedSvg() = default;

QPaintEngine* OutlinedSvg::paintEngine() const {
    return engine_.get();
}

int OutlinedSvg::metric(PaintDeviceMetric metric) const {
    constexpr double kMillimetresPerPixel = 25.4 / kPictureDpi;
    switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
            return qRound(size_.width() * kMillimetresPerPixel);
        case PdmHeightMM:
            return qRound(size_.height() * kMillimetresPerPixel);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return kPictureDpi;
        case PdmNumColors:
            return 0xffffffff;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
    }
}

bool OutlinedSvg::save(const QString& file_name, QString* error) const {
    QSaveFile file(file_name);
    if (!file.open(QIODevice::WriteOnly) || file.write(data_) != data_.size() || !file.commit()) {
        if (error != nullptr) {
            *error = file.errorString();
        }
        return false;
    }
    return true;
}

}  // namespace rendering
