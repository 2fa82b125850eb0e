/*
 * Draws through a QPainter for the renderers, and sets its font, pen, brush and render hints back
 * at the end. On a raster target, texts and filled boxes go straight to the painter. On other
 * targets they wait: each gets a layer above every waiting item it overlaps, found through a grid
 * of cells grouped into tiles, and draw_waiting draws them in layer order. Lines, outlined
 * rectangles, ellipses and polygons call draw_waiting first, and so does the destructor, so
 * waiting items are drawn before whatever follows them.
 */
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
// Room around a text's glyph box for what a vector target's viewer draws a little wider: its
// own font, by a part of the text's height, and at least a pixel, whose edge a viewer showing
// the picture at its size or larger blends with a neighbour's.
constexpr double kTextReachMargin = 0.125;
constexpr double kLeastTextReachMargin = 1;
// Waiting labels are filed by the cells of a grid that their areas cover, so that a new one is
// checked only against those near it. An area of more cells than the most is checked against
// all, and all are checked against it. A cell keeps the latest of those that cover it, and of
// the others only their highest layers: in a large molecule shrunk into a small picture labels
// pile up by the hundred, and each is drawn after all that lie where it lies without a look at
// each.
constexpr long long kMostCells = 64;
// A cell is half as tall as the run's first text.
constexpr double kCellPerTextHeight = 0.5;

}  // namespace

// NaN becomes 0. Any other value is clamped to ±2^24 and rounded to the nearest integer: 1e30
// gives 16777216, and 2.5 gives 2 under the default rounding mode.
int round_pixel(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<int>(std::nearbyint(std::clamp(value, -kPixelLimit, kPixelLimit)));
}

// Saves the hints for the destructor and takes the pen's colour as the text colour. The target
// counts as raster only when it has a paint engine and that engine is the raster one.
RenderCanvas::RenderCanvas(QPainter& painter, bool antialiased)
    : painter_(painter),
      hints_(painter.renderHints()),
      antialiased_(antialiased),
      font_(painter.font()),
      raster_(painter.paintEngine() != nullptr &&
              painter.paintEngine()->type() == QPaintEngine::Raster) {
    font_colour = painter.pen().color();
    const QBrush brush = painter.brush();
    // With no brush set, text backgrounds and fills use the painter's background colour.
    brush_colour = brush.style() == Qt::NoBrush ? painter.background().color() : brush.color();
    // Antialiasing of shapes and of text follows the flag; the saved hints come back in the
    // destructor.
    painter_.setRenderHint(QPainter::Antialiasing, antialiased);
    painter_.setRenderHint(QPainter::TextAntialiasing, antialiased);
    use_font();
}

std::optional<QRectF> RenderCanvas::visible_area() const {
    const QPaintDevice* device = painter_.device();
    bool invertible = false;
    const QTransform to_drawing = painter_.combinedTransform().inverted(&invertible);
    // Only for a raster target with a device and an invertible transform: the device's whole
    // rectangle is mapped back into drawing coordinates and narrowed to the clip. Otherwise there
    // is no area.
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
    // Waiting items are drawn while this canvas's fonts and pens are still in use.
    draw_waiting();
    QFont font = font_;
    // Undoes the NoAntialias strategy that use_font may have set.
    font.setStyleStrategy(QFont::PreferDefault);
    painter_.setFont(font);
    use_pen();
    use_brush();
    // The saved hints are switched on and all others off, so the painter ends with exactly those
    // it had.
    painter_.setRenderHints(hints_, true);
    painter_.setRenderHints(~hints_, false);
}

QColor RenderCanvas::window_colour() {
    // Falls back to white when no QGuiApplication exists, as with a plain QCoreApplication.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        return QGuiApplication::palette().color(QPalette::Base);
    }
    return Qt::white;
}

void RenderCanvas::set_font_size(int points) {
    // Zero, negative or unchanged sizes leave the font and its caches alone.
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
    // Drawing without antialiasing also asks for glyphs without it.
    font_.setStyleStrategy(antialiased_ ? QFont::PreferDefault : QFont::NoAntialias);
    // A vector target's texts wait with their fonts, each given to the painter as it is drawn:
    // a font set and set back between two drawings would start a group of its own.
    if (raster_) {
        painter_.setFont(font_);
    }
    // Cached metrics belong to the old font; they are rebuilt on demand.
    metrics_.reset();
    exact_metrics_.reset();
    // font_key_ enters each measure's key, so one text measured under two fonts keeps two entries.
    // The font style fills the low bits, underline adds 8 and strike-out 16.
    font_key_ = {font_.pointSizeF(), font_.pixelSize(), font_.weight(),
                 int(font_.style()) | (font_.underline() ? 8 : 0) | (font_.strikeOut() ? 16 : 0)};
}

const QFontMetrics& RenderCanvas::metrics() {
    if (!metrics_) {
        // Built lazily for the current font and device; use_font drops it.
        metrics_.emplace(font_, painter_.device());
    }
    return *metrics_;
}

const QFontMetricsF& RenderCanvas::exact_metrics() {
    if (!exact_metrics_) {
        exact_metrics_.emplace(font_, painter_.device());
    }
    return *exact_metrics_;
}

RenderCanvas::Measure& RenderCanvas::measure(const QString& text) {
    const MeasureKey key{text, font_key_};
    auto found = measures_.find(key);
    // The advance is measured once per text and font key; the glyph box and the laid-out text are
    // added later, by whichever drawing path needs them.
    if (found == measures_.end()) {
        found = measures_.insert(
            key, Measure{metrics().horizontalAdvance(text), std::nullopt, std::nullopt});
    }
    return *found;
}

int RenderCanvas::text_width(const QString& text) {
    return measure(text).advance;
}

// Every text of a font gets the font's line height.
int RenderCanvas::text_height(const QString&) {
    return metrics().height();
}

const QStaticText& RenderCanvas::laid_out(Measure& measured, const QString& text) {
    if (!measured.laid_out) {
        QStaticText& laid_out = measured.laid_out.emplace(text);
        laid_out.setTextFormat(Qt::PlainText);
        // Laid out once, as plain text so markup characters print as they are, and cached with the
        // measure for later draws of the same text and font.
        laid_out.setPerformanceHint(QStaticText::AggressiveCaching);
        laid_out.prepare(QTransform(), font_);
    }
    return *measured.laid_out;
}

void RenderCanvas::text_out(int x, int y, const QString& text) {
    const QFontMetrics& m = metrics();
    Measure& measured = measure(text);
    // The text's box: its advance by the line height, from the given top-left corner.
    const QRect box(x, y, measured.advance, m.height());
    if (!raster_) {
        // SVG and PDF keep text as text.
        if (brush_solid) {
            fill_box(box, brush_colour);
        }
        // y is the top of the box, so the baseline lies an ascent below it.
        const QPoint baseline(x, y + m.ascent());
        const QFontMetricsF& exact = exact_metrics();
        // A 16-pixel line gives a margin of 2; a 6-pixel line gives 0.75, raised to 1.
        const double margin = std::max(kLeastTextReachMargin, exact.height() * kTextReachMargin);
        if (!measured.glyphs) {
            measured.glyphs = exact.boundingRect(text);
        }
        // The reach covers both the background box and the glyphs where they are drawn, widened by
        // the margin; layers are judged on it.
        const QRectF reach = QRectF(box)
                                 .united(measured.glyphs->translated(baseline))
                                 .adjusted(-margin, -margin, margin, margin);
        const int layer = layer_of(reach, true);
        waiting_texts_.push_back({baseline, text, font_, font_colour, reach, layer});
        file(reach, filed_text(waiting_texts_.size() - 1));
        return;
    }
    if (brush_solid) {
        painter_.fillRect(box, brush_colour);
    }
    // Text takes only the pen's colour; keeping the line pen saves a pen change per label.
    use_text_pen(font_colour);
    // QStaticText is placed by its top-left corner, not by its baseline.
    painter_.drawStaticText(QPoint(x, y), laid_out(measured, text));
}

QRect RenderCanvas::cells_of(const QRectF& area) const {
    const auto cell = [this](double at) {
        // Cells are cell_size_ on a side, counted from the origin. floor sends negatives down, and
        // the clamp keeps far areas within int. With cells of 8, x from 5 to 20 covers cells 0 to
        // 2.
        return static_cast<int>(std::clamp(std::floor(at / cell_size_), -1e9, 1e9));
    };
    return QRect(QPoint(cell(area.left()), cell(area.top())),
                 QPoint(cell(area.right()), cell(area.bottom())));
}

template <typename Visit>
void RenderCanvas::visit_cells(const QRect& cells, bool make, Visit visit) {
    constexpr int kLast = kTileSide - 1;
    // A right shift by kTileShift gives a cell's tile, flooring negatives too, and & kLast gives
    // its place within that tile. Each tile visits only the part of the range that lies inside it.
    for (int ty = cells.top() >> kTileShift; ty <= cells.bottom() >> kTileShift; ++ty) {
        const int top = std::max(cells.top(), ty * kTileSide);
        const int bottom = std::min(cells.bottom(), ty * kTileSide + kLast);
        for (int tx = cells.left() >> kTileShift; tx <= cells.right() >> kTileShift; ++tx) {
            Tile* tile = tile_at(tx, ty, make);
            // Without make, an absent tile holds nothing and is skipped rather than created.
            if (tile == nullptr) {
                continue;
            }
            const int left = std::max(cells.left(), tx * kTileSide) & kLast;
            const int right = std::min(cells.right(), tx * kTileSide + kLast) & kLast;
            for (int y = top; y <= bottom; ++y) {
                Cell* row = tile->data() + (y & kLast) * kTileSide;
                for (int x = left; x <= right; ++x) {
                    visit(row[x]);
                }
            }
        }
    }
}

RenderCanvas::Tile* RenderCanvas::tile_at(int x, int y, bool make) {
    const quint64 key = tile_key(x, y);
    constexpr int kLow = kFoundSide - 1;
    // found_tiles_ is a small cache indexed by the low bits of the tile coordinates. Many tiles
    // share a slot, so a hit needs the full key.
    FoundTile& found = found_tiles_[(x & kLow) + (y & kLow) * kFoundSide];
    if (found.tile != kNoTile && found.key == key) {
        // Indices are cached rather than pointers, since tiles_ may grow and move.
        return &tiles_[found.tile];
    }
    auto filed = tile_at_.constFind(key);
    if (filed == tile_at_.constEnd()) {
        // Only filing creates tiles; a lookup made while meeting creates none.
        if (!make) {
            return nullptr;
        }
        filed = tile_at_.insert(key, static_cast<std::uint32_t>(tiles_.size()));
        tiles_.emplace_back();
    }
    // The slot now remembers this tile, in place of whichever tile shared it.
    found = {key, *filed};
    return &tiles_[*filed];
}

// Empties the grid and the look stamps after the waiting items are drawn, ready for the next run.
void RenderCanvas::clear_cells() {
    tile_at_.clear();
    found_tiles_.fill(FoundTile{});
    tiles_.clear();
    few_.clear();
    rings_.clear();
    unfiled_.clear();
    looked_at_.clear();
    looks_ = 0;
}

// Raises layer above each waiting item the new one overlaps. Boxes are tested against touch and
// texts against area.
void RenderCanvas::meet(const QRectF& area, const QRectF& touch, bool text, int& layer) {
    const auto met_box = [&](int met) {
        layer = std::max(layer, met);
        boxes_meet_texts_ = boxes_meet_texts_ || text;
    };
    // A box is drawn before the texts of its layer.
    const auto met_text = [&](int met) {
        layer = std::max(layer, text ? met : met + 1);
        boxes_meet_texts_ = boxes_meet_texts_ || !text;
    };
    const auto meet_filed = [&](Filed filed) {
        const std::size_t index = filed.index();
        if (!filed.text() && QRectF(waiting_boxes_[index].box).intersects(touch)) {
            met_box(waiting_boxes_[index].layer);
        } else if (filed.text() && waiting_texts_[index].reach.intersects(area)) {
            met_text(waiting_texts_[index].layer);
        }
    };
    const QRect cells = cells_of(touch);
    // An area covering more than kMostCells cells skips the grid and tests every waiting item.
    if (static_cast<long long>(cells.width()) * cells.height() > kMostCells) {
        for (std::size_t i = 0; i < waiting_boxes_.size(); ++i) {
            meet_filed(filed_box(i));
        }
        for (std::size_t i = 0; i < waiting_texts_.size(); ++i) {
            meet_filed(filed_text(i));
        }
        return;
    }
    // Items too large to file are always tested.
    std::for_each(unfiled_.begin(), unfiled_.end(), meet_filed);
    // A box or text filed in many of the cells is looked at once.
    if (++looks_ == 0) {
        std::fill(looked_at_.begin(), looked_at_.end(), 0);
        looks_ = 1;
    }
    const std::uint32_t look = looks_;
    const auto look_at = [&](Filed filed) {
        if (looked_at_[filed.code] != look) {
            looked_at_[filed.code] = look;
            meet_filed(filed);
        }
    };
    visit_cells(cells, false, [&](const Cell& cell) {
        if (cell.held == kEmpty) {
            return;
        }
        if ((cell.held & kInRing) == 0) {
            const Few& few = few_[cell.held];
            // A few-list holds its first count items in filing order.
            std::for_each(few.filed.begin(), few.filed.begin() + few.count, look_at);
            return;
        }
        const Ring& ring = rings_[cell.held & ~kInRing];
        // A ring holds count items, starting from first and wrapping at kCrowd.
        for (std::size_t i = 0; i < ring.count; ++i) {
            look_at(ring.filed[(ring.first + i) % kCrowd]);
        }
        // Items pushed out of the ring left only their highest layers, which are taken as met
        // without an overlap test.
        if (ring.box_layer >= 0) {
            met_box(ring.box_layer);
        }
        if (ring.text_layer >= 0) {
            met_text(ring.text_layer);
        }
    });
}

void RenderCanvas::file(const QRectF& area, Filed filed) {
    const QRect cells = cells_of(area);
    // Too large for the grid: kept in unfiled_, which meet always scans.
    if (static_cast<long long>(cells.width()) * cells.height() > kMostCells) {
        unfiled_.push_back(filed);
        return;
    }
    // looked_at_ needs a stamp slot for every code that meet may find in a cell.
    if (looked_at_.size() <= filed.code) {
        looked_at_.resize(std::size_t(filed.code) + 1, 0);
    }
    visit_cells(cells, true, [&](Cell& cell) { file_in(cell, filed); });
}

void RenderCanvas::file_in(Cell& cell, Filed filed) {
    // held is kEmpty, an index into few_, or an index into rings_ with kInRing set.
    if (cell.held == kEmpty) {
        cell.held = static_cast<std::uint32_t>(few_.size());
        few_.emplace_back();
    }
    // A few-list fills to kFew; after that the cell moves to a ring.
    if ((cell.held & kInRing) == 0 && few_[cell.held].count < kFew) {
        Few& few = few_[cell.held];
        few.filed[few.count++] = filed;
        return;
    }
    Ring& ring = ring_of(cell);
    if (ring.count < kCrowd) {
        ring.filed[(ring.first + ring.count++) % kCrowd] = filed;
        return;
    }
    // The oldest makes room, leaving its layer.
    Filed& out = ring.filed[ring.first];
    int& highest = out.text() ? ring.text_layer : ring.box_layer;
    // The pushed-out item's layer is folded into the ring's highest text or box layer, so later
    // items still rise above it.
    highest = std::max(highest, out.text() ? waiting_texts_[out.index()].layer
                                           : waiting_boxes_[out.index()].layer);
    out = filed;
    // first moves on to the next-oldest item.
    ring.first = static_cast<std::uint8_t>((ring.first + 1) % kCrowd);
}

RenderCanvas::Ring& RenderCanvas::ring_of(Cell& cell) {
    if ((cell.held & kInRing) != 0) {
        return rings_[cell.held & ~kInRing];
    }
    const Few& few = few_[cell.held];
    cell.held = static_cast<std::uint32_t>(rings_.size()) | kInRing;
    Ring& ring = rings_.emplace_back();
    // The full few-list becomes the ring's first kFew items, in their order.
    std::copy(few.filed.begin(), few.filed.end(), ring.filed.begin());
    ring.count = kFew;
    return ring;
}

int RenderCanvas::layer_of(const QRectF& area, bool text) {
    if (waiting_boxes_.empty() && waiting_texts_.empty()) {
        // The grid is sized once per run, from the current font: a 14-pixel line gives 7-pixel
        // cells, and the floor of 1 keeps tiny fonts from making cells vanish.
        cell_size_ = std::max(1.0, exact_metrics().height() * kCellPerTextHeight);
    }
    int layer = 0;
    // Boxes that only touch share the pixels of their edges where the picture is scaled.
    meet(area, text ? area : area.adjusted(-1, -1, 1, 1), text, layer);
    // layers_ is one above the highest layer given, the number of layers draw_waiting walks.
    layers_ = std::max(layers_, layer + 1);
    return layer;
}

void RenderCanvas::fill_box(const QRect& box, const QColor& colour) {
    const int layer = layer_of(QRectF(box), false);
    // The box is filed under its own area; its layer was found with a one-pixel margin around it.
    waiting_boxes_.push_back({box, colour, layer});
    file(QRectF(box), filed_box(waiting_boxes_.size() - 1));
}

void RenderCanvas::use_text_pen(const QColor& colour) {
    if (!text_pen_suits(colour)) {
        set_painter_pen(QPen(colour));
    }
}

bool RenderCanvas::text_pen_suits(const QColor& colour) const {
    // A visible pen of the same colour serves for text. painter_pen_ stays empty until this canvas
    // first sets a pen.
    return painter_pen_ && painter_pen_->style() != Qt::NoPen && painter_pen_->color() == colour;
}

void RenderCanvas::draw_waiting() {
    if (waiting_boxes_.empty() && waiting_texts_.empty()) {
        return;
    }
    // Where no box meets a text, the texts may go first: then a text drawn in the colour of
    // the lines just drawn needs no change of pen.
    if (!boxes_meet_texts_ && !waiting_texts_.empty() &&
        text_pen_suits(waiting_texts_.front().colour)) {
        std::for_each(waiting_texts_.begin(), waiting_texts_.end(),
                      [&](const WaitingText& text) { draw_waiting_text(text); });
        std::for_each(waiting_boxes_.begin(), waiting_boxes_.end(),
                      [&](const WaitingBox& box) { draw_waiting_box(box); });
    } else {
        // Otherwise each layer draws its boxes, then its texts, each in the order they came.
        const std::vector<const WaitingBox*> boxes = by_layer(waiting_boxes_);
        const std::vector<const WaitingText*> texts = by_layer(waiting_texts_);
        auto box = boxes.begin();
        auto text = texts.begin();
        for (int layer = 0; layer < layers_; ++layer) {
            for (; box != boxes.end() && (*box)->layer == layer; ++box) {
                draw_waiting_box(**box);
            }
            for (; text != texts.end() && (*text)->layer == layer; ++text) {
                draw_waiting_text(**text);
            }
        }
    }
    // All waiting state is emptied, so the next run starts from layer 0 on a fresh grid.
    clear_cells();
    waiting_boxes_.clear();
    waiting_texts_.clear();
    layers_ = 0;
    boxes_meet_texts_ = false;
}

template <typename Waiting>
std::vector<const Waiting*> RenderCanvas::by_layer(const std::vector<Waiting>& waiting) {
    std::vector<const Waiting*> sorted;
    sorted.reserve(waiting.size());
    for (const Waiting& one : waiting) {
        sorted.push_back(&one);
    }
    // The stable sort keeps filing order within a layer, which meet relies on for overlapping
    // items that share one.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Waiting* a, const Waiting* b) { return a->layer < b->layer; });
    return sorted;
}

void RenderCanvas::draw_waiting_box(const WaitingBox& box) {
    // With no pen the box covers just its rectangle; the brush is changed only when it differs.
    set_painter_pen(QPen(Qt::NoPen));
    if (painter_.brush().style() != Qt::SolidPattern || painter_.brush().color() != box.colour) {
        painter_.setBrush(box.colour);
    }
    painter_.drawRect(box.box);
}

void RenderCanvas::draw_waiting_text(const WaitingText& text) {
    // On a vector target fonts reach the painter only here, and only when they differ.
    if (painter_.font() != text.font) {
        painter_.setFont(text.font);
    }
    use_text_pen(text.colour);
    painter_.drawText(text.baseline, text.text);
}

void RenderCanvas::set_painter_pen(const QPen& pen) {
    // setPen is skipped when the last pen this canvas set is equal to the new one.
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
    // Lines get round caps and joins.
    set_painter_pen(QPen(pen_colour, pen_width, pen_style, Qt::RoundCap, Qt::RoundJoin));
}

void RenderCanvas::use_brush() {
    painter_.setBrush(brush_solid ? QBrush(brush_colour) : QBrush(Qt::NoBrush));
}

void RenderCanvas::line_to(QPoint point) {
    // Waiting boxes and texts are drawn first, so they lie beneath the line, as they came before
    // it.
    draw_waiting();
    use_pen();
    painter_.drawLine(current_, point);
    current_ = point;
}

void RenderCanvas::line(QPoint from, QPoint to) {
    move_to(from);
    line_to(to);
}

void RenderCanvas::line(QPointF from, QPointF to) {
    draw_waiting();
    use_pen();
    painter_.drawLine(from, to);
    // The current point is rounded for a later line_to.
    current_ = to.toPoint();
}

void RenderCanvas::rectangle(int x1, int y1, int x2, int y2) {
    // The corners may come in either order, and the second is exclusive: corners (0,0) and (10,10)
    // give a 10 by 10 box.
    const QRect box = QRect(QPoint(x1, y1), QPoint(x2, y2)).normalized().adjusted(0, 0, -1, -1);
    if (pen_style == Qt::NoPen) {
        // Without a pen, a solid fill waits on a vector target and is filled at once on a raster
        // one; with no solid brush nothing is drawn.
        if (brush_solid && !raster_) {
            fill_box(box, brush_colour);
        } else if (brush_solid) {
            painter_.fillRect(box, brush_colour);
        }
        return;
    }
    draw_waiting();
    use_pen();
    use_brush();
    // One pixel less again, so that a one-pixel outline of the 10 by 10 example covers pixels 0 to
    // 9, like the fill.
    painter_.drawRect(box.adjusted(0, 0, -1, -1));
}

void RenderCanvas::ellipse(int x1, int y1, int x2, int y2) {
    draw_waiting();
    use_pen();
    use_brush();
    // The same exclusive second corner as rectangle.
    painter_.drawEllipse(QRect(QPoint(x1, y1), QPoint(x2, y2)).normalized().adjusted(0, 0, -1, -1));
}

void RenderCanvas::polygon(const QPoint* points, int count) {
    draw_waiting();
    use_pen();
    use_brush();
    painter_.drawPolygon(points, count);
}

void RenderCanvas::polygon(const QPointF* points, int count) {
    draw_waiting();
    use_pen();
    use_brush();
    painter_.drawPolygon(points, count);
}

}  // namespace quorvane::rendering
