#pragma once
// The arithmetic of the picture panels of the editor and the preview window, without widgets:
// scroll-bar ranges and offsets, the zoom steps and fits of the sequence picture (a font size,
// 8 being 100 %) and of the molecule picture (a zoom factor, 1.0 being 100 %), and the size of
// a clipboard bitmap. All sizes are pixels. Numbers are taken to the nearest integer with a
// value exactly halfway going to the even integer.
//
// Zoom stays within 0.1 to 20 times: sequence font sizes within 1 to 160, molecule factors
// within 0.1 to 20. Fitting an empty picture (no width or no height) changes nothing.

#include <functional>
#include <optional>
#include <string>

namespace quorvane::client {

inline constexpr double kMinZoom = 0.1;
inline constexpr double kMaxZoom = 20.0;
inline constexpr int kSequenceFontSizeAt100 = 8;
inline constexpr int kMinSequenceFontSize = 1;
inline constexpr int kMaxSequenceFontSize = 160;
// The molecule panel's font size at factor 1.0.
inline constexpr int kMoleculeFontSizeAt100 = 6;
// Room around the molecule picture on each side.
inline constexpr int kMoleculeMargin = 20;
inline constexpr int kMaxClipboardBitmapWidth = 10000;
inline constexpr int kMaxClipboardBitmapHeight = 5000;

// The nearest integer, halves to the even one; saturates at the ends of int, NaN gives 0.
int RoundHalfEven(double value);

// The right and bottom edge of a measured picture, as the renderers' bounding boxes give them.
struct PictureBox {
    int Right = 0;
    int Bottom = 0;
};

struct PanelSize {
    int Width = 0;
    int Height = 0;
};

struct ScrollBarRange {
    int Maximum = 100;
    int PageSize = 10;
    int LargeChange = 1;
    bool operator==(const ScrollBarRange&) const = default;
};

// The range of a shown scroll bar over a picture `total` pixels long in a view `visible` pixels
// long: maximum the total, at least 100; page size the visible share of the maximum, at least
// 10; large change the same share, at least 1. The share is taken as at most the whole, which
// it is whenever the bar is shown at all.
ScrollBarRange SetScrollBarRange(int total, int visible);

struct ScrollBarLayout {
    bool Shown = false;
    ScrollBarRange Range;  // meaningful while shown
};

struct ScrollBarsLayout {
    // The horizontal bar, its strip and the spacer beside it come and go together.
    ScrollBarLayout Horizontal;
    ScrollBarLayout Vertical;
};

// Which bars a picture with the margin m on each side needs in the panel, and their ranges: a
// bar shows while the panel less 2m is shorter than the picture's edge, over a total of the
// edge + 2m.
ScrollBarsLayout UpdateScrollBars(PictureBox picture, int margin, PanelSize panel);

// A scroll bar as the widget holds it. Thickness is the width of a vertical bar or the height
// of a horizontal one.
struct ScrollBarState {
    bool Shown = false;
    int Position = 0;
    int Maximum = 100;
    int PageSize = 10;
    int Thickness = 0;
};

struct ScrollOffsets {
    int Dx = 0;
    int Dy = 0;
    bool operator==(const ScrollOffsets&) const = default;
};

// Where the picture is drawn: 0 along a hidden bar, otherwise minus the bar's position as a
// share of (maximum - page size) of the part that does not fit, which is the edge + 2m less the
// panel's length less the other bar's thickness when that is shown. A bar without travel
// (maximum not above the page size) gives 0.
ScrollOffsets GetScrollOffsets(PictureBox picture, const ScrollBarState& horizontal,
                               const ScrollBarState& vertical, int margin, PanelSize panel);

// The room a picture has once the bars go away: the panel plus the thickness of each shown bar.
PanelSize RoomWithoutScrollBars(PanelSize panel, const ScrollBarState& horizontal,
                                const ScrollBarState& vertical);

// The sequence zoom in percent (the label's number and the stored setting).
int SequenceZoomPercent(int font_size);
// The font size of a stored sequence zoom percentage, within the zoom limits.
int SequenceFontSizeOfZoom(int percent);
// Two points larger, at most the largest size.
int SequenceZoomIn(int font_size);
// Two points smaller while the size is above 4, so 4 stays 4 and 5 becomes 3.
int SequenceZoomOut(int font_size);
// The font size at which a picture measured at font_size fits the room: the size times the
// smaller of the two ratios, the fraction cut off, below 5 taken as 4, within the zoom limits.
// Nothing for an empty picture.
std::optional<int> SequenceFitFontSize(int font_size, PictureBox picture, PanelSize room);
// The preview window's second fitting step: while the picture measured at the size is wider or
// higher than the room and the size is above 4, one point smaller.
int ShrinkSequenceFontToFit(int font_size, PanelSize room,
                            const std::function<PictureBox(int font_size)>& measure);

// The molecule zoom in percent (the label's number and the stored setting).
int MoleculeZoomPercent(double factor);
// The molecule panel's font size at the factor, at least 1.
int MoleculeFontSize(double factor);
// The factor within the zoom limits (a stored setting may hold anything).
double ClampMoleculeZoom(double factor);
// Times 1.2, at most 20.
double MoleculeZoomIn(double factor);
// Divided by 1.2, at least 0.1.
double MoleculeZoomOut(double factor);
// The factor at which a picture measured at the program's fixed factor fills the panel less
// the margins: the smaller of the two ratios, within the zoom limits. Nothing for an empty
// picture.
std::optional<double> MoleculeFitZoom(PictureBox picture, PanelSize panel);

// The bitmap put on the clipboard for a picture: at most 10000 x 5000, cropped beyond that,
// after asking the user first.
struct ClipboardBitmapSize {
    int Width = 0;
    int Height = 0;
    bool AskFirst = false;
    bool operator==(const ClipboardBitmapSize&) const = default;
};
ClipboardBitmapSize PrepareClipboardBitmap(int picture_width, int picture_height);
// The question asked before cropping.
std::string ClipboardBitmapQuestion(int picture_width, int picture_height);

}  // namespace quorvane::client
