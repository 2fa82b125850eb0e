#include "clients/rendering/outlined_svg.h"

#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSaveFile>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "clients/rendering/picture_files.h"
#include "clients/rendering/shape_batches.h"

namespace quorvane::rendering {

namespace {

// Stand-ins that the generator writes as paths from (0,0) to (id, y), replaced in the finished
// file: a text's by the use of its outline, defined once (pictures repeat a few labels
// thousands of times, and each outline is kilobytes of path data), a batch's by its shapes'
// paths, written exactly (the generator gives six digits, a pixel's error a million pixels on).
constexpr std::string_view kStandInData = R"( d="M0,0 L)";
// The two endings have the same length, so one substring of that length after the id can be
// compared against either.
constexpr std::string_view kTextStandInEnd = R"(,-77777"/>)";
constexpr std::string_view kBatchStandInEnd = R"(,-77778"/>)";
constexpr int kTextStandInY = -77777;
constexpr int kBatchStandInY = -77778;

// The file with every stand-in replaced, in one pass: `replace` appends what stands for the
// id, given the element's text before its data (its attributes).
template <typename Replace>
QByteArray with_stand_ins_replaced(const QByteArray& svg, Replace replace) {
    // The svg bytes are scanned through a string_view; done is the first byte not yet copied into
    // result.
    const std::string_view text(svg.constData(), static_cast<std::size_t>(svg.size()));
    QByteArray result;
    result.reserve(svg.size());
    std::size_t done = 0;
    // After a rejected match the search goes on from at + 1 and done stays put, so the rejected
    // text is later copied unchanged.
    for (std::size_t at = text.find(kStandInData); at != std::string_view::npos;
         at = text.find(kStandInData, at + 1)) {
        // The replacement covers the whole element, from its opening "<path " up to the end of its
        // data.
        const std::size_t element = text.rfind("<path ", at);
        const std::size_t id_start = at + kStandInData.size();
        std::size_t id_end = id_start;
        // The id is the run of digits after "L"; an empty run rejects the match below.
        while (id_end < text.size() && std::isdigit(static_cast<unsigned char>(text[id_end]))) {
            ++id_end;
        }
        // For example, `<path fill-rule="nonzero" d="M0,0 L12,-77777"/>` yields id 12, the text
        // ending, and attributes `<path fill-rule="nonzero"`.
        const std::string_view end = text.substr(id_end, kTextStandInEnd.size());
        const bool is_text = end == kTextStandInEnd;
        // Rejected: no "<path " before the data, an element that starts inside text already
        // replaced, no digits, or an ending that belongs to neither kind.
        if (element == std::string_view::npos || element < done || id_end == id_start ||
            (!is_text && end != kBatchStandInEnd)) {
            continue;
        }
        result.append(text.data() + done, static_cast<qsizetype>(element - done));
        const std::size_t id = std::stoul(std::string(text.substr(id_start, id_end - id_start)));
        replace(result, is_text, id, text.substr(element, at - element));
        done = id_end + end.size();
    }
    // The text after the last replaced element, or the whole file if nothing matched.
    result.append(text.data() + done, static_cast<qsizetype>(text.size() - done));
    return result;
}

}  // namespace

// Passes every drawing on to a painter on the SVG generator, gathered into batches of one
// style (see ShapeBatches); texts are drawn by their glyphs' outlines (the base engine's road),
// each batched as a shape, or else defined once per text and font and used where the text
// stands.
class OutlinedSvg::Engine : public QPaintEngine {
  public:
    // data refers to the device's buffer bytes, which the generator fills and end() rewrites, so
    // the device must outlive the engine's use of it.
    Engine(QPaintDevice* svg, QByteArray& data, QSize size, Shapes shapes)
        : QPaintEngine(AllFeatures),
          svg_(svg),
          data_(data),
          size_(size),
          batched_(shapes == Shapes::Batched) {}

    // The device argument is the OutlinedSvg itself; every drawing is forwarded to the generator
    // instead.
    bool begin(QPaintDevice*) override { return svg_painter_.begin(svg_); }
    // Pending batches must reach the generator before its painter ends. Only after the end does
    // data_ hold the full text that the size fix and the replacement work on.
    bool end() override {
        draw_batches();
        const bool ended = svg_painter_.end();
        state_size_in_pixels();
        replace_stand_ins();
        return ended;
    }

    // outline_id may run the base engine to take the outline; an empty outline, such as for blank
    // text, draws nothing.
    void drawTextItem(const QPointF& point, const QTextItem& item) override {
        const std::size_t id = outline_id(point, item);
        const Outline& outline = outlines_[id];
        if (outline.path.isEmpty()) {
            return;
        }
        // Text is filled in the pen's colour with no stroke, whether batched or not.
        ShapeStyle style = current_style(outline.even_odd ? Qt::OddEvenFill : Qt::WindingFill);
        style.pen = QPen(Qt::NoPen);
        style.brush = state->pen().brush();
        // Batched text is only a filled shape, moved to where the text stands, with the current
        // transform kept in its style.
        if (batched_ && style.batchable()) {
            batches_.add(outline.path.translated(point), style);
            return;
        }
        // Flushing first keeps earlier shapes before the text in the file, so they stay underneath
        // it.
        draw_batches();
        // Only outlines marked used get a definition in the file.
        outlines_[id].used = true;
        QPainterPath stand_in;
        stand_in.setFillRule(Qt::WindingFill);
        stand_in.moveTo(0, 0);
        stand_in.lineTo(static_cast<double>(id), kTextStandInY);
        // Save and restore keep the translation, pen and brush set here from reaching later calls
        // that draw directly with the state from updateState.
        svg_painter_.save();
        svg_painter_.translate(point);
        svg_painter_.setPen(Qt::NoPen);
        svg_painter_.setBrush(state->pen().brush());
        svg_painter_.drawPath(stand_in);
        svg_painter_.restore();
    }
    Type type() const override { return User; }

    // Copies the changed parts of the painter's state onto the generator's painter for drawings
    // passed straight through; batched drawings carry their style from current_style instead.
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
            // Switching the given hints on and their complement off leaves the generator's painter
            // with exactly the state's hints.
            svg_painter_.setRenderHints(state.renderHints(), true);
            svg_painter_.setRenderHints(~state.renderHints(), false);
        }
        if (dirty & DirtyOpacity) {
            svg_painter_.setOpacity(state.opacity());
        }
    }

    // While an outline is being taken, the base engine's paths are collected rather than drawn.
    void drawPath(const QPainterPath& path) override {
        if (capturing_) {
            captured_.addPath(path);
            return;
        }
        if (!batch(path, current_style(path.fillRule()))) {
            svg_painter_.drawPath(path);
        }
    }
    // A line is batched as an unfilled two-point path; the fill rule does not matter without a
    // brush. Each line is handled alone, so batched and direct lines keep their order.
    void drawLines(const QLineF* lines, int count) override {
        ShapeStyle style = current_style(Qt::OddEvenFill);
        style.brush = Qt::NoBrush;
        for (int i = 0; i < count; ++i) {
            QPainterPath line;
            line.moveTo(lines[i].p1());
            line.lineTo(lines[i].p2());
            if (!batch(line, style)) {
                svg_painter_.drawLines(&lines[i], 1);
            }
        }
    }
    // Each rectangle is handled alone, like the lines, so drawing order holds across batched and
    // direct ones.
    void drawRects(const QRectF* rects, int count) override {
        for (int i = 0; i < count; ++i) {
            QPainterPath rect;
            rect.addRect(rects[i]);
            if (!batch(rect, current_style(Qt::OddEvenFill))) {
                svg_painter_.drawRects(&rects[i], 1);
            }
        }
    }
    void drawEllipse(const QRectF& rect) override {
        QPainterPath ellipse;
        ellipse.addEllipse(rect);
        if (!batch(ellipse, current_style(Qt::OddEvenFill))) {
            svg_painter_.drawEllipse(rect);
        }
    }
    // A polyline stays open and unfilled; the other modes close the path and fill it by their
    // rule.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        if (count <= 0) {
            return;
        }
        QPainterPath polygon;
        polygon.moveTo(points[0]);
        for (int i = 1; i < count; ++i) {
            polygon.lineTo(points[i]);
        }
        ShapeStyle style = current_style(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        if (mode == PolylineMode) {
            style.brush = Qt::NoBrush;
        } else {
            polygon.closeSubpath();
        }
        if (batch(polygon, style)) {
            return;
        }
        // Reached only when the shape could not be batched; pending batches have already been
        // drawn by batch().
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
    // Integer points are widened to floating point and go the same way.
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override {
        QPolygonF polygon;
        polygon.reserve(count);
        for (int i = 0; i < count; ++i) {
            polygon.append(points[i]);
        }
        drawPolygon(polygon.constData(), count, mode);
    }
    // Pixmaps and images are never batched; pending batches are drawn first so they stay beneath
    // them.
    void drawPixmap(const QRectF& rect, const QPixmap& pixmap, const QRectF& source) override {
        draw_batches();
        svg_painter_.drawPixmap(rect, pixmap, source);
    }
    void drawImage(const QRectF& rect, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags flags) override {
        draw_batches();
        svg_painter_.drawImage(rect, image, source, flags);
    }

  private:
    // A text's outline at the origin, and how it is filled.
    struct Outline {
        // The outline as captured from the base engine's drawPath calls.
        QPainterPath path;
        // What even_odd_fills_as_winding returns for the captured path; it chooses the fill rule
        // of the outline's batched copies.
        bool even_odd = false;
        bool used = false;  // defined in the file
    };

    // The key joins the text and the font's key with a separator, so the same text in another font
    // gets its own outline. An id is an index into outlines_, and the first sight of a key appends
    // the entry.
    std::size_t outline_id(const QPointF& point, const QTextItem& item) {
        const QString key = item.text() + QChar(0x1f) + item.font().key();
        auto found = outline_ids_.find(key);
        if (found == outline_ids_.end()) {
            // The base engine hands the outline to drawPath, which keeps it.
            captured_ = QPainterPath();
            // capturing_ diverts drawPath for the length of the base engine's call only.
            capturing_ = true;
            QPaintEngine::drawTextItem(point, item);
            capturing_ = false;
            // The new id is the index the push_back below fills.
            found = outline_ids_.insert(key, outlines_.size());
            outlines_.push_back({captured_, even_odd_fills_as_winding(captured_)});
        }
        return *found;
    }

    // The style of a drawing with the painter's state as it is now.
    ShapeStyle current_style(Qt::FillRule fill_rule) const {
        // Pen, brush, transform, fill rule and opacity make up the style that ShapeBatches groups
        // by.
        return {state->pen(), state->brush(), state->transform(), fill_rule, state->opacity()};
    }

    // Whether the shape waits in a batch; when not, what waits is drawn first, and the caller
    // draws the shape.
    bool batch(const QPainterPath& path, const ShapeStyle& style) {
        if (batched_ && style.batchable()) {
            batches_.add(path, style);
            return true;
        }
        // Flushing before the caller draws directly keeps the file in drawing order.
        draw_batches();
        return false;
    }

    // Each batch as a stand-in path in its style, with the painter's state kept.
    void draw_batches() {
        if (batches_.empty()) {
            return;
        }
        // The batches set their own transform, pen, brush and opacity; the restore brings back the
        // state that updateState gave the painter.
        svg_painter_.save();
        // take() empties batches_, so each batch is written once.
        for (ShapeBatch& batch : batches_.take()) {
            svg_painter_.setTransform(batch.style.transform);
            svg_painter_.setPen(batch.style.pen);
            svg_painter_.setBrush(batch.style.brush);
            svg_painter_.setOpacity(batch.style.opacity);
            QPainterPath stand_in;
            stand_in.setFillRule(batch.style.fill_rule);
            stand_in.moveTo(0, 0);
            // The end x is the index that batch_parts_ will hold this batch's path data at, which
            // with_stand_ins_replaced reads back as the id.
            stand_in.lineTo(static_cast<double>(batch_parts_.size()), kBatchStandInY);
            svg_painter_.drawPath(stand_in);
            batch_parts_.push_back(std::move(batch.parts));
        }
        svg_painter_.restore();
    }

    // The generator states the size in millimetres, which viewers turn into pixels at their
    // own resolution; the picture's size is its drawing's size in pixels.
    void state_size_in_pixels() {
        // Only the first "<svg " tag is changed; without one, or without its closing '>', the text
        // is left as it is.
        const qsizetype start = data_.indexOf("<svg ");
        const qsizetype end = start < 0 ? -1 : data_.indexOf('>', start);
        if (end < 0) {
            return;
        }
        // Working on the tag alone leaves width and height attributes elsewhere in the file
        // untouched, and each value becomes a plain pixel count, such as width="640".
        QString tag = QString::fromUtf8(data_.mid(start, end - start));
        static const QRegularExpression width(R"(\swidth="[^"]*")");
        static const QRegularExpression height(R"(\sheight="[^"]*")");
        tag.replace(width, QString(R"( width="%1")").arg(size_.width()));
        tag.replace(height, QString(R"( height="%1")").arg(size_.height()));
        data_.replace(start, end - start, tag.toUtf8());
    }

    // Outline definitions are built only for used ones, with ids "t" followed by the outline
    // index, which the uses below refer to.
    void replace_stand_ins() {
        QString defs;
        for (std::size_t id = 0; id < outlines_.size(); ++id) {
            if (outlines_[id].used) {
                defs += QString(R"(<path id="t%1" fill-rule="nonzero" d="%2"/>)")
                            .arg(id)
                            .arg(svg_path_data(outlines_[id].path)) +
                        '\n';
            }
        }
        // Definitions go just before "</defs>"; when the text has none, none are inserted.
        const qsizetype defs_end = data_.indexOf("</defs>");
        if (defs_end >= 0) {
            data_.insert(defs_end, defs.toUtf8());
        }
        data_ = with_stand_ins_replaced(data_, [&](QByteArray& out, bool text, std::size_t id,
                                                   std::string_view attributes) {
            if (text) {
                out.append(R"(<use xlink:href="#t)");
                out.append(QByteArray::number(static_cast<qulonglong>(id)));
                out.append(R"("/>)");
                return;
            }
            const QByteArray start(attributes.data(), static_cast<qsizetype>(attributes.size()));
            const std::vector<QString>& parts = batch_parts_.at(id);
            for (std::size_t i = 0; i < parts.size(); ++i) {
                out.append(i == 0 ? "" : "\n");
                out.append(start);
                out.append(R"( d=")");
                out.append(parts[i].toLatin1());
                out.append(R"("/>)");
            }
        });
    }

    // The generator, drawn on through svg_painter_.
    QPaintDevice* svg_;
    QByteArray& data_;
    // The picture's size in pixels, written into the svg tag at the end.
    QSize size_;
    bool batched_;
    // The painter on the generator that every drawing is passed on to.
    QPainter svg_painter_;
    // Outlines by text and font, and the outline being taken from the base engine.
    QHash<QString, std::size_t> outline_ids_;
    std::vector<Outline> outlines_;
    bool capturing_ = false;
    QPainterPath captured_;
    ShapeBatches batches_;
    // The path data of the batches drawn, by their stand-ins' ids.
    std::vector<std::vector<QString>> batch_parts_;
};

// buffer_ writes into data_, so the generator's output lands where data() reads it.
OutlinedSvg::OutlinedSvg(QSize size, Shapes shapes) : size_(size), buffer_(&data_) {
    generator_.setOutputDevice(&buffer_);
    generator_.setSize(size);
    // Size and viewBox in the same pixels make one user unit one pixel.
    generator_.setViewBox(QRect(QPoint(0, 0), size));
    // The generator assumes 72 dpi unless told.
    generator_.setResolution(kPictureDpi);
    generator_.setTitle("Vantrel picture");
    // The engine is made after the generator is set up, and receives it as the device it paints
    // on.
    engine_ = std::make_unique<Engine>(&generator_, data_, size, shapes);
}

// Defined here, where Engine is a complete type, as std::unique_ptr needs for its deletion.
OutlinedSvg::~OutlinedSvg() = default;

// Every QPainter on this device uses this one engine.
QPaintEngine* OutlinedSvg::paintEngine() const {
    return engine_.get();
}

int OutlinedSvg::metric(PaintDeviceMetric metric) const {
    // At 96 dpi this is 25.4 / 96 ≈ 0.2646 mm, so a width of 640 pixels gives qRound(169.33) = 169
    // mm.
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

// QSaveFile writes to a temporary file and commit() renames it into place. A short write or a
// failed open or commit returns false, with the file's error string when error is not null.
bool OutlinedSvg::save(const QByteArray& svg, const QString& file_name, QString* error) {
    QSaveFile file(file_name);
    if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size() || !file.commit()) {
        if (error != nullptr) {
            *error = file.errorString();
        }
        return false;
    }
    return true;
}

}  // namespace quorvane::rendering
