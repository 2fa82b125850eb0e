#include "clients/sheetserver/calc/picture_cells.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "clients/sheetserver/calc/formula_call.h"

namespace quorvane::sheetserver {

namespace {

// Where the call's arguments begin, after the function's name and its parenthesis; npos
// when the formula has no such call. The name may carry the add-in's prefix and any case.
std::size_t arguments_start(const std::string& formula) {
    static const std::string name = "VANTREL_IMAGE(";
    const auto found = std::search(
        formula.begin(), formula.end(), name.begin(), name.end(),
        [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
    return found == formula.end() ? std::string::npos
                                  : static_cast<std::size_t>(found - formula.begin()) + name.size();
}

// An attribute's value in the tag: where it starts and ends; none when the tag has no such
// attribute.
struct AttributeValue {
    std::size_t start = std::string_view::npos, end = std::string_view::npos;
    bool found() const { return start != std::string_view::npos; }
};
AttributeValue attribute(std::string_view tag, std::string_view name) {
    for (std::size_t at = tag.find(name); at != std::string_view::npos;
         at = tag.find(name, at + 1)) {
        const std::size_t after = at + name.size();
        const bool whole = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1])) != 0;
        if (whole && after + 1 < tag.size() && tag[after] == '=' &&
            (tag[after + 1] == '"' || tag[after + 1] == '\'')) {
            const std::size_t end = tag.find(tag[after + 1], after + 2);
            if (end != std::string_view::npos) {
                return {after + 2, end};
            }
        }
    }
    return {};
}

// A length in pixels: a number, optionally followed by "px"; none for any other unit.
std::optional<double> pixels(std::string_view text) {
    if (text.size() > 2 && text.substr(text.size() - 2) == "px") {
        text.remove_suffix(2);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !(value > 0)) {
        return std::nullopt;
    }
    return value;
}

// Calc's largest zoom, 400 %, and a raster's pixels per pixel shown there.
constexpr long kLargestZoom = 4;
constexpr long kRasterPerShownPixel = 2;
constexpr long kHundredthsOfMillimetrePerMetre = 100000;

// The value of a base64 digit; -1 for any other character.
int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    return c == '+' ? 62 : c == '/' ? 63 : -1;
}

std::string number_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// Where the argument starting there ends: at the separator or parenthesis that closes it
// outside texts and inner parentheses; none when the formula ends first.
std::optional<std::size_t> argument_end(const std::string& formula, std::size_t at) {
    int depth = 0;
    for (; at < formula.size(); ++at) {
        const char c = formula[at];
        if (c == '"' || c == '\'') {
            // A doubled quote is two texts one after the other, which ends the same.
            at = formula.find(c, at + 1);
            if (at == std::string::npos) {
                return std::nullopt;
            }
        } else if (c == '(') {
            ++depth;
        } else if (depth > 0 && c == ')') {
            --depth;
        } else if (depth == 0 && (c == ';' || c == ',' || c == ')')) {
            return at;
        }
    }
    return std::nullopt;
}

// The text when the argument is one quoted text, its doubled quotes undone.
std::optional<std::string> whole_text(const std::string& argument) {
    if (argument.size() < 2 || argument.front() != '"' || argument.back() != '"') {
        return std::nullopt;
    }
    std::string text;
    for (std::size_t at = 1; at + 1 < argument.size(); ++at) {
        if (argument[at] == '"') {
            if (argument[at + 1] != '"' || at + 2 == argument.size()) {
                return std::nullopt;  // texts joined, or a quote left open
            }
            ++at;
        }
        text += argument[at];
    }
    return text;
}

}  // namespace

std::optional<PictureArgument> picture_argument(const std::string& formula) {
    const std::size_t start = arguments_start(formula);
    if (start == std::string::npos) {
        return std::nullopt;
    }
    const auto end = argument_end(formula, start);
    if (!end) {
        return std::nullopt;
    }
    std::string argument = formula.substr(start, *end - start);
    argument.erase(0, argument.find_first_not_of(" \t"));
    argument.erase(argument.find_last_not_of(" \t") + 1);
    if (argument.empty()) {
        return std::nullopt;
    }
    if (const auto text = whole_text(argument)) {
        return PictureArgument{PictureArgument::Kind::Text, *text};
    }
    std::size_t after = 0;
    if (read_cell_reference(argument, after) && after == argument.size()) {
        argument.erase(std::remove(argument.begin(), argument.end(), '$'), argument.end());
        return PictureArgument{PictureArgument::Kind::Reference, argument};
    }
    return PictureArgument{PictureArgument::Kind::Expression, argument};
}

std::string picture_name(const std::string& argument) {
    return argument.substr(0, argument.find('|'));
}

std::string picture_options(const std::string& argument) {
    const std::size_t bar = argument.find('|');
    return bar == std::string::npos ? "" : argument.substr(bar + 1);
}

BoxSize fitted(BoxSize cell, BoxSize picture) {
    const double scale = std::min(static_cast<double>(cell.width) / std::max(picture.width, 1L),
                                  static_cast<double>(cell.height) / std::max(picture.height, 1L));
    return {std::max(static_cast<long>(picture.width * scale), 1L),
            std::max(static_cast<long>(picture.height * scale), 1L)};
}

std::string bounded_svg(std::string_view svg, double max_side) {
    std::size_t start = svg.find("<svg");
    while (start != std::string_view::npos && start + 4 < svg.size() &&
           std::isspace(static_cast<unsigned char>(svg[start + 4])) == 0) {
        start = svg.find("<svg", start + 4);
    }
    const std::size_t end = start == std::string_view::npos ? start : svg.find('>', start);
    if (end == std::string_view::npos) {
        return std::string(svg);
    }
    const std::string_view tag = svg.substr(start, end - start);
    const AttributeValue width = attribute(tag, "width"), height = attribute(tag, "height");
    if (!width.found() || !height.found()) {
        return std::string(svg);
    }
    const auto w = pixels(tag.substr(width.start, width.end - width.start));
    const auto h = pixels(tag.substr(height.start, height.end - height.start));
    if (!w || !h || std::max(*w, *h) <= max_side) {
        return std::string(svg);
    }
    const double scale = max_side / std::max(*w, *h);
    std::string bounded(tag);
    // The later attribute first, so that the earlier one's place still holds.
    const bool width_first = width.start < height.start;
    const AttributeValue& later = width_first ? height : width;
    const AttributeValue& earlier = width_first ? width : height;
    const double later_side = std::max((width_first ? *h : *w) * scale, 1.0);
    const double earlier_side = std::max((width_first ? *w : *h) * scale, 1.0);
    bounded.replace(later.start, later.end - later.start, number_text(later_side));
    bounded.replace(earlier.start, earlier.end - earlier.start, number_text(earlier_side));
    if (!attribute(tag, "viewBox").found()) {
        const bool closed = !bounded.empty() && bounded.back() == '/';
        bounded.insert(bounded.size() - (closed ? 1 : 0),
                       " viewBox=\"0 0 " + number_text(*w) + " " + number_text(*h) + "\"");
    }
    std::string result(svg.substr(0, start));
    result += bounded;
    result += svg.substr(end);
    return result;
}

BoxSize detail_pixels(BoxSize box, long pixels_per_metre) {
    const auto pixels = [&](long side) {
        return std::max(
            1L, static_cast<long>(static_cast<double>(side) * pixels_per_metre * kLargestZoom *
                                  kRasterPerShownPixel / kHundredthsOfMillimetrePerMetre));
    };
    return {pixels(box.width), pixels(box.height)};
}

namespace {

// The width and height of the PNG image whose base64 digits start there; nothing when they
// are not a PNG image's.
std::optional<BoxSize> png_size(std::string_view digits) {
    // The signature (8 bytes), the header chunk's length and type (8), its width and height.
    constexpr std::size_t kHeaderEnd = 24;
    digits = digits.substr(0, kHeaderEnd / 3 * 4);
    std::string bytes;
    for (std::size_t i = 0; i + 4 <= digits.size(); i += 4) {
        long group = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const int value = base64_value(digits[i + j]);
            if (value < 0) {
                return std::nullopt;
            }
            group = group * 64 + value;
        }
        bytes += static_cast<char>(group >> 16 & 0xff);
        bytes += static_cast<char>(group >> 8 & 0xff);
        bytes += static_cast<char>(group & 0xff);
    }
    if (bytes.size() < kHeaderEnd || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0) {
        return std::nullopt;
    }
    const auto big_endian = [&](std::size_t start) {
        long value = 0;
        for (std::size_t i = start; i < start + 4; ++i) {
            value = value * 256 + static_cast<unsigned char>(bytes[i]);
        }
        return value;
    };
    return BoxSize{big_endian(16), big_endian(20)};
}

}  // namespace

BoxSize raster_pixels(std::string_view svg) {
    static constexpr std::string_view kPngData = "data:image/png;base64,";
    BoxSize raster{0, 0};
    for (std::size_t at = svg.find(kPngData); at != std::string_view::npos;
         at = svg.find(kPngData, at + kPngData.size())) {
        const std::optional<BoxSize> strip = png_size(svg.substr(at + kPngData.size()));
        if (!strip) {
            return {0, 0};
        }
        raster = {std::max(raster.width, strip->width), raster.height + strip->height};
    }
    return raster;
}

}  // namespace quorvane::sheetserver
