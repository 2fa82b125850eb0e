#pragma once
// A drawing surface with the state model the renderers are written for: a font with its own
// colour, a pen, a brush that is solid or clear, and text placed by its top-left corner
// (drawn on the brush colour while the brush is solid). It draws through a QPainter and gives
// the state back to it at the end.

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QHashFunctions>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QStaticText>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "clients/rendering/block_pool.h"

namespace quorvane::rendering {

// Render arithmetic: rounding to the nearest integer with ties to even, in double, saturated
// to the range a pixel coordinate can take (NaN gives 0), so that a forged text cannot
// overflow an integer.
int round_pixel(double value);

class RenderCanvas {
  public:
    // The painter's font is the base font and its pen colour the font colour; the painter's
    // brush colour (or, without a brush, its background colour) the brush colour. Drawing is
    // antialiased or not, as asked, whatever the painter's hints were.
    RenderCanvas(QPainter& painter, bool antialiased);
    // Draws what waits, and gives font, pen and brush back to the painter (its render hints as
    // they were).
    ~RenderCanvas();
    RenderCanvas(const RenderCanvas&) = delete;
    RenderCanvas& operator=(const RenderCanvas&) = delete;

    // The "window" colour that error texts are drawn on.
    static QColor window_colour();

    int font_size() const { return font_.pointSize(); }
    void set_font_size(int points);
    void set_bold(bool bold);
    // Removes bold, italic, underline and strike-out.
    void set_plain_style();

    int text_width(const QString& text);
    int text_height(const QString& text);
    void text_out(int x, int y, const QString& text);

    // Pixels, as GDI draws them. A vector target (SVG, PDF) that is scaled afterwards needs
    // the exact points to keep a drawing's angles: vector() tells, and the QPointF forms draw
    // them unrounded.
    bool vector() const { return !raster_; }
    // The part of the drawing's coordinates that can show on a raster target (its pixels,
    // within the painter's clip), so that a drawing may leave out what falls outside; none for
    // a vector target, which keeps everything.
    std::optional<QRectF> visible_area() const;
    void move_to(QPoint point) { current_ = point; }
    void line_to(QPoint point);
    void line(QPoint from, QPoint to);
    void line(QPointF from, QPointF to);
    // GDI-style figures: the right and bottom edges are outside.
    void rectangle(int x1, int y1, int x2, int y2);
    void ellipse(int x1, int y1, int x2, int y2);
    void polygon(const QPoint* points, int count);
    void polygon(const QPointF* points, int count);

    QColor font_colour = Qt::black;
    QColor pen_colour = Qt::black;
    int pen_width = 1;
    Qt::PenStyle pen_style = Qt::SolidLine;
    QColor brush_colour = Qt::white;
    bool brush_solid = true;

  private:
    // A label's background box or text that waits to be drawn on a vector target.
    struct WaitingBox {
        QRect box;
        QColor colour;
        int layer;
    };
    struct WaitingText {
        QPoint baseline;
        QString text;
        QFont font;
        QColor colour;
        // Where its glyphs may reach: a box or text that meets it keeps its order with it.
        QRectF reach;
        int layer;
    };

    // On a vector target the labels of a run (all that come between other drawings) are drawn
    // in layers, each all its boxes, then all its texts: the generator starts a group at every
    // change of pen, brush or font, and a box and a text in turn change them twice a label. A box
    // or text goes into the first layer that draws it after every waiting box and text it meets, so
    // the picture shows what drawing each label in turn shows, however densely the labels crowd.
    // Every other drawing first draws what waits.
    void fill_box(const QRect& box, const QColor& colour);
    // The first layer that draws a box or a text, of the area given, after all it meets.
    int layer_of(const QRectF& area, bool text);
    void draw_waiting();
    template <typename Waiting>
    static std::vector<const Waiting*> by_layer(const std::vector<Waiting>& waiting);
    void draw_waiting_box(const WaitingBox& box);
    void draw_waiting_text(const WaitingText& text);

    // A waiting box or text filed by the cells its area covers, in 32 bits since cells hold
    // many: its index, twice, and one more for a text.
    struct Filed {
        std::uint32_t code;
        bool text() const { return (code & 1U) != 0; }
        std::size_t index() const { return code >> 1U; }
    };
    static Filed filed_text(std::size_t index) { return {std::uint32_t(index << 1U) | 1U}; }
    static Filed filed_box(std::size_t index) { return {std::uint32_t(index << 1U)}; }
    // How many boxes and texts a cell keeps.
    static constexpr std::size_t kCrowd = 16;
    // What a cell of the grid holds once more boxes and texts than a few are filed there: the
    // latest (a ring, the oldest at `first`), and the highest layers of those that crowded out,
    // which whatever meets the cell is drawn after.
    struct Ring {
        std::array<Filed, kCrowd> filed{};
        int box_layer = -1;
        int text_layer = -1;
        std::uint8_t first = 0;
        std::uint8_t count = 0;
    };
    // What it holds before: most cells of a picture never hold more than a few, and a ring for
    // each would take megabytes of fresh memory at every drawing.
    static constexpr std::size_t kFew = 4;
    struct Few {
        std::array<Filed, kFew> filed{};
        std::uint8_t count = 0;
    };
    // A cell of the grid: the number of its Few, or with kInRing set of its Ring, or none (most
    // cells of a tile never hold a label).
    static constexpr std::uint32_t kInRing = std::uint32_t(1) << 31U;
    static constexpr std::uint32_t kEmpty = ~std::uint32_t(0);
    struct Cell {
        std::uint32_t held = kEmpty;
    };
    // The cells of a square of the grid, side by side in memory: a label covers tens of cells
    // and a few tiles, found once each.
    static constexpr int kTileShift = 3;
    static constexpr int kTileSide = 1 << kTileShift;
    using Tile = std::array<Cell, kTileSide * kTileSide>;
    QRect cells_of(const QRectF& area) const;
    // Calls `visit` with each cell of the grid in `cells`, making those not yet there when
    // `make` is set and leaving them out otherwise.
    template <typename Visit>
    void visit_cells(const QRect& cells, bool make, Visit visit);
    static quint64 tile_key(int x, int y) { return (quint64(quint32(x)) << 32) | quint32(y); }
    // The tile of the grid's tile coordinates, or none.
    Tile* tile_at(int x, int y, bool make);
    void file(const QRectF& area, Filed filed);
    void file_in(Cell& cell, Filed filed);
    // The cell's Ring, made of its Few when it has none.
    Ring& ring_of(Cell& cell);
    // Raises the layer to the first after every waiting box and text that the box or text of
    // the area meets (touch: the area within which a box meets a box).
    void meet(const QRectF& area, const QRectF& touch, bool text, int& layer);
    void clear_cells();

    // Text takes only the pen's colour: a line pen of that colour serves.
    bool text_pen_suits(const QColor& colour) const;
    void use_text_pen(const QColor& colour);

    // What a font of the canvas tells of a text: its advance, on a vector target where its
    // glyphs reach, and on a raster target its glyphs laid out, each once asked. Shaping a text
    // costs more than drawing it, and pictures repeat a few labels thousands of times.
    struct FontKey {
        double points;
        int pixels;
        int weight;
        int style;
        friend bool operator==(const FontKey&, const FontKey&) = default;
    };
    struct MeasureKey {
        QString text;
        FontKey font;
        friend bool operator==(const MeasureKey&, const MeasureKey&) = default;
        friend size_t qHash(const MeasureKey& key, size_t seed) {
            return qHashMulti(seed, key.text, key.font.points, key.font.pixels, key.font.weight,
                              key.font.style);
        }
    };
    struct Measure {
        int advance;
        std::optional<QRectF> glyphs;
        std::optional<QStaticText> laid_out;
    };
    Measure& measure(const QString& text);

    const QFontMetrics& metrics();
    // Unrounded, for where a vector target's text reaches.
    const QFontMetricsF& exact_metrics();
    void use_pen();
    void use_brush();
    void use_font();

    void set_painter_pen(const QPen& pen);
    const QStaticText& laid_out(Measure& measured, const QString& text);

    QPainter& painter_;
    QPainter::RenderHints hints_;
    bool antialiased_;
    QFont font_;
    // Drawing pixels: texts are laid out once and drawn as glyphs.
    bool raster_;
    std::optional<QFontMetrics> metrics_;
    std::optional<QFontMetricsF> exact_metrics_;
    QPoint current_;
    // The pen last given to the painter: pictures draw thousands of lines with one pen.
    std::optional<QPen> painter_pen_;
    QHash<MeasureKey, Measure> measures_;
    FontKey font_key_{};
    std::vector<WaitingBox> waiting_boxes_;
    std::vector<WaitingText> waiting_texts_;
    // The waiting boxes and texts by the cells of the grid their areas cover, but for those of
    // too many cells. A cell is half as tall as the run's first text, so that a label covers a
    // few cells however small the picture draws it.
    QHash<quint64, std::uint32_t> tile_at_;
    // The tiles last found, by the low bits of their coordinates: a label's tiles are mostly
    // those of the labels before it.
    static constexpr std::uint32_t kNoTile = ~std::uint32_t(0);
    static constexpr int kFoundSide = 8;
    struct FoundTile {
        quint64 key = 0;
        std::uint32_t tile = kNoTile;
    };
    std::array<FoundTile, kFoundSide * kFoundSide> found_tiles_{};
    // In blocks of tens of kB.
    BlockPool<Tile, 6> tiles_;
    BlockPool<Few, 11> few_;
    BlockPool<Ring, 9> rings_;
    std::vector<Filed> unfiled_;
    // By filed code: the latest look at the cells that met it.
    std::vector<std::uint32_t> looked_at_;
    std::uint32_t looks_ = 0;
    double cell_size_ = 0;
    int layers_ = 0;
    // Set once a waiting box and a waiting text meet.
    bool boxes_meet_texts_ = false;
};

}  // namespace quorvane::rendering
