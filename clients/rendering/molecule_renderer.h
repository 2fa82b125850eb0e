#pragma once
// Draws molecule render-info text (function code 1015 of the core library) on a painter:
// bonds, atom labels with charges, isotopes and hydrogens, residue pseudo-atoms as coloured
// circles, repeating-group brackets and free labels. Every call reads the whole text again.
//
// The painter's font is the base font of the drawing; the zoom factor scales the geometry
// (zoom 1 draws 1/6 pixel per render unit at the core library's 100 units per coordinate).
// A bad text never raises: it is drawn as an error message with the text, and measured as the
// box (0, 0, 1, 1).

#include <QPainter>
#include <QRect>
#include <string>
#include <string_view>

namespace quorvane::rendering {

class TMoleculeRenderer {
  public:
    // Requests of ProcessRenderInfo.
    static constexpr int kDraw = 0;
    static constexpr int kMeasure = 1;

    // (0, 0, BoxWidth, BoxHeight) in pixels at the zoom; (0, 0, 1, 1) for a bad text; an empty
    // text gives the previous measurement. Draws nothing.
    QRect BoundingBox(QPainter& canvas, std::string_view text, double zoom);
    // Draws without antialiasing, the origin at the rectangle's top-left corner; the
    // rectangle's size only bounds what is drawn (records far outside it are skipped).
    void Render(QPainter& canvas, const QRect& rect, std::string_view text, double zoom);
    // With UseGdiPlus: draws antialiased, leaving the painter's state as it was; else Render.
    void RenderAsBitmap(QPainter& canvas, const QRect& rect, std::string_view text, double zoom);
    // Shrinks the drawing (never enlarges it) to fit the rectangle, with the font shrunk
    // alike from `default_font_size` points; centres it when asked.
    void RenderScaled(QPainter& canvas, QRect rect, std::string_view text, double default_zoom,
                      int default_font_size, bool centre);
    void RenderAsBitmapScaled(QPainter& canvas, QRect rect, std::string_view text,
                              double default_zoom, int default_font_size, bool centre);

    // Residue pseudo-atoms drawn with one-letter codes; default false.
    bool OneLetterResidues() const { return one_letter_residues_; }
    void SetOneLetterResidues(bool value) { one_letter_residues_ = value; }
    // The bitmap methods draw antialiased; default false. "UseGdiPlus" is the published name of
    // this switch in the renderers' interface, kept for its callers; it means antialiased.
    bool UseGdiPlus() const { return antialiased_; }
    void SetUseGdiPlus(bool value) { antialiased_ = value; }

    // The failure the last drawing showed instead of the picture ("EMoleculeRenderer: ..."),
    // empty when it drew the text.
    const std::string& LastError() const { return LastError_; }

    // The values of the last text read.
    int XMax() const { return XMax_; }
    int YMax() const { return YMax_; }
    int CoordScaling() const { return CoordScaling_; }
    int BoxWidth() const { return BoxWidth_; }
    int BoxHeight() const { return BoxHeight_; }

    // Draws (kDraw) or measures (kMeasure). Drawing catches every failure of the text and
    // draws it; measuring raises it. Another request raises EMoleculeRenderer.
    void ProcessRenderInfo(QPainter& canvas, const QRect& rect, std::string_view text, double zoom,
                           int request);

  private:
    void DoRenderScaled(QPainter& canvas, QRect rect, std::string_view text, double default_zoom,
                        int default_font_size, bool centre, bool bitmap);
    void draw(QPainter& canvas, const QRect& rect, std::string_view text, double zoom,
              bool antialiased);
    // Reads the box and sets the scale and the box size; the scale in pixels per render unit.
    double read_box(std::string_view text, double zoom);

    int XMax_ = 0;
    int YMax_ = 0;
    int CoordScaling_ = 0;
    int BoxWidth_ = 0;
    int BoxHeight_ = 0;
    bool one_letter_residues_ = false;
    bool antialiased_ = false;
    std::string LastError_;
};

}  // namespace quorvane::rendering
