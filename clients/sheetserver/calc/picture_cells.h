#pragma once
// The office-free part of cell pictures: which cells hold a picture formula and what its
// picture is called, and how a picture fits its cell.

#include <optional>
#include <string>
#include <string_view>

namespace quorvane::sheetserver {

// The first argument of a VANTREL_IMAGE call in a cell's formula: a text (quotes removed), a
// cell reference (dollar signs removed) or any other expression (as written, for
// name_expression.h); none when the formula calls no VANTREL_IMAGE.
struct PictureArgument {
    enum class Kind { Text, Reference, Expression };
    Kind kind;
    std::string value;
};
std::optional<PictureArgument> picture_argument(const std::string& formula);

// A picture's argument is its name, optionally followed by "|" and its format options.
std::string picture_name(const std::string& argument);
std::string picture_options(const std::string& argument);

// Sizes in the office's units (1/100 mm), pictures in pixels.
struct BoxSize {
    long width;
    long height;
    bool operator==(const BoxSize&) const = default;
};
// The picture scaled into the cell, keeping its proportions; never smaller than 1 x 1.
BoxSize fitted(BoxSize cell, BoxSize picture);

// The SVG picture with the size its <svg> element declares scaled down, proportions kept, so
// that neither side exceeds max_side pixels; a side scaled below one pixel is given one, the
// drawing centred in it. The view box stays (one is added when the element has none), so the
// drawing is the same, only smaller when shown at its own size. A picture within the bound,
// or whose size is not in pixels, is given back as it is.
std::string bounded_svg(std::string_view svg, double max_side);

// The detail in pixels that a picture fitted into a box of that size (1/100 mm) needs, on a
// screen of that many pixels per metre: the box at the office's largest zoom, 400 %, and twice
// that, since the office shows a raster at nearly its own size resampled unevenly, letters half
// bold, and one it halves as drawn.
BoxSize detail_pixels(BoxSize box, long pixels_per_metre);

// The size in pixels of the raster that an SVG picture drawn as one holds: the PNG images given
// as data, strips one below the other; {0, 0} for any other picture, or one cut short.
BoxSize raster_pixels(std::string_view svg);

}  // namespace quorvane::sheetserver
