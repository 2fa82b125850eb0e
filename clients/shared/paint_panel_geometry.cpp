/*
 * Computes the numbers behind the picture panels as pure functions of sizes, scroll-bar states and
 * zoom values, rounding through RoundHalfEven. UpdateScrollBars calls SetScrollBarRange for each
 * bar it shows. Offsets, and the room left once the bars go, come from the bars' widget state.
 * Sequence zoom works on font sizes and molecule zoom on factors, each with steps, clamping and a
 * fit to the panel.
 */
#include "clients/shared/paint_panel_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvane::client {

namespace {

// Three zoom-ins from 1.0 give 1.728, shown as 173 %.
constexpr double kMoleculeZoomStep = 1.2;
// Sequence fits and zoom-outs do not go below this size (a zoom-out from 5 reaches 3).
constexpr int kSmallestFittedFontSize = 4;

// The share of the maximum that a part takes, never more than the whole.
int share_of(double part, int maximum) {
    // For example, 40 visible of 60 over a maximum of 100 gives 0.667 x 100 = 66.67, rounded to
    // 67.
    return RoundHalfEven(std::clamp(part, 0.0, 1.0) * maximum);
}

// A bar's offset: minus the position's share of the travel, applied to what does not fit.
int scroll_offset(const ScrollBarState& bar, int hidden_length) {
    const int travel = bar.Maximum - bar.PageSize;
    if (!bar.Shown || travel <= 0) {
        return 0;
    }
    // For example, position 50 over a travel of 300 - 200 = 100, with 83 pixels hidden, gives
    // 41.5, which goes to the even 42, so the offset is -42.
    return -RoundHalfEven(static_cast<double>(bar.Position) / travel * hidden_length);
}

int thickness_when_shown(const ScrollBarState& bar) {
    return bar.Shown ? bar.Thickness : 0;
}

bool is_empty(PictureBox picture) {
    // The fits divide by these edges, so non-positive ones are turned away first.
    return picture.Right <= 0 || picture.Bottom <= 0;
}

int clamp_font_size(int font_size) {
    return std::clamp(font_size, kMinSequenceFontSize, kMaxSequenceFontSize);
}

}  // namespace

int RoundHalfEven(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    // floor leaves a fraction in [0, 1), negatives included: -2.5 has floor -3 and fraction 0.5,
    // and -3 is odd, so the result is -2.
    const double whole = std::floor(value);
    const double fraction = value - whole;
    double rounded = whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) {
        rounded = whole + 1.0;
    }
    // Both ends of int are exact doubles, so clamping before the cast keeps the conversion in
    // range; 1e300 gives the largest int.
    return static_cast<int>(std::clamp(rounded, lowest, highest));
}

ScrollBarRange SetScrollBarRange(int total, int visible) {
    ScrollBarRange range;
    range.Maximum = std::max(total, 100);
    // A non-positive total counts as fully visible: a total of 0 gives a maximum of 100 and a page
    // of 100.
    const double share = total > 0 ? static_cast<double>(visible) / total : 1.0;
    // The page and the large change differ only in their floors: 5 visible in 100 gives a page of
    // 10 but a large change of 5.
    range.PageSize = std::max(share_of(share, range.Maximum), 10);
    range.LargeChange = std::max(share_of(share, range.Maximum), 1);
    return range;
}

ScrollBarsLayout UpdateScrollBars(PictureBox picture, int margin, PanelSize panel) {
    ScrollBarsLayout layout;
    // The comparison is strict, so a 160 picture with margins of 20 in a 200 panel shows no bar.
    layout.Horizontal.Shown = panel.Width - 2 * margin < picture.Right;
    if (layout.Horizontal.Shown) {
        layout.Horizontal.Range = SetScrollBarRange(picture.Right + 2 * margin, panel.Width);
    }
    layout.Vertical.Shown = panel.Height - 2 * margin < picture.Bottom;
    if (layout.Vertical.Shown) {
        layout.Vertical.Range = SetScrollBarRange(picture.Bottom + 2 * margin, panel.Height);
    }
    return layout;
}

ScrollOffsets GetScrollOffsets(PictureBox picture, const ScrollBarState& horizontal,
                               const ScrollBarState& vertical, int margin, PanelSize panel) {
    // The other bar, when shown, takes its thickness off the view, so that many more pixels are
    // hidden along this one.
    return {scroll_offset(horizontal, picture.Right + 2 * margin - panel.Width -
                                          thickness_when_shown(vertical)),
            scroll_offset(vertical, picture.Bottom + 2 * margin - panel.Height -
                                        thickness_when_shown(horizontal))};
}

PanelSize RoomWithoutScrollBars(PanelSize panel, const ScrollBarState& horizontal,
                                const ScrollBarState& vertical) {
    return {panel.Width + thickness_when_shown(vertical),
            panel.Height + thickness_when_shown(horizontal)};
}

int SequenceZoomPercent(int font_size) {
    return RoundHalfEven(static_cast<double>(font_size) / kSequenceFontSizeAt100 * 100.0);
}

int SequenceFontSizeOfZoom(int percent) {
    return clamp_font_size(
        RoundHalfEven(static_cast<double>(percent) * kSequenceFontSizeAt100 / 100.0));
}

int SequenceZoomIn(int font_size) {
    return std::min(font_size + 2, kMaxSequenceFontSize);
}

int SequenceZoomOut(int font_size) {
    // There is no floor below 4: 5 steps to 3, while 3 and 4 stay.
    return font_size > kSmallestFittedFontSize ? font_size - 2 : font_size;
}

std::optional<int> SequenceFitFontSize(int font_size, PictureBox picture, PanelSize room) {
    if (is_empty(picture)) {
        return std::nullopt;
    }
    const double ratio = std::min(static_cast<double>(room.Height) / picture.Bottom,
                                  static_cast<double>(room.Width) / picture.Right);
    // For example, size 8 with a 100 x 20 picture in a 300 x 90 room gives min(3, 4.5) x 8 = 24. A
    // negative room gives a negative ratio, which the floor below catches.
    const double fitted = std::trunc(font_size * ratio);
    if (fitted < kSmallestFittedFontSize + 1) {
        return kSmallestFittedFontSize;
    }
    return fitted >= kMaxSequenceFontSize ? kMaxSequenceFontSize : static_cast<int>(fitted);
}

int ShrinkSequenceFontToFit(int font_size, PanelSize room,
                            const std::function<PictureBox(int font_size)>& measure) {
    PictureBox picture = measure(font_size);
    // measure is called once for the starting size and once more for each smaller size tried.
    while ((picture.Right > room.Width || picture.Bottom > room.Height) &&
           font_size > kSmallestFittedFontSize) {
        --font_size;
        picture = measure(font_size);
    }
    return font_size;
}

int MoleculeZoomPercent(double factor) {
    return RoundHalfEven(factor * 100.0);
}

int MoleculeFontSize(double factor) {
    // For example, 1.25 x 6 = 7.5 goes to the even 8.
    return std::max(RoundHalfEven(factor * kMoleculeFontSizeAt100), 1);
}

double ClampMoleculeZoom(double factor) {
    if (!(factor >= kMinZoom)) {  // NaN included
        return kMinZoom;
    }
    return std::min(factor, kMaxZoom);
}

double MoleculeZoomIn(double factor) {
    return ClampMoleculeZoom(factor * kMoleculeZoomStep);
}

double MoleculeZoomOut(double factor) {
    return ClampMoleculeZoom(factor / kMoleculeZoomStep);
}

std::optional<double> MoleculeFitZoom(PictureBox picture, PanelSize panel) {
    if (is_empty(picture)) {
        return std::nullopt;
    }
    const double margins = 2.0 * kMoleculeMargin;
    // For example, a 200 x 100 picture in an 840 x 240 panel gives min(200 / 100, 800 / 200) = 2.
    // A panel smaller than its 40 pixels of margins gives a negative factor, which is raised to
    // 0.1.
    return ClampMoleculeZoom(std::min((panel.Height - margins) / picture.Bottom,
                                      (panel.Width - margins) / picture.Right));
}

ClipboardBitmapSize PrepareClipboardBitmap(int picture_width, int picture_height) {
    // Each side is cropped on its own; AskFirst is set when either side was cropped.
    return {std::min(picture_width, kMaxClipboardBitmapWidth),
            std::min(picture_height, kMaxClipboardBitmapHeight),
            picture_width > kMaxClipboardBitmapWidth || picture_height > kMaxClipboardBitmapHeight};
}

std::string ClipboardBitmapQuestion(int picture_width, int picture_height) {
    const ClipboardBitmapSize cropped = PrepareClipboardBitmap(picture_width, picture_height);
    return "Your image is " + std::to_string(picture_width) + "x" + std::to_string(picture_height) +
           " pixels. Putting a bitmap of this size on the clipboard could cause performance "
           "problems.\nWould you like to put a cropped " +
           std::to_string(cropped.Width) + "x" + std::to_string(cropped.Height) +
           " bitmap on the clipboard ?";
}

}  // namespace quorvane::client
