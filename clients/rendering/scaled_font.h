#pragma once
// The font sizes the scaled drawings choose, and the fonts the pictures are drawn with.

#include <QFont>
#include <QPainter>

namespace quorvane::rendering {

// A fitted font is never larger than this: a drawing measured as a single pixel (a text that
// cannot be read) would otherwise ask for a font of millions of points.
inline constexpr int kMaxFittedFontSize = 2000;

// Sets the painter's font size, kept within 1..kMaxFittedFontSize points.
void set_scaled_font_size(QPainter& canvas, long long points);

// The font families the pictures name. Arial stands for Liberation Sans and Courier New for
// Liberation Mono (the same metrics), each falling back to DejaVu; install_picture_fonts
// registers these substitutes once per process.
inline constexpr const char* kSansFamily = "Arial";
inline constexpr const char* kMonoFamily = "Courier New";
void install_picture_fonts();

// A font of the family at the size in points, substitutes installed.
QFont picture_font(const char* family, int points);

}  // namespace quorvane::rendering
