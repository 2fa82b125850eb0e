/*
 * Collects painter paths into batches of SVG path data, one batch per style and layer, so that
 * many shapes of one style become few elements while overlaps still draw in order. add turns a
 * path into data, finds or registers its style, measures its reach in device pixels and puts it
 * one layer above every earlier overlapping shape, except that shapes of one union-safe style
 * share a layer. Placed shapes are filed in a grid of cells, so the overlap search looks only at
 * shapes nearby. take hands out the batches layer by layer and empties the object.
 */
#include "clients/rendering/shape_batches.h"

#include <QRect>
#include <algorithm>
#include <cmath>

namespace quorvane::rendering {
namespace {

// Shapes are filed by the cells of a grid of this many device pixels that their reach covers,
// so that each is checked only against those near it; a reach of more cells than the most is
// checked against all, and all against it.
constexpr double kCellSize = 64;
constexpr long long kMostCells = 256;
// The longest path data of one element, in characters.
constexpr qsizetype kLongestPart = 16000;

bool solid_or_none(const QBrush& brush) {
    return brush.style() == Qt::NoBrush || brush.style() == Qt::SolidPattern;
}

QRect cells_of(const QRectF& area) {
    const auto cell = [](double at) {
        // Clamping before the cast keeps a huge or infinite coordinate within int. For example, x
        // = 130 is cell 2 and x = -1 is cell -1.
        return static_cast<int>(std::clamp(std::floor(at / kCellSize), -1e9, 1e9));
    };
    // Both corners are inclusive, so a reach from 10 to 70 pixels covers cells 0 and 1.
    return QRect(QPoint(cell(area.left()), cell(area.top())),
                 QPoint(cell(area.right()), cell(area.bottom())));
}

bool too_many_cells(const QRect& cells) {
    // The product is taken in long long so a vast reach cannot overflow int. A 16 by 16 block of
    // cells is still filed; a 17 by 16 block (272) is not.
    return static_cast<long long>(cells.width()) * cells.height() > kMostCells;
}

quint64 cell_key(int x, int y) {
    // x goes in the high 32 bits and y in the low 32, so negative cell indices also get distinct
    // keys.
    return (quint64(quint32(x)) << 32) | quint32(y);
}

void append_number(QString& data, double value) {
    // Ten digits: a thousandth of a pixel in a picture millions of pixels long.
    data += QString::number(std::round(value * 1000) / 1000, 'g', 10);
}

void append_point(QString& data, char command, double x, double y) {
    // The command letter, or a blank for a curve's later control points, is followed directly by
    // x,y, as in L12.5,3.
    data += command;
    append_number(data, x);
    data += ',';
    append_number(data, y);
}

}  // namespace

// Only no fill or a plain colour counts, for both the brush and the pen. A dashed pen, a gradient
// or a pattern makes the style unbatchable.
bool ShapeStyle::batchable() const {
    return solid_or_none(brush) && (pen.style() == Qt::NoPen ||
                                    (pen.style() == Qt::SolidLine && solid_or_none(pen.brush())));
}

bool even_odd_fills_as_winding(const QPainterPath& outline) {
    // The even-odd area lies within the winding one; they differ where contours overlap.
    QPainterPath winding = outline;
    winding.setFillRule(Qt::WindingFill);
    QPainterPath even_odd = outline;
    even_odd.setFillRule(Qt::OddEvenFill);
    // An empty difference means both fill rules cover the same area.
    return winding.subtracted(even_odd).isEmpty();
}

QString svg_path_data(const QPainterPath& path) {
    QString data;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        if (!data.isEmpty()) {
            data += ' ';
        }
        if (element.isMoveTo()) {
            append_point(data, 'M', element.x, element.y);
        } else if (element.isLineTo()) {
            append_point(data, 'L', element.x, element.y);
        } else if (element.isCurveTo() && i + 2 < path.elementCount()) {
            append_point(data, 'C', element.x, element.y);
            for (int control = 1; control <= 2; ++control) {
                const QPainterPath::Element next = path.elementAt(i + control);
                append_point(data, ' ', next.x, next.y);
            }
            i += 2;
        }
    }
    return data;
}

int ShapeBatches::style_id(const ShapeStyle& style) {
    // A repeat of the previous style is answered without the linear search.
    if (last_style_ >= 0 && styles_[static_cast<std::size_t>(last_style_)] == style) {
        return last_style_;
    }
    const auto found = std::find(styles_.begin(), styles_.end(), style);
    if (found != styles_.end()) {
        last_style_ = static_cast<int>(found - styles_.begin());
        return last_style_;
    }
    // union_safe_ is kept index for index with styles_.
    styles_.push_back(style);
    // Strokes of one opaque pen and no fill: where two meet, their union is what each drawn in
    // turn shows.
    union_safe_.push_back(style.brush.style() == Qt::NoBrush &&
                          style.pen.style() == Qt::SolidLine && style.pen.color().alpha() == 255 &&
                          style.opacity == 1);
    last_style_ = static_cast<int>(styles_.size() - 1);
    return last_style_;
}

QRectF ShapeBatches::reach_of(const QPainterPath& path, const ShapeStyle& style) {
    // The control-point box contains every curve of the path and is mapped to device pixels by the
    // style's transform.
    QRectF reach = style.transform.mapRect(path.controlPointRect());
    if (style.pen.style() != Qt::NoPen) {
        const QPen& pen = style.pen;
        // The extent is half the pen width, but at least half a pixel. With width 4 and miter
        // limit 2 it is 4; a square cap then makes it about 5.66.
        double extent = std::max(pen.widthF(), 1.0) / 2;
        if (pen.joinStyle() == Qt::MiterJoin || pen.joinStyle() == Qt::SvgMiterJoin) {
            extent *= std::max(pen.miterLimit(), 1.0);
        }
        if (pen.capStyle() == Qt::SquareCap) {
            extent *= M_SQRT2;
        }
        if (!pen.isCosmetic()) {
            const QTransform& t = style.transform;
            // A cosmetic pen is already in device pixels. Any other pen is scaled by the longer of
            // the transform's two axis lengths, so a 2x scale doubles the extent.
            extent *= std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
        }
        reach.adjust(-extent, -extent, extent, extent);
    }
    return reach.adjusted(-1, -1, 1, 1);
}

template <typename Visit>
void ShapeBatches::visit_near(const QRectF& reach, Visit visit) const {
    // The unfiled shapes are visited on every search. A shape filed in several covered cells is
    // visited once per cell, which layer_of tolerates because it keeps a maximum.
    const QRect cells = cells_of(reach);
    if (too_many_cells(cells)) {
        for (const Placed& placed : placed_) {
            visit(placed);
        }
        return;
    }
    for (int index : unfiled_) {
        visit(placed_[static_cast<std::size_t>(index)]);
    }
    for (int y = cells.top(); y <= cells.bottom(); ++y) {
        for (int x = cells.left(); x <= cells.right(); ++x) {
            const auto found = cells_.find(cell_key(x, y));
            if (found != cells_.end()) {
                for (int index : *found) {
                    visit(placed_[static_cast<std::size_t>(index)]);
                }
            }
        }
    }
}

int ShapeBatches::layer_of(const QRectF& reach, int style) const {
    int layer = 0;
    const bool union_safe = union_safe_[static_cast<std::size_t>(style)];
    visit_near(reach, [&](const Placed& placed) {
        // Cells are coarse, so the actual reaches must still be compared.
        if (placed.reach.intersects(reach)) {
            // Only a union-safe style joins a same-style neighbour on that neighbour's layer. For
            // example, overlaps on layer 0 (same safe style) and layer 1 (another style) give
            // layer 2.
            const bool joins = union_safe && placed.style == style;
            layer = std::max(layer, joins ? placed.layer : placed.layer + 1);
        }
    });
    return layer;
}

void ShapeBatches::file(const Placed& placed) {
    const int index = static_cast<int>(placed_.size());
    placed_.push_back(placed);
    const QRect cells = cells_of(placed.reach);
    if (too_many_cells(cells)) {
        // unfiled_ holds shapes that cover more than kMostCells cells.
        unfiled_.push_back(index);
        return;
    }
    for (int y = cells.top(); y <= cells.bottom(); ++y) {
        for (int x = cells.left(); x <= cells.right(); ++x) {
            cells_[cell_key(x, y)].push_back(index);
        }
    }
}

void ShapeBatches::add(const QPainterPath& path, const ShapeStyle& style) {
    const QString data = svg_path_data(path);
    if (data.isEmpty()) {
        return;
    }
    const int id = style_id(style);
    const QRectF reach = reach_of(path, style);
    const int layer = layer_of(reach, id);
    file({reach, id, layer});
    // A layer is at most the highest existing layer plus one, so at most one layer is added here.
    if (layers_.size() <= static_cast<std::size_t>(layer)) {
        layers_.resize(static_cast<std::size_t>(layer) + 1);
    }
    std::vector<ShapeBatch>& batches = layers_[static_cast<std::size_t>(layer)];
    const quint64 key = (quint64(quint32(layer)) << 32) | quint32(id);
    auto found = batch_index_.find(key);
    if (found == batch_index_.end()) {
        // The index is recorded before the push_back, so it equals the new batch's position.
        found = batch_index_.insert(key, batches.size());
        batches.push_back({style, {}});
    }
    std::vector<QString>& parts = batches[*found].parts;
    // A new part starts when appending would pass kLongestPart characters. For example, a part of
    // 15990 characters plus a shape of 20 characters starts a new part.
    if (parts.empty() || parts.back().size() + data.size() > kLongestPart) {
        parts.emplace_back();
    } else {
        parts.back() += ' ';
    }
    parts.back() += data;
}

std::vector<ShapeBatch> ShapeBatches::take() {
    std::vector<ShapeBatch> batches;
    for (std::vector<ShapeBatch>& layer : layers_) {
        // Layers are moved in order, so lower layers' batches come first and overlaps keep their
        // drawing order; the reset clears styles, grid and index for the next drawing.
        std::move(layer.begin(), layer.end(), std::back_inserter(batches));
    }
    *this = ShapeBatches();
    return batches;
}

}  // namespace quorvane::rendering
