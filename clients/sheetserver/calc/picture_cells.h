#pragma once
// The office-free part of cell pictures: which cells hold a picture formula and what its
// picture is called, and how a picture fits its cell.

#include <optional>
#include <string>

namespace quorvane::sheetserver {

// The first argument of a VANTREL_IMAGE call in a cell's formula: a text (quotes removed)
// or a cell reference (dollar signs removed); none when the formula calls no VANTREL_IMAGE.
struct PictureArgument {
    bool is_text;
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

}  // namespace quorvane::sheetserver
