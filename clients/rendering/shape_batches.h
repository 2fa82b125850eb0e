#pragma once
// Shapes of one style gathered into few paths for a vector target. A viewer of an SVG picture
// spends its time per element it reads, and a large molecule is tens of thousands of lines,
// circles, boxes and labels in a handful of styles. Each shape goes into the first layer that
// draws it after every earlier shape it meets; a layer's shapes of one style become one path.
// Within a layer no shapes of different styles meet, so the picture shows what drawing each
// shape in turn shows. Shapes of one style meet within a layer only where that is the same:
// lines of one opaque solid pen, whose strokes together are the strokes of each.

#include <QBrush>
#include <QHash>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <vector>

namespace quorvane::rendering {

struct ShapeStyle {
    QPen pen;
    QBrush brush;
    QTransform transform;
    Qt::FillRule fill_rule = Qt::OddEvenFill;
    double opacity = 1;

    bool operator==(const ShapeStyle& other) const {
        return pen == other.pen && brush == other.brush && transform == other.transform &&
               fill_rule == other.fill_rule && opacity == other.opacity;
    }
    // One solid colour or none for both pen and brush: what one path of many shapes draws as
    // each of them.
    bool batchable() const;
};

// A batch: a style and its shapes' path data, in parts of a bounded length that each hold
// whole shapes (a viewer reads an attribute grown past its buffer again and again).
struct ShapeBatch {
    ShapeStyle style;
    std::vector<QString> parts;
};

// Whether a filled outline shows the same under the even-odd rule as under the winding rule:
// then a viewer needs no work to resolve its crossings.
bool even_odd_fills_as_winding(const QPainterPath& outline);

// The text of a path's data in SVG's path syntax, exact to a thousandth whatever its size.
QString svg_path_data(const QPainterPath& path);

class ShapeBatches {
  public:
    bool empty() const { return layers_.empty(); }
    // A shape of a batchable style, in that style's coordinates.
    void add(const QPainterPath& path, const ShapeStyle& style);
    // The batches in drawing order; none wait after.
    std::vector<ShapeBatch> take();

  private:
    struct Placed {
        QRectF reach;  // in device coordinates
        int style;
        int layer;
    };
    int style_id(const ShapeStyle& style);
    // Where a shape may paint, in device coordinates, with a pixel around it that a scaled
    // viewer blends with a neighbour's.
    static QRectF reach_of(const QPainterPath& path, const ShapeStyle& style);
    int layer_of(const QRectF& reach, int style) const;
    void file(const Placed& placed);
    template <typename Visit>
    void visit_near(const QRectF& reach, Visit visit) const;

    std::vector<ShapeStyle> styles_;
    std::vector<bool> union_safe_;
    int last_style_ = -1;
    std::vector<Placed> placed_;
    // The placed shapes by the cells of a grid that their reach covers, but for those of too
    // many cells, which every shape is checked against.
    QHash<quint64, std::vector<int>> cells_;
    std::vector<int> unfiled_;
    // Per layer its batches, in the order their styles came.
    std::vector<std::vector<ShapeBatch>> layers_;
    QHash<quint64, std::size_t> batch_index_;
};

}  // namespace quorvane::rendering
