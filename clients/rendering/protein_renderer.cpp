/*
 * Lays sequence render-info text out on a grid of cells and paints it through a RenderCanvas.
 * TProteinRenderer reads the box header with read_box, which stores the header's values and the
 * box size in pixels and builds a SequenceGrid from the font's "W" advance and height;
 * SequenceGrid turns grid units into pixels. To draw, a SequencePainter writes the row numbers and
 * then takes the chain and crosslink records as the reader hands them over, keeping a running
 * residue index from chain to chain. Measuring reads only the header. The scaled calls measure,
 * pick a font size from the ratio of rectangle to box, and then step it down until the box fits.
 */
#include "clients/rendering/protein_renderer.h"

#include <QFontMetrics>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "clients/rendering/failure_echo.h"
#include "clients/rendering/render_canvas.h"
#include "clients/rendering/render_info/render_info_errors.h"
#include "clients/rendering/render_info/residue_codes.h"
#include "clients/rendering/render_info/sequence_render_info_reader.h"
#include "clients/rendering/scaled_font.h"

namespace quorvane::rendering {
namespace {

// Chain 1 takes the first colour, chain 2 the second, chain 3 the first again, by (number - 1) %
// 2.
const std::array<QColor, 2> kChainBackground = {QColor(192, 220, 192), QColor(166, 202, 240)};
const std::array<QColor, 2> kTerminalBar = {QColor(0, 255, 0), QColor(0, 255, 255)};
const QColor kTerminalBarOutline(128, 128, 128);
// Consecutive bridges of one kind take the next of the three shades, disulfides and other
// crosslinks counted apart.
const std::array<QColor, 3> kDisulfideColours = {QColor(255, 0, 0), QColor(255, 100, 0),
                                                 QColor(255, 0, 100)};
const std::array<QColor, 3> kCrosslinkColours = {QColor(0, 220, 0), QColor(150, 220, 0),
                                                 QColor(0, 220, 150)};
const QColor kModifiedLetter(255, 0, 0);

}  // namespace

// The grid of cells in pixels: grid units scaled by the width and height of "W", the rows'
// numbers in a left margin of seven "W"s. Wide enough for any header the reader accepts.
class SequenceGrid {
  public:
    // With tw 10, cell_size 10 and line_spacing 5, one grid unit across is 10/10 × (5/10 + 1) =
    // 1.5 pixels, tripled to 4.5 for three-letter codes; down, one unit is th / cell_size pixels.
    SequenceGrid(const SequenceBox& box, int tw, int th, bool three_letter, QPoint origin)
        : box_(box), origin_(origin), margin_(7LL * tw) {
        x_scale_ = double(tw) / box.cell_size * (double(box.line_spacing) / box.cell_size + 1);
        if (three_letter) {
            x_scale_ *= 3;
        }
        y_scale_ = double(th) / box.cell_size;
    }

    // Lengths are rounded to whole pixels by nearbyint, under the current rounding mode.
    double xs(double v) const { return std::nearbyint(v * x_scale_); }
    double ys(double v) const { return std::nearbyint(v * y_scale_); }

    // x lies after the seven-W margin, y one scaled line spacing below the top, both offset by the
    // origin.
    QPoint pixel(double u, double v) const {
        return {round_pixel(xs(u) + margin_ + origin_.x()),
                round_pixel(ys(v) + ys(box_.line_spacing) + origin_.y())};
    }

    // One cell more than the widest row holds: 25 residues at 10 per line and cell 10 give 11
    // cells, 110 units, scaled and the margin added.
    int box_width() const {
        const double cells = std::min(box_.residue_count, box_.letters_per_line) + 1.0;
        return round_pixel(xs(double(box_.cell_size) * cells) + margin_);
    }
    // Each row takes a cell and a spacing, and one more spacing closes the box: 3 rows of cell 10
    // and spacing 5 give 3 × 15 + 5 = 50 units before scaling.
    int box_height() const {
        return round_pixel(
            ys((double(box_.cell_size) + box_.line_spacing) * box_.num_rows + box_.line_spacing));
    }

    // The top of a row, in grid units.
    double row_top(long long row) const {
        return double(row) * (double(box_.cell_size) + box_.line_spacing);
    }

    // The rows whose tops lie between the pixel heights top and bottom: first and last, empty
    // when first > last. All rows when they do not go down the picture.
    std::pair<long long, long long> rows_between(double top, double bottom) const {
        // With num_rows 0, last_row is -1 and every range comes out empty.
        const long long last_row = static_cast<long long>(box_.num_rows) - 1;
        const double pitch = y_scale_ * (double(box_.cell_size) + box_.line_spacing);
        // A pitch that is zero, negative or NaN cannot place rows by height.
        if (!(pitch > 0)) {
            return {0, last_row};
        }
        const double first_top = ys(box_.line_spacing) + origin_.y();
        // first rounds down and last up, so rows cut by either edge are kept: first_top 5, pitch
        // 15, top 40, bottom 70 give rows 2 to 5. Clamping first to num_rows and last to -1, done
        // in double before the casts, makes a range wholly below or above the rows empty.
        const double first = std::floor((top - first_top) / pitch);
        const double last = std::ceil((bottom - first_top) / pitch);
        return {static_cast<long long>(std::clamp(first, 0.0, double(box_.num_rows))),
                static_cast<long long>(std::clamp(last, -1.0, double(last_row)))};
    }

    const SequenceBox& box() const { return box_; }

  private:
    SequenceBox box_;
    QPoint origin_;
    double margin_;
    double x_scale_ = 0;
    double y_scale_ = 0;
};

namespace {

// Gets the reader's records in order; next_residue_ carries the running index at which the next
// chain begins, so chains must arrive in sequence order.
class SequencePainter : public SequenceRecordSink {
  public:
    // Rows that cannot show on the canvas are left out, so that the work follows the area
    // drawn rather than the rows a header announces.
    SequencePainter(RenderCanvas& canvas, const SequenceGrid& grid, int tw, int th, bool one_letter)
        : canvas_(canvas),
          grid_(grid),
          one_letter_(one_letter),
          letter_offset_(one_letter ? tw / 2 : 3 * tw / 2),
          rows_(visible_rows(canvas, grid, th)) {}

    // Each visible row's first residue number, counted from 1 and right-justified to five
    // characters: row 2 at 10 per line shows "   21". The column lies 4 cells left for one letter,
    // 4/3 cell for three letters, whose x scale is three times larger.
    void row_numbers() {
        const SequenceBox& box = grid_.box();
        const double column = one_letter_ ? -4.0 * box.cell_size : -4.0 * box.cell_size / 3;
        for (long long row = rows_.first; row <= rows_.second; ++row) {
            const QPoint at = grid_.pixel(std::nearbyint(column), grid_.row_top(row));
            const long long first = static_cast<long long>(row) * box.letters_per_line + 1;
            canvas_.text_out(at.x(), at.y(), QString::number(first).rightJustified(5, ' '));
        }
    }

    void chain(const ChainRecord& chain) override;
    void crosslink(const CrosslinkRecord& crosslink) override;

  private:
    static std::pair<long long, long long> visible_rows(const RenderCanvas& canvas,
                                                        const SequenceGrid& grid, int th) {
        const std::optional<QRectF> area = canvas.visible_area();
        // Without a known visible area, every row is drawn.
        if (!area) {
            return {0, static_cast<long long>(grid.box().num_rows) - 1};
        }
        // A row's text and strokes reach at most a cell and a text height below its top.
        const double reach = grid.ys(grid.box().cell_size) + 2.0 * th + 4;
        return grid.rows_between(area->top() - reach, area->bottom() + reach);
    }
    // The residues of first..last (running indices) in the visible rows.
    std::pair<long long, long long> visible_part(long long first, long long last) const {
        // Row r holds running indices r × per_line to (r + 1) × per_line - 1: with rows 2 to 3 at
        // 10 per line, a chain at 15..44 is cut to 20..39. A result with first > last draws
        // nothing.
        const long long per_line = grid_.box().letters_per_line;
        return {std::max(first, rows_.first * per_line),
                std::min(last, (rows_.second + 1) * per_line - 1)};
    }
    void background(const ChainRecord& chain, long long first);
    void terminal_bar(QPoint edge, int width, int height);
    QString letter_text(char letter) const;

    RenderCanvas& canvas_;
    const SequenceGrid& grid_;
    const bool one_letter_;
    const int letter_offset_;
    const std::pair<long long, long long> rows_;
    long long next_residue_ = 0;
    int disulfides_ = 0;
    int crosslinks_ = 0;
};

// One-letter mode shows the letter as it is; otherwise it maps to a residue's three-letter code,
// and an unknown letter raises RenderInfoError, which draw catches.
QString SequencePainter::letter_text(char letter) const {
    if (one_letter_) {
        return QString(QChar::fromLatin1(letter));
    }
    const int residue = residue_of_letter(letter);
    if (residue == kNoResidue) {
        throw RenderInfoError("Invalid one letter code \"" + std::string(1, letter) + "\".");
    }
    const std::string_view code = three_letter_code(residue);
    return QString::fromLatin1(code.data(), qsizetype(code.size()));
}

void SequencePainter::terminal_bar(QPoint edge, int width, int height) {
    canvas_.rectangle(edge.x(), edge.y(), edge.x() + width, edge.y() + height);
}

void SequencePainter::background(const ChainRecord& chain, long long first) {
    const SequenceBox& box = grid_.box();
    // The caller passes only chains numbered above zero, so the index is 0 or 1.
    const int colour = (chain.number - 1) % 2;
    canvas_.pen_width = 1;
    canvas_.pen_style = Qt::SolidLine;
    canvas_.pen_colour = kChainBackground[colour];
    canvas_.brush_colour = kChainBackground[colour];
    canvas_.brush_solid = true;
    const long long per_line = box.letters_per_line;
    const long long last = first + static_cast<long long>(chain.letters.size()) - 1;
    const int cell_height = round_pixel(grid_.ys(box.cell_size));
    const auto [shown_first, shown_last] = visible_part(first, last);
    // Each pass covers start to end within one row, one rectangle per row: residues 7..23 at 10
    // per line give 7..9, 10..19 and 20..23.
    for (long long start = shown_first; start <= shown_last;) {
        const long long row = start / per_line;
        const long long end = std::min(shown_last, (row + 1) * per_line - 1);
        const QPoint from =
            grid_.pixel(double(start % per_line) * box.cell_size, grid_.row_top(row));
        const QPoint to =
            grid_.pixel(double(end % per_line + 1) * box.cell_size, grid_.row_top(row));
        canvas_.rectangle(from.x(), from.y(), to.x(), from.y() + cell_height + 1);
        start = end + 1;
    }
    canvas_.pen_style = Qt::DotLine;
    canvas_.pen_colour = kTerminalBarOutline;
    canvas_.brush_colour = kTerminalBar[colour];
    // A quarter of a cell's pixel width, at least 2.
    const int bar = std::max(2, round_pixel(grid_.xs(box.cell_size)) / 4);
    if (chain.n_terminal_modified) {
        // The N-terminal bar reaches rightwards from the left edge of the chain's first cell.
        terminal_bar(
            grid_.pixel(double(first % per_line) * box.cell_size, grid_.row_top(first / per_line)),
            bar, cell_height);
    }
    if (chain.c_terminal_modified) {
        // A negative width makes the C-terminal bar reach back leftwards from the right edge of
        // the last cell.
        terminal_bar(grid_.pixel(double(last % per_line + 1) * box.cell_size,
                                 grid_.row_top(last / per_line)),
                     -bar, cell_height);
    }
}

// Paints the chain's visible residues from the running index next_residue_, then advances that
// index by the whole chain, drawn or not, so the next chain starts right after it.
void SequencePainter::chain(const ChainRecord& chain) {
    const SequenceBox& box = grid_.box();
    const long long first = next_residue_;
    if (chain.number > 0) {
        background(chain, first);
    }
    canvas_.brush_solid = false;
    const long long per_line = box.letters_per_line;
    const int half_cell = box.cell_size / 2;
    // The D-form stroke is a sixth of a cell's pixel height, at least 3.
    const int stroke = std::max(3, round_pixel(grid_.ys(box.cell_size)) / 6);
    if (!one_letter_) {
        // Every letter is checked, drawn or not: a bad one fails the drawing wherever it is.
        for (const char letter : chain.letters) {
            letter_text(letter);
        }
    }
    const auto [shown_first, shown_last] =
        visible_part(first, first + static_cast<long long>(chain.letters.size()) - 1);
    for (long long index = shown_first; index <= shown_last; ++index) {
        // i is the residue's place within the chain; marks is read at that same place as letters.
        const auto i = static_cast<std::size_t>(index - first);
        const double u = double(index % per_line) * box.cell_size + half_cell;
        const double v = grid_.row_top(index / per_line);
        if ((chain.marks[i] & kDFormResidue) != 0) {
            // Across the cell from bottom left to top right.
            canvas_.pen_style = Qt::SolidLine;
            canvas_.pen_colour = Qt::white;
            canvas_.pen_width = stroke;
            const QPoint bottom_left = grid_.pixel(u - half_cell, v + box.cell_size);
            const QPoint top_right = grid_.pixel(u - half_cell + box.cell_size, v);
            // Lengthened by 2 pixels at each end, past the cell's bottom and top.
            canvas_.line(bottom_left - QPoint(0, 2), top_right + QPoint(0, 2));
            canvas_.pen_width = 1;
        }
        canvas_.font_colour =
            (chain.marks[i] & kModifiedResidue) != 0 ? kModifiedLetter : QColor(Qt::black);
        const QPoint at = grid_.pixel(u, v);
        canvas_.text_out(at.x() - letter_offset_, at.y(), letter_text(chain.letters[i]));
    }
    // Black again, so later text does not keep a modified residue's red.
    canvas_.font_colour = Qt::black;
    next_residue_ += static_cast<long long>(chain.letters.size());
}

void SequencePainter::crosslink(const CrosslinkRecord& crosslink) {
    // The fourth bridge of a kind takes its first colour again, as count runs 0, 1, 2.
    int& count = crosslink.disulfide ? disulfides_ : crosslinks_;
    const auto& colours = crosslink.disulfide ? kDisulfideColours : kCrosslinkColours;
    canvas_.pen_style = Qt::SolidLine;
    canvas_.pen_width = std::max(2, round_pixel(grid_.ys(grid_.box().cell_size)) / 4);
    canvas_.pen_colour = colours[static_cast<std::size_t>(count % 3)];
    count = (count + 1) % 3;
    // The points are in grid units, joined into one polyline from the first.
    canvas_.move_to(grid_.pixel(crosslink.points.front().x, crosslink.points.front().y));
    for (std::size_t i = 1; i < crosslink.points.size(); ++i) {
        canvas_.line_to(grid_.pixel(crosslink.points[i].x, crosslink.points[i].y));
    }
}

}  // namespace

// Paints the text or, for any exception from reading or drawing, the failure echo. LastError_ is
// cleared only once every record was drawn.
void TProteinRenderer::draw(QPainter& painter, const QRect& rect, std::string_view text,
                            bool antialiased) {
    RenderCanvas canvas(painter, antialiased);
    if (text.empty()) {
        // Returns with LastError_ unchanged from the previous call.
        draw_message(canvas, rect, "<No rendering info to display>");
        return;
    }
    const int base_font_size = canvas.font_size();
    try {
        canvas.brush_solid = true;
        const QFontMetrics metrics(painter.font(), painter.device());
        SequenceRenderInfoReader reader(text);
        const SequenceGrid grid = read_box(reader, metrics, rect);
        SequencePainter drawing(canvas, grid, metrics.horizontalAdvance('W'), metrics.height(),
                                one_letter_residues_);
        drawing.row_numbers();
        canvas.brush_solid = false;
        reader.read_records(drawing);
        LastError_.clear();
    } catch (const std::exception& error) {
        // The class name, a colon and the message; the echo is drawn at the font size the canvas
        // had on entry.
        LastError_ = std::string(error_class_name(error)) + ": " + error.what();
        canvas.set_font_size(base_font_size);
        draw_failure_echo(canvas, rect, error, text);
    }
}

void TProteinRenderer::ProcessRenderInfo(QPainter& canvas, const QRect& rect, std::string_view text,
                                         int request) {
    // Checked before any reading, so a bad request raises even for an empty text.
    if (request != kDraw && request != kMeasure) {
        throw EProteinRenderer("Internal bug: Invalid request sent to ProcessRenderInfo (" +
                               std::to_string(request) + ").");
    }
    if (request == kDraw) {
        draw(canvas, rect, text, false);
        return;
    }
    // Measuring reads only the header, not the records, and lets any error reach the caller.
    SequenceRenderInfoReader reader(text);
    read_box(reader, QFontMetrics(canvas.font(), canvas.device()), rect);
}

// Stores the header's values and the pixel size of the box for the accessors; the grid is three
// letters wide unless one-letter residues are set.
SequenceGrid TProteinRenderer::read_box(SequenceRenderInfoReader& reader,
                                        const QFontMetrics& metrics, const QRect& rect) {
    const SequenceBox box = reader.read_box();
    CellSize_ = box.cell_size;
    LineSpacing_ = box.line_spacing;
    LettersPerLine_ = box.letters_per_line;
    NumRows_ = box.num_rows;
    ResidueCount_ = box.residue_count;
    SequenceGrid grid(box, metrics.horizontalAdvance('W'), metrics.height(), !one_letter_residues_,
                      rect.topLeft());
    BoxWidth_ = grid.box_width();
    BoxHeight_ = grid.box_height();
    return grid;
}

QRect TProteinRenderer::BoundingBox(QPainter& canvas, std::string_view text) {
    try {
        // Measured at the origin; any failure gives a 1 × 1 box.
        ProcessRenderInfo(canvas, QRect(0, 0, 0, 0), text, kMeasure);
        return QRect(0, 0, BoxWidth_, BoxHeight_);
    } catch (const std::exception&) {
        return QRect(0, 0, 1, 1);
    }
}

void TProteinRenderer::Render(QPainter& canvas, const QRect& rect, std::string_view text) {
    ProcessRenderInfo(canvas, rect, text, kDraw);
}

void TProteinRenderer::RenderAsBitmap(QPainter& canvas, const QRect& rect, std::string_view text) {
    if (!antialiased_) {
        Render(canvas, rect, text);
        return;
    }
    // As if drawn on a fresh canvas with the target's font, then copied onto the target.
    canvas.save();
    canvas.setPen(Qt::black);
    canvas.setBrush(Qt::NoBrush);
    canvas.setBackground(RenderCanvas::window_colour());
    draw(canvas, rect, text, true);
    canvas.restore();
}

void TProteinRenderer::DoRenderScaled(QPainter& canvas, QRect rect, std::string_view text,
                                      int default_font_size, bool centre, bool bitmap) {
    const double width = rect.width();
    const double height = rect.height();
    set_scaled_font_size(canvas, default_font_size);
    QRect box = BoundingBox(canvas, text);
    // Grows as well as shrinks; a box of no size fits any font.
    const double ratio = std::min(box.height() > 0 ? height / box.height() : HUGE_VAL,
                                  box.width() > 0 ? width / box.width() : HUGE_VAL);
    // NaN or below 1 gives 1; an infinite ratio gives kMaxFittedFontSize.
    const double fitted = std::trunc(default_font_size * ratio);
    long long size = !(fitted >= 1)                 ? 1
                     : fitted >= kMaxFittedFontSize ? kMaxFittedFontSize
                                                    : static_cast<long long>(fitted);
    set_scaled_font_size(canvas, size);
    box = BoundingBox(canvas, text);
    // Steps down by one point at a time until the box fits or the size reaches 1, so the result
    // can still overflow at 1.
    while ((box.width() > width || box.height() > height) && size > 1) {
        --size;
        set_scaled_font_size(canvas, size);
        box = BoundingBox(canvas, text);
    }
    if (centre) {
        // Offsets by half the space left over, rounded toward zero; a box larger than the
        // rectangle moves the origin up or left.
        rect.setLeft(rect.left() + (rect.width() - box.width()) / 2);
        rect.setTop(rect.top() + (rect.height() - box.height()) / 2);
    }
    if (bitmap) {
        RenderAsBitmap(canvas, rect, text);
    } else {
        Render(canvas, rect, text);
    }
}

void TProteinRenderer::RenderScaled(QPainter& canvas, QRect rect, std::string_view text,
                                    int default_font_size, bool centre) {
    DoRenderScaled(canvas, rect, text, default_font_size, centre, false);
}

void TProteinRenderer::RenderAsBitmapScaled(QPainter& canvas, QRect rect, std::string_view text,
                                            int default_font_size, bool centre) {
    // Drawn as a bitmap only when antialiasing is set; otherwise plain Render.
    DoRenderScaled(canvas, rect, text, default_font_size, centre, antialiased_);
}

}  // namespace quorvane::rendering
