#pragma once
// Spreadsheet cell pictures: the content of one cell drawn into an SVG file. A cell holds
// either render-info text (":QVN_SEQ..." or ":QVN_MOL...") or a protein or molecule text, for
// which the cell's format options say which drawing to ask the core library for:
//
//   positions 1-3  "SEQ" (or nothing) for a sequence picture, "MOL" for a molecule picture
//   position 4     "0": residues by one-letter codes; anything else: three-letter codes
//   5 onward, MOL  the option text of the molecule render info (function code 1015)
//   5 onward, SEQ  "R" and up to three characters after it: the residues per line, the
//                  option text of the sequence render info (function code 1014)
//
// Pictures are drawn at one high resolution whatever the cell's size (molecules at zoom 15 in
// Arial 90, sequences in Courier New 100) with text as glyph outlines; the viewer scales them.
// A picture of many marks (a large protein's thousands of letters, circles and lines) costs a
// viewer that time whenever it paints or converts it, and when the most detail it is shown
// with is given, such a picture is the raster of that detail instead: the SVG holds it as PNG
// images, strips stretched over the picture's own size.
// Whatever goes wrong gives the 300 x 150 error picture, which shows the reason in red.
// Texts are UTF-8; a text that is not is refused. Not thread-safe: one thread calls.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <string>
#include <string_view>

#include "clients/rendering/molecule_renderer.h"
#include "clients/rendering/protein_renderer.h"
#include "clients/shared/core_library.h"

namespace quorvane::rendering {

inline constexpr double kCellMoleculeZoom = 15.0;
inline constexpr int kCellMoleculeFontSize = 90;
inline constexpr int kCellSequenceFontSize = 100;
inline constexpr QSize kErrorPictureSize{300, 150};
inline constexpr std::string_view kCellRenderingErrorPrefix = "Vantrel rendering error: ";
// Pictures in pixels are never larger than this on either side.
inline constexpr int kMaxRasterSide = 16384;
// A picture of more marks than this is drawn as a raster where the detail it is shown with is
// known: a viewer paints a few hundred residues' vector drawing in tens of milliseconds.
inline constexpr std::size_t kMostVectorMarks = 600;
// The most pixels a raster picture has, whatever size it is shown at (64 MB as an image).
inline constexpr qint64 kMostRasterPixels = 16 * 1024 * 1024;
// The most pixels of one image of a raster picture's strips (see raster_svg).
inline constexpr int kMostStripPixels = 256 * 1024;

struct CellRenderInfo {
    std::string render_info;
    bool one_letter_residues = false;
};

class CellRendering {
  public:
    // The core library is reached only when a cell holds no render info.
    explicit CellRendering(quorvane::client::CoreLibrary& core = quorvane::client::core());

    // The render info of the cell and whether residues get one-letter codes. Throws
    // ClientError on text that is not UTF-8, on an unsupported kind ("Unsupported rendering
    // format \"XYZ\".") and with the core library's text when it fails.
    CellRenderInfo GetCellRenderInfo(std::string_view cell_text, std::string_view format_options);

    // Throws ClientError at once, before anything is built, when the core library finds the
    // cell's protein too large for result_limit: the check that the render-info functions make
    // before their work (for sequence pictures, and molecule pictures without option text).
    // Whatever else would fail is left for the picture to show; a text no longer than the
    // limit, render info and a molfile (which the core library does not check) pass at once.
    void RefuseOversizedPicture(std::string_view cell_text, std::string_view format_options);

    // Draws the cell into an SVG file of that name and gives its size in pixels. `detail` is
    // the size in pixels of the most detail the picture is shown with, fitted into it (what a
    // cell shows of it at the spreadsheet's largest zoom), or empty; a picture of more than
    // kMostVectorMarks marks is then the raster of that detail (see raster_size). Any failure
    // writes the error picture instead (and gives its size); throws ClientError only when the error
    // picture cannot be written either.
    QSize MakeCellPicture(std::string_view cell_text, std::string_view format_options,
                          const QString& file_name, QSize detail = {});

    // One line "<pid> <YYYY-MM-DD HH:NN:SS> : <message>." to standard error and, when a log
    // file is named, appended to it. Throws ClientError when the file cannot be written.
    // Callers log only while debug_logging is on.
    void LogDebugMessage(std::string_view message);

    // The longest render info the core library is asked to make before it refuses the work
    // (0: no limit); a spreadsheet sets the limit of its cell functions.
    std::size_t result_limit = 0;

    // Set by the cell renderer's start; nothing here reads debug_drawing.
    bool debug_drawing = false;
    bool debug_logging = false;
    std::string log_file_name;

  private:
    // The core library's render info of the protein, refused before the work when it would be
    // longer than result_limit.
    std::string limited_render_info(std::string_view protein, int code, const std::string& options);
    // Draws the cell's picture, the box its size, as a raster (bitmap true) or not.
    void draw_picture(QPainter& painter, const QRect& box, const CellRenderInfo& cell,
                      bool molecule, bool bitmap);

    quorvane::client::CoreLibrary& core_;
    TProteinRenderer sequence_renderer_;
    TMoleculeRenderer molecule_renderer_;
};

// The cell pictures of the process, on the process-wide binding.
CellRendering& cell_rendering();

// Writes the 300 x 150 picture of the message, red on white, wrapped at words, cut with an
// ellipsis where it does not fit, the message also as the picture's description; gives
// (0, 0, 300, 150). Throws ClientError when the file
// cannot be written.
QRect MakeErrorPicture(std::string_view message, const QString& file_name);

// How many marks (lines, circles, boxes and letters) a picture of the render info draws,
// roughly: a molecule's records, a sequence's residues, three for a three-letter code.
std::size_t picture_marks(std::string_view render_info, bool one_letter_residues);

// The size of the raster of a picture of that size for that detail: the picture fitted into
// it, no larger than the picture, nor than kMostRasterPixels or kMaxRasterSide; at least 1 x 1.
QSize raster_size(QSize picture, QSize detail);

// An SVG picture of that size that shows the image stretched over it: the raster of a picture
// as a viewer of SVG pictures takes it, in strips of whole rows, each one PNG image of at most
// kMostStripPixels pixels (or one row), cut between rows of one colour where there are such.
QByteArray raster_svg(QSize size, const QImage& image);

// The cell picture file in pixels at the scale, on white, reduced where needed so that
// neither side exceeds max_side (a raster picture smoothed); a null image when the file cannot
// be read.
QImage CellPictureImage(const QString& file_name, double scale = 1.0,
                        int max_side = kMaxRasterSide);

}  // namespace quorvane::rendering
