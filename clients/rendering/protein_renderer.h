#pragma once
// Draws sequence render-info text (function code 1014 of the core library) on a painter: the
// residues of all chains on one grid, a fixed number per row with the row's first residue
// number at its left, each chain on a band of one of two colours, modified chain ends as
// small bars, modified residues in red, D-form residues struck through in white, and
// disulfide bridges and other crosslinks as coloured polylines. Every call reads the whole
// text again.
//
// The size of the drawing follows the painter's font. A bad text never raises: it is drawn
// as an error message with the text, and measured as the box (0, 0, 1, 1).

#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <string>
#include <string_view>

namespace quorvane::rendering {

class SequenceGrid;
class SequenceRenderInfoReader;

class TProteinRenderer {
  public:
    static constexpr int kDraw = 0;
    static constexpr int kMeasure = 1;

    // (0, 0, BoxWidth, BoxHeight) in pixels for the painter's font; (0, 0, 1, 1) for a bad
    // or empty text. Draws nothing.
    QRect BoundingBox(QPainter& canvas, std::string_view text);
    // Draws without antialiasing, the origin at the rectangle's top-left corner; nothing is
    // clipped. An empty text draws "<No rendering info to display>".
    void Render(QPainter& canvas, const QRect& rect, std::string_view text);
    // With UseGdiPlus: draws antialiased, leaving the painter's state as it was; else Render.
    void RenderAsBitmap(QPainter& canvas, const QRect& rect, std::string_view text);
    // Draws at the largest font size (from `default_font_size` points, up or down, at most
    // kMaxFittedFontSize) at which the drawing fits the rectangle; centres it when asked.
    // The painter keeps that font size.
    void RenderScaled(QPainter& canvas, QRect rect, std::string_view text, int default_font_size,
                      bool centre);
    void RenderAsBitmapScaled(QPainter& canvas, QRect rect, std::string_view text,
                              int default_font_size, bool centre);

    // One-letter codes (true) or three-letter codes (false, the default).
    bool OneLetterResidues() const { return one_letter_residues_; }
    void SetOneLetterResidues(bool value) { one_letter_residues_ = value; }
    // Antialiased drawing; default false (named as in the molecule renderer).
    bool UseGdiPlus() const { return antialiased_; }
    void SetUseGdiPlus(bool value) { antialiased_ = value; }

    // The failure the last drawing showed instead of the picture ("EProteinRenderer: ..."),
    // empty when it drew the text.
    const std::string& LastError() const { return LastError_; }

    // The values of the last text read.
    int CellSize() const { return CellSize_; }
    int LineSpacing() const { return LineSpacing_; }
    int LettersPerLine() const { return LettersPerLine_; }
    int NumRows() const { return NumRows_; }
    int ResidueCount() const { return ResidueCount_; }
    int BoxWidth() const { return BoxWidth_; }
    int BoxHeight() const { return BoxHeight_; }

    // Draws (kDraw) or measures (kMeasure). Drawing catches every failure of the text and
    // draws it; measuring raises it. Another request raises EProteinRenderer.
    void ProcessRenderInfo(QPainter& canvas, const QRect& rect, std::string_view text, int request);

  private:
    void DoRenderScaled(QPainter& canvas, QRect rect, std::string_view text, int default_font_size,
                        bool centre, bool bitmap);
    void draw(QPainter& canvas, const QRect& rect, std::string_view text, bool antialiased);
    // Reads the box and lays the grid out for the font at the rectangle's corner.
    SequenceGrid read_box(SequenceRenderInfoReader& reader, const QFontMetrics& metrics,
                          const QRect& rect);

    int CellSize_ = 0;
    int LineSpacing_ = 0;
    int LettersPerLine_ = 0;
    int NumRows_ = 0;
    int ResidueCount_ = 0;
    int BoxWidth_ = 0;
    int BoxHeight_ = 0;
    bool one_letter_residues_ = false;
    bool antialiased_ = false;
    std::string LastError_;
};

}  // namespace quorvane::rendering
