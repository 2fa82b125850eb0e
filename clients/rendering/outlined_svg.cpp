#include "clients/rendering/outlined_svg.h"

#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSaveFile>
#include <string_view>
#include <vector>

#include "clients/rendering/picture_files.h"

namespace quorvane::rendering {

namespace {

// A text's outline is drawn in the generator's output as this stand-in path, which the
// finished file then replaces with a use of the outline defined once: pictures repeat a few
// labels thousands of times, and each outline is kilobytes of path data.
constexpr int kStandInY = -77777;

constexpr std::string_view kStandInStart =
    R"(<path vector-effect="none" fill-rule="nonzero" d="M0,0 L)";
// Ends with kStandInY.
constexpr std::string_view kStandInEnd = R"(,-77777"/>)";

// The file with every stand-in replaced by the use of its outline, in one pass.
QByteArray with_uses(const QByteArray& svg) {
    const std::string_view text(svg.constData(), static_cast<std::size_t>(svg.size()));
    QByteArray result;
    result.reserve(svg.size());
    std::size_t done = 0;
    for (std::size_t at = text.find(kStandInStart); at != std::string_view::npos;
         at = text.find(kStandInStart, done)) {
        const std::size_t id_start = at + kStandInStart.size();
        const std::size_t id_end = text.find(kStandInEnd, id_start);
        if (id_end == std::string_view::npos) {
            break;
        }
        result.append(text.data() + done, static_cast<qsizetype>(at - done));
        result.append(R"(<use xlink:href="#t)");
        result.append(text.data() + id_start, static_cast<qsizetype>(id_end - id_start));
        result.append(R"("/>)");
        done = id_end + kStandInEnd.size();
    }
    result.append(text.data() + done, static_cast<qsizetype>(text.size() - done));
    return result;
}

QString coordinates(QPointF point) {
    return QString::number(point.x(), 'g', 6) + ',' + QString::number(point.y(), 'g', 6);
}

QString path_data(const QPainterPath& path) {
    QString data;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        if (element.isMoveTo()) {
            data += " M" + coordinates(element);
        } else if (element.isLineTo()) {
            data += " L" + coordinates(element);
        } else if (element.isCurveTo() && i + 2 < path.elementCount()) {
            data += " C" + coordinates(element) + ' ' + coordinates(path.elementAt(i + 1)) + ' ' +
                    coordinates(path.elementAt(i + 2));
            i += 2;
        }
    }
    return data.trimmed();
}

}  // namespace

// Passes every drawing on to a painter on the SVG generator, except texts: their glyphs
// become a path (the base engine's road), defined once per text and font and used where the
// text stands.
class OutlinedSvg::Engine : public QPaintEngine {
  public:
    Engine(QPaintDevice* svg, QByteArray& data, QSize size)
        : QPaintEngine(AllFeatures), svg_(svg), data_(data), size_(size) {}

    bool begin(QPaintDevice*) override { return svg_painter_.begin(svg_); }
    bool end() override {
        const bool ended = svg_painter_.end();
        state_size_in_pixels();
        use_outlines();
        return ended;
    }

    void drawTextItem(const QPointF& point, const QTextItem& item) override {
        const QString key = item.text() + QChar(0x1f) + item.font().key();
        auto found = outline_ids_.find(key);
        if (found == outline_ids_.end()) {
            // The base engine hands the outline to drawPath, which keeps it.
            captured_ = QPainterPath();
            capturing_ = true;
            QPaintEngine::drawTextItem(point, item);
            capturing_ = false;
            found = outline_ids_.insert(key, static_cast<int>(outlines_.size()));
            outlines_.push_back(captured_);
        }
        if (outlines_[static_cast<std::size_t>(*found)].isEmpty()) {
            return;
        }
        QPainterPath stand_in;
        stand_in.setFillRule(Qt::WindingFill);
        stand_in.moveTo(0, 0);
        stand_in.lineTo(*found, kStandInY);
        svg_painter_.save();
        svg_painter_.translate(point);
        svg_painter_.setPen(Qt::NoPen);
        svg_painter_.setBrush(state->pen().brush());
        svg_painter_.drawPath(stand_in);
        svg_painter_.restore();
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

    void drawPath(const QPainterPath& path) override {
        if (capturing_) {
            captured_.addPath(path);
        } else {
            svg_painter_.drawPath(path);
        }
    }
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

    void use_outlines() {
        if (outlines_.empty()) {
            return;
        }
        QString defs;
        for (std::size_t id = 0; id < outlines_.size(); ++id) {
            if (!outlines_[id].isEmpty()) {
                defs += QString(R"(<path id="t%1" fill-rule="nonzero" d="%2"/>)")
                            .arg(id)
                            .arg(path_data(outlines_[id])) +
                        '\n';
            }
        }
        const qsizetype defs_end = data_.indexOf("</defs>");
        if (defs_end < 0) {
            return;
        }
        data_.insert(defs_end, defs.toUtf8());
        data_ = with_uses(data_);
    }

    QPaintDevice* svg_;
    QByteArray& data_;
    QSize size_;
    QPainter svg_painter_;
    // Outlines by text and font, and the outline being taken from the base engine.
    QHash<QString, int> outline_ids_;
    std::vector<QPainterPath> outlines_;
    bool capturing_ = false;
    QPainterPath captured_;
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

}  // namespace quorvane::rendering
