/*
 * Draws a molecule from its render-info text through RenderCanvas on a QPainter, or only measures
 * it. TMoleculeRenderer first reads the text's box (coordinate scaling and extent) to get the
 * scale from render units to pixels. It then gives a MoleculePainter to a second reader, which
 * passes it bond, atom, bracket and label records, with bracket and label groups that change the
 * font around their records. The painter skips records outside the visible area plus a margin. Its
 * wedge, hash, hydrogen, attachment and small-text helpers put back the settings they change. A
 * failure while reading or drawing is stored in LastError_ and shown in place with the text
 * echoed.
 */
#include "clients/rendering/molecule_renderer.h"

#include <QPoint>
#include <QString>
#include <algorithm>
#include <cmath>
#include <string>

#include "clients/rendering/failure_echo.h"
#include "clients/rendering/render_canvas.h"
#include "clients/rendering/render_info/molecule_render_info_reader.h"
#include "clients/rendering/render_info/render_info_errors.h"
#include "clients/rendering/render_info/residue_codes.h"
#include "clients/rendering/scaled_font.h"

namespace quorvane::rendering {
namespace {

const QColor kRed(255, 0, 0);
const QColor kFuchsia(255, 0, 255);
const QColor kGrey(128, 128, 128);
const QColor kCornflowerBlue(100, 149, 237);
const QColor kHydrogenGrey(160, 160, 164);
const QColor kEvenResidueFill(192, 220, 192);
const QColor kOddResidueFill(166, 202, 240);

// Render units: a point of the text, or one computed from it.
struct UnitPoint {
    double x;
    double y;
};

UnitPoint operator+(UnitPoint a, UnitPoint b) {
    return {a.x + b.x, a.y + b.y};
}
UnitPoint operator-(UnitPoint a, UnitPoint b) {
    return {a.x - b.x, a.y - b.y};
}
UnitPoint operator*(double f, UnitPoint a) {
    return {f * a.x, f * a.y};
}

// Draws the records of one text. Everything visible is in pixels of the painter; the text's
// coordinates are render units, mapped by the scale.
class MoleculePainter : public MoleculeRecordSink {
  public:
    // Works out the culling bounds in render units and sets the pen width, the residue circle's
    // radius and the font size that groups return to.
    MoleculePainter(RenderCanvas& canvas, const QRect& rect, double zoom, double scale,
                    int coord_scaling, int x_max, int y_max, bool one_letter_residues)
        : canvas_(canvas), rect_(rect), scale_(scale), one_letter_residues_(one_letter_residues) {
        measure_text();
        // With a scale of about zero, the bounds are the text's whole box: left_ and top_ stay 0
        // and the far edges take x_max and y_max.
        if (std::fabs(scale) > 0.000001) {
            const double tw = canvas.text_width("W");
            // The visible part of the painter plus a margin, so that a label whose point lies
            // just outside still shows its part inside.
            left_ = std::nearbyint((-rect.left() - 8 * tw) / scale);
            top_ = std::nearbyint((-rect.top() - 5.0 * th_) / scale);
            right_ = left_ + std::nearbyint((rect.width() + 16 * tw) / scale);
            bottom_ = top_ + std::nearbyint((rect.height() + 10.0 * th_) / scale);
        } else {
            right_ = x_max;
            bottom_ = y_max;
        }
        canvas.pen_colour = Qt::black;
        const double width = zoom * 0.8;
        // Eight tenths of the zoom, truncated and held to 1..5: zoom 3 gives 2, zoom 10 gives 5,
        // and a NaN fails the comparison and gives 1.
        canvas.pen_width = !(width >= 1) ? 1 : width >= 5 ? 5 : static_cast<int>(width);
        // The residue circle's radius in pixels is 0.45 of coord_scaling render units.
        residue_radius_ = round_pixel(coord_scaling * 0.45 * scale);
        base_font_size_ = canvas.font_size();
    }

    void begin_group(Group group) override {
        canvas_.brush_solid = false;
        if (group == kBrackets) {
            canvas_.pen_style = Qt::SolidLine;
            canvas_.pen_colour = kFuchsia;
            // Brackets use 80% of the font, at least 2 points. Any other group shrinks by up to 2
            // points but keeps at least 1: 10 becomes 8, 2 becomes 1, and 1 stays 1.
            set_font_size(std::max(2, round_pixel(canvas_.font_size() * 0.8)));
            canvas_.font_colour = kGrey;
        } else {
            set_font_size(canvas_.font_size() - std::min(2, canvas_.font_size() - 1));
            canvas_.set_bold(true);
            canvas_.font_colour = kCornflowerBlue;
        }
    }

    void end_group(Group group) override {
        // Only labels turned bold on, so only they turn it off; the size goes back to the base
        // size for both.
        set_font_size(base_font_size_);
        if (group == kLabels) {
            canvas_.set_bold(false);
        }
    }

    void bond(const BondRecord& bond, bool highlighted) override;
    void atom(const AtomRecord& atom, bool highlighted) override;
    // Lets the reader skip atoms whose point lies outside the bounds.
    bool wants_atom(int x, int y) const override { return inside(x, y); }
    void bracket(const BracketRecord& bracket) override;
    void label(const LabelRecord& label) override;

    void restore_base_font() { set_font_size(base_font_size_); }

  private:
    void measure_text() {
        th_ = canvas_.text_height("W");
        // Negative half the text height: adding it to a point's y puts a text's top so its middle
        // sits on that point.
        hth_ = -th_ / 2;
    }
    void set_font_size(int points) {
        canvas_.set_font_size(points);
        // Keeps th_ and hth_ matching the font each time the size changes.
        measure_text();
    }
    bool inside(double x, double y) const {
        return left_ <= x && x <= right_ && top_ <= y && y <= bottom_;
    }
    QPoint pixel(UnitPoint p) const {
        // Each coordinate is scaled and rounded before the rect's origin is added.
        return {round_pixel(std::nearbyint(p.x * scale_) + rect_.left()),
                round_pixel(std::nearbyint(p.y * scale_) + rect_.top())};
    }
    // Unrounded, for vector targets: a picture scaled down keeps its angles.
    QPointF exact(UnitPoint p) const {
        return {p.x * scale_ + rect_.left(), p.y * scale_ + rect_.top()};
    }
    void line(UnitPoint a, UnitPoint b) {
        if (canvas_.vector()) {
            canvas_.line(exact(a), exact(b));
        } else {
            canvas_.line(pixel(a), pixel(b));
        }
    }

    void wedge(UnitPoint p1, UnitPoint p2, UnitPoint n, const QColor& colour);
    void hash(UnitPoint p1, UnitPoint d, UnitPoint n, const QColor& colour);
    void attachment_point(UnitPoint p1, UnitPoint p2, char number);
    void hydrogens(const AtomItem& item, int x, int y, int half_width, const QString& symbol);
    void small_text(int x, int y, const QString& text, bool right_aligned);

    RenderCanvas& canvas_;
    const QRect rect_;
    const double scale_;
    const bool one_letter_residues_;
    double left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    int th_ = 0;
    int hth_ = 0;
    int base_font_size_ = 0;
    int residue_radius_ = 0;
};

void MoleculePainter::wedge(UnitPoint p1, UnitPoint p2, UnitPoint n, const QColor& colour) {
    const QColor brush = canvas_.brush_colour;
    const int width = canvas_.pen_width;
    canvas_.brush_colour = colour;
    canvas_.pen_width = 1;
    if (canvas_.vector()) {
        // A triangle with its tip at p1 and its base across p2. n is as long as d, so the base is
        // 0.2 of the bond's length. Only the outline uses pen width 1; both settings are restored.
        const QPointF corners[] = {exact(p1), exact(p2 - 0.1 * n), exact(p2 + 0.1 * n)};
        canvas_.polygon(corners, 3);
    } else {
        const QPoint corners[] = {pixel(p1), pixel(p2 - 0.1 * n), pixel(p2 + 0.1 * n)};
        canvas_.polygon(corners, 3);
    }
    canvas_.brush_colour = brush;
    canvas_.pen_width = width;
}

void MoleculePainter::hash(UnitPoint p1, UnitPoint d, UnitPoint n, const QColor& colour) {
    const QColor pen = canvas_.pen_colour;
    const int width = canvas_.pen_width;
    canvas_.pen_colour = colour;
    // Thicker and more marks as the bond gets longer on the screen.
    const double length2 = (d.x * d.x + d.y * d.y) * scale_ * scale_;
    int marks = 10;
    canvas_.pen_width = 4;
    if (length2 < 1000) {
        canvas_.pen_width = 1;
        marks = 7;
    } else if (length2 < 4000) {
        canvas_.pen_width = 2;
        marks = 7;
    } else if (length2 < 7000) {
        canvas_.pen_width = 3;
        marks = 8;
    }
    // The marks stand at i/marks of the bond, starting one step from p1. Each is 0.24·f of the
    // bond's length, widest at p2.
    for (int i = 1; i <= marks; ++i) {
        const double f = static_cast<double>(i) / marks;
        const UnitPoint centre = p1 + f * d;
        line(centre - 0.12 * f * n, centre + 0.12 * f * n);
    }
    canvas_.pen_colour = pen;
    canvas_.pen_width = width;
}

void MoleculePainter::attachment_point(UnitPoint p1, UnitPoint p2, char number) {
    const QColor pen = canvas_.pen_colour;
    const QColor font = canvas_.font_colour;
    const bool brush = canvas_.brush_solid;
    canvas_.pen_colour = kRed;
    canvas_.font_colour = kRed;
    canvas_.brush_solid = false;
    // Doubled for the red line, then halved at the end, which gives back the width it had.
    canvas_.pen_width *= 2;
    line(p1, p2);
    const QPoint end = pixel(p2);
    // Any number other than '1' is drawn as "*2", to the right of the end point; "1*" goes to its
    // left.
    const QString text = number == '1' ? "1*" : "*2";
    const int width = canvas_.text_width(text);
    const int x =
        number == '1' ? end.x() - round_pixel(width * 1.2) : end.x() + round_pixel(width * 0.2);
    canvas_.text_out(x, end.y() - th_ / 2, text);
    canvas_.pen_colour = pen;
    canvas_.font_colour = font;
    canvas_.brush_solid = brush;
    canvas_.pen_width /= 2;
}

void MoleculePainter::bond(const BondRecord& bond, bool highlighted) {
    canvas_.pen_style = Qt::SolidLine;
    // A bond is drawn when either end lies inside the bounds; the solid pen style is set even for
    // a skipped bond.
    if (!inside(bond.x1, bond.y1) && !inside(bond.x2, bond.y2)) {
        return;
    }
    const QColor colour = highlighted ? kFuchsia : QColor(Qt::black);
    const UnitPoint p1{double(bond.x1), double(bond.y1)};
    const UnitPoint p2{double(bond.x2), double(bond.y2)};
    const UnitPoint d = p2 - p1;
    // d turned a quarter: -n lies left of p1 -> p2 on the screen, +n right.
    const UnitPoint n{p1.y - p2.y, p2.x - p1.x};
    switch (bond.order) {
        case '1':
            if (bond.style == 'u') {
                wedge(p1, p2, n, colour);
            } else if (bond.style == 'd') {
                hash(p1, d, n, colour);
            } else {
                line(p1, p2);
            }
            break;
        case '2':
            if (bond.style == 's') {
                line(p1 - 0.1 * n, p2 - 0.1 * n);
                line(p1 + 0.1 * n, p2 + 0.1 * n);
            } else {
                // The inner line is shorter at both ends and on the side of the ring.
                const double side = bond.style == 'l' ? -0.16 : 0.16;
                line(p1, p2);
                line(p1 + 0.16 * d + side * n, p2 - 0.16 * d + side * n);
            }
            break;
        case '3':
            line(p1 - 0.16 * n, p2 - 0.16 * n);
            line(p1 + 0.16 * n, p2 + 0.16 * n);
            line(p1, p2);
            break;
        default:
            // Any other order is an attachment point, with the bond's style char as its number.
            attachment_point(p1, p2, bond.style);
    }
}

void MoleculePainter::small_text(int x, int y, const QString& text, bool right_aligned) {
    const int size = canvas_.font_size();
    const bool brush = canvas_.brush_solid;
    canvas_.brush_solid = false;
    // Four fifths of the font, at least 2 points. Right-aligned text ends at x.
    canvas_.set_font_size(std::max(2, size * 4 / 5));
    canvas_.text_out(right_aligned ? x - canvas_.text_width(text) : x, y, text);
    canvas_.set_font_size(size);
    canvas_.brush_solid = brush;
}

void MoleculePainter::hydrogens(const AtomItem& item, int x, int y, int half_width,
                                const QString& symbol) {
    const bool brush = canvas_.brush_solid;
    const QColor font = canvas_.font_colour;
    canvas_.brush_solid = false;
    canvas_.font_colour = kHydrogenGrey;
    const int hw1 = canvas_.text_width("H");
    const int hh = canvas_.text_height("H");
    int hx = x - hw1 / 2;
    int hy = y + hth_;
    int nudge = 0;
    // 'a' puts the H above the symbol and 'b' below, each nudged a quarter of the H's height
    // toward it. 'l' puts it left of the symbol, and every other alignment right after it.
    switch (item.alignment) {
        case 'a':
            hy = y + hth_ - canvas_.text_height(symbol);
            nudge = hh / 4;
            break;
        case 'b':
            hy = y + hth_ + canvas_.text_height(symbol);
            nudge = -(hh / 4);
            break;
        case 'l':
            hx = x - half_width - hw1;
            break;
        default:
            hx = x - half_width + canvas_.text_width(symbol);
    }
    // The count, at two thirds of the size and at least 2 points, is drawn just right of the H and
    // lowered half a line. For 'l', the H first moves left by the count's width, so the count sits
    // between H and symbol.
    if (!item.text.empty()) {
        const QString count = QString::fromStdString(item.text);
        const int size = canvas_.font_size();
        canvas_.set_font_size(std::max(2, size * 2 / 3));
        if (item.alignment == 'a') {
            // Lifted so that the count, a subscript, clears the symbol below.
            hy -= std::max(0, canvas_.text_height(count) + th_ / 2 - hh);
        } else if (item.alignment == 'l') {
            hx -= canvas_.text_width(count);
        }
        canvas_.text_out(hx + hw1, hy + nudge + th_ / 2, count);
        canvas_.set_font_size(size);
    }
    canvas_.text_out(hx, hy + nudge, "H");
    canvas_.font_colour = font;
    canvas_.brush_solid = brush;
}

void MoleculePainter::atom(const AtomRecord& atom, bool highlighted) {
    if (!inside(atom.x, atom.y)) {
        return;
    }
    const QColor colour = highlighted ? kFuchsia : QColor(Qt::black);
    const bool residue = atom.residue != kNoResidue;
    QString symbol = QString::fromUtf8(atom.symbol.data(), qsizetype(atom.symbol.size()));
    if (residue && one_letter_residues_) {
        symbol = QString(QChar::fromLatin1(one_letter_code(atom.residue)));
    }
    const int size = canvas_.font_size();
    if (residue) {
        // One-letter residues grow by a point; longer symbols shrink by a quarter of the size.
        // Fonts under 4 points are left alone.
        const int delta = one_letter_residues_ ? 1 : -(size / 4);
        canvas_.set_bold(true);
        if (size >= 4) {
            set_font_size(size + delta);
        }
    }
    const int width = canvas_.text_width(symbol);
    const int half_width = width / 2;
    // R# and R1 are red whatever the highlight.
    canvas_.font_colour = symbol == "R#" || symbol == "R1" ? kRed : colour;
    const QPoint centre = pixel({double(atom.x), double(atom.y)});
    const int x = centre.x();
    const int y = centre.y();
    // Clears the bond lines behind the label.
    canvas_.pen_style = Qt::NoPen;
    // Filled with the current brush and no outline, the size of the symbol's text box centred on
    // the atom.
    canvas_.rectangle(x - half_width, y + hth_, x - half_width + width, y + hth_ + th_);
    if (residue) {
        canvas_.pen_colour = colour;
        canvas_.pen_style = Qt::SolidLine;
        canvas_.brush_solid = true;
        canvas_.brush_colour = atom.colour_index % 2 == 0 ? kEvenResidueFill : kOddResidueFill;
        const int r = residue_radius_;
        // A circle of residue_radius_ around the centre, shifted 1 px right and filled with
        // alternating colours by colour_index.
        canvas_.ellipse(x - r + 1, y - r, x + r + 1, y + r);
        canvas_.brush_solid = false;
    }
    canvas_.text_out(x - half_width, y + hth_, symbol);
    if (residue) {
        canvas_.set_bold(false);
        set_font_size(size);
        // After a residue, the brush is left solid in the window colour rather than as it was
        // before.
        canvas_.brush_solid = true;
        canvas_.brush_colour = RenderCanvas::window_colour();
    }
    for (const AtomItem& item : atom.items) {
        const QString text = QString::fromStdString(item.text);
        switch (item.kind) {
            case AtomItem::kCharge:
                // Charges go to the upper right of the symbol and isotopes to its upper left,
                // right-aligned so they end at the symbol.
                small_text(x + half_width, y - 2 * (th_ / 2), text, false);
                break;
            case AtomItem::kIsotope:
                small_text(x - half_width, y - 2 * (th_ / 2), text, true);
                break;
            case AtomItem::kHydrogens:
                hydrogens(item, x, y, half_width, symbol);
                break;
        }
    }
}

void MoleculePainter::bracket(const BracketRecord& b) {
    const double dx = double(b.x2) - b.x1;
    const double dy = double(b.y2) - b.y1;
    const double distance = std::sqrt(dx * dx + dy * dy);
    if (distance == 0) {
        return;  // no direction to stand the brackets across
    }
    // h is half the bracket's length across the line between the two points. t is a fifth of its
    // length along that line, so each bracket's hooks point toward the other.
    const UnitPoint h{std::nearbyint(-dy * b.length / distance / 2),
                      std::nearbyint(dx * b.length / distance / 2)};
    const UnitPoint t{std::nearbyint(dx / distance * b.length / 5),
                      std::nearbyint(dy / distance * b.length / 5)};
    const UnitPoint p1{double(b.x1), double(b.y1)};
    const UnitPoint p2{double(b.x2), double(b.y2)};
    // Hooks point toward the other bracket.
    canvas_.move_to(pixel(p1 - h + t));
    canvas_.line_to(pixel(p1 - h));
    canvas_.line_to(pixel(p1 + h));
    canvas_.line_to(pixel(p1 + h + t));
    canvas_.move_to(pixel(p2 - h - t));
    canvas_.line_to(pixel(p2 - h));
    canvas_.line_to(pixel(p2 + h));
    canvas_.line_to(pixel(p2 + h - t));
    const UnitPoint middle{std::trunc((double(b.x1) + b.x2) / 2),
                           std::trunc((double(b.y1) + b.y2) / 2)};
    const QString text = QString::fromUtf8(b.label);
    QPoint at;
    int top = 0;
    // For horizontal brackets (dx > 0, dy 0), h.y is +length/2. 'a' then takes middle − h, above
    // the brackets, with the text ending at that point; any other alignment takes middle + h,
    // below them.
    if (b.alignment == 'a') {
        at = pixel(h.y > 0 ? middle - h : middle + h);
        top = at.y() - th_;
    } else {
        at = pixel(h.y >= 0 ? middle + h : middle - h);
        top = at.y();
    }
    canvas_.text_out(at.x() - canvas_.text_width(text) / 2, top, text);
}

void MoleculePainter::label(const LabelRecord& label) {
    if (!inside(label.x, label.y)) {
        return;
    }
    const QString text = QString::fromUtf8(label.label);
    const QPoint at = pixel({double(label.x), double(label.y)});
    int x = at.x();
    // 'c' centres the text on the point, 'r' ends it there, and any other alignment starts it
    // there; each is centred vertically.
    if (label.alignment == 'c') {
        x -= canvas_.text_width(text) / 2;
    } else if (label.alignment == 'r') {
        x -= canvas_.text_width(text);
    }
    canvas_.text_out(x, at.y() + hth_, text);
}

}  // namespace

double TMoleculeRenderer::read_box(std::string_view text, double zoom) {
    MoleculeRenderInfoReader reader(text);
    const MoleculeBox box = reader.read_box();
    CoordScaling_ = box.coord_scaling;
    XMax_ = box.x_max;
    YMax_ = box.y_max;
    // Pixels per render unit. At zoom 60 and coord_scaling 1000 the scale is 1, so a box 2000
    // units wide is 2000 px.
    const double scale = zoom / 60 * (1000.0 / CoordScaling_);
    BoxWidth_ = round_pixel(XMax_ * scale);
    BoxHeight_ = round_pixel(YMax_ * scale);
    return scale;
}

void TMoleculeRenderer::draw(QPainter& painter, const QRect& rect, std::string_view text,
                             double zoom, bool antialiased) {
    RenderCanvas canvas(painter, antialiased);
    canvas.set_plain_style();
    canvas.brush_solid = true;
    // Saved so the failure echo is drawn in the target's font, not one a group left behind.
    const int base_font_size = canvas.font_size();
    try {
        const double scale = read_box(text, zoom);
        MoleculePainter drawing(canvas, rect, zoom, scale, CoordScaling_, XMax_, YMax_,
                                one_letter_residues_);
        try {
            // A second reader goes over the same text from its start, now for the records. On a
            // throw the font is restored before the outer handler runs.
            MoleculeRenderInfoReader(text).read_records(drawing);
        } catch (...) {
            drawing.restore_base_font();
            throw;
        }
        drawing.restore_base_font();
        LastError_.clear();
    } catch (const std::exception& error) {
        // Only std::exception is caught here; anything else leaves draw without the message or
        // echo.
        LastError_ = std::string(error_class_name(error)) + ": " + error.what();
        canvas.set_font_size(base_font_size);
        draw_failure_echo(canvas, rect, error, text);
    }
}

void TMoleculeRenderer::ProcessRenderInfo(QPainter& canvas, const QRect& rect,
                                          std::string_view text, double zoom, int request) {
    // Checked before the empty test, so a bad request throws even for empty text. Empty text
    // neither draws nor changes the stored box.
    if (request != kDraw && request != kMeasure) {
        throw EMoleculeRenderer("Internal bug: Invalid request sent to ProcessRenderInfo (" +
                                std::to_string(request) + ").");
    }
    if (text.empty()) {
        return;
    }
    if (request == kMeasure) {
        read_box(text, zoom);
        return;
    }
    draw(canvas, rect, text, zoom, false);
}

QRect TMoleculeRenderer::BoundingBox(QPainter& canvas, std::string_view text, double zoom) {
    try {
        // Only measures, so the rect is a placeholder. Any failure to read the box gives a 1×1
        // rect.
        ProcessRenderInfo(canvas, QRect(0, 0, 100, 100), text, zoom, kMeasure);
        return QRect(0, 0, BoxWidth_, BoxHeight_);
    } catch (const std::exception&) {
        return QRect(0, 0, 1, 1);
    }
}

void TMoleculeRenderer::Render(QPainter& canvas, const QRect& rect, std::string_view text,
                               double zoom) {
    ProcessRenderInfo(canvas, rect, text, zoom, kDraw);
}

void TMoleculeRenderer::RenderAsBitmap(QPainter& canvas, const QRect& rect, std::string_view text,
                                       double zoom) {
    if (!antialiased_) {
        Render(canvas, rect, text, zoom);
        return;
    }
    // As if drawn on a fresh canvas with the target's font, then copied onto the target.
    canvas.save();
    canvas.setBrush(RenderCanvas::window_colour());
    if (!text.empty()) {
        draw(canvas, rect, text, zoom, true);
    }
    canvas.restore();
}

void TMoleculeRenderer::DoRenderScaled(QPainter& canvas, QRect rect, std::string_view text,
                                       double default_zoom, int default_font_size, bool centre,
                                       bool bitmap) {
    const QRect box = BoundingBox(canvas, text, default_zoom);
    // Only ever shrunk.
    const double zx = box.width() > rect.width() ? double(rect.width()) / box.width() * default_zoom
                                                 : default_zoom;
    const double zy = box.height() > rect.height()
                          ? double(rect.height()) / box.height() * default_zoom
                          : default_zoom;
    const double zoom = std::min(zx, zy);
    const double shrink = zoom / default_zoom;
    if (centre) {
        // With that example, left moves by (200 − 200)/2 = 0 and top by (200 − 50)/2 = 75. setLeft
        // and setTop move only those edges, so the rect also gets smaller.
        rect.setLeft(rect.left() + (rect.width() - round_pixel(box.width() * shrink)) / 2);
        rect.setTop(rect.top() + (rect.height() - round_pixel(box.height() * shrink)) / 2);
    }
    // The font shrinks by the same factor as the picture.
    set_scaled_font_size(canvas, round_pixel(default_font_size * shrink));
    if (bitmap) {
        RenderAsBitmap(canvas, rect, text, zoom);
    } else {
        Render(canvas, rect, text, zoom);
    }
}

void TMoleculeRenderer::RenderScaled(QPainter& canvas, QRect rect, std::string_view text,
                                     double default_zoom, int default_font_size, bool centre) {
    DoRenderScaled(canvas, rect, text, default_zoom, default_font_size, centre, false);
}

void TMoleculeRenderer::RenderAsBitmapScaled(QPainter& canvas, QRect rect, std::string_view text,
                                             double default_zoom, int default_font_size,
                                             bool centre) {
    // With antialiasing off, this takes the plain Render path.
    DoRenderScaled(canvas, rect, text, default_zoom, default_font_size, centre, antialiased_);
}

}  // namespace quorvane::rendering
