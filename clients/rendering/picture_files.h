#pragma once
// Whole pictures of render-info texts: in an image, an SVG file or a PDF file, all at 96
// dots per inch so that a font's points give the same pixels everywhere. Used by the programs
// to save or copy a picture, by the screenshots and by the tests.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <string_view>

#include "clients/rendering/scaled_font.h"

class QPainter;

namespace quorvane::rendering {

inline constexpr int kPictureDpi = 96;

enum class RenderInfoKind { kMolecule, kSequence, kUnknown };
// Which renderer a text is for, by its header.
RenderInfoKind render_info_kind(std::string_view text);

struct PictureStyle {
    // Molecule pictures: pixels per render unit are zoom / 6 at the core's 100 units; at 3 a
    // residue circle holds its three-letter code in a 10 point font.
    double zoom = 3.0;
    const char* font_family = kSansFamily;
    int font_size = 10;
    // The "GDI+" engine: antialiased.
    bool antialiased = false;
    bool one_letter_residues = false;
};

// The size of the whole drawing; a text that cannot be read gets room for its error message.
QSize render_info_picture_size(std::string_view text, const PictureStyle& style);
// Draws the text with the renderer its header names, at (0, 0) of the painter.
void draw_render_info(QPainter& painter, std::string_view text, const PictureStyle& style);

// PNG bytes of a picture made for the screen or the clipboard, at zlib's fastest level and one
// filter for every row (`encoded_png`), without the alpha channel of an opaque picture: a small
// molecule's picture is written several times faster than by Qt's writer at the default
// level. Empty when the image cannot be written.
QByteArray screen_png(const QImage& image);

// The drawing on white.
QImage render_info_image(std::string_view text, const PictureStyle& style);
// Each false when the file cannot be written.
bool write_render_info_png(const QString& path, std::string_view text, const PictureStyle& style);
bool write_render_info_svg(const QString& path, std::string_view text, const PictureStyle& style);
bool write_render_info_pdf(const QString& path, std::string_view text, const PictureStyle& style);

}  // namespace quorvane::rendering
