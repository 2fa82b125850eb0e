#pragma once
// The cell renderer object behind a spreadsheet's cell pictures. Its worksheet function
// VANTREL_IMAGE records which pictures must be drawn again; the spreadsheet side reads and
// clears that list, asks for each picture file (GetCellGraphicsMaxRes) and places it on its
// cell; a redraw request waits 100 ms for the sheet to settle before the callbacks run.
//
// A spreadsheet gives the function its document but not its cell, so each entry is the
// picture's name (the text before the first "|") under the document's own list: one
// document's list never empties another's. Callbacks are function objects. One thread.
//
// The spreadsheet reads a due picture's cell after it read the list and before it asks for the
// picture; its input may change meanwhile, and the picture be listed again. So each entry
// carries the serial of its latest invalidation and each list the serial up to which it was
// last read: drawing a picture takes off only an entry that the reading covered, never a newer
// invalidation, which the next redraw then finds listed.

#include <QSize>
#include <QString>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "clients/rendering/cell_pictures.h"
#include "clients/rendering/redraw_timer.h"

namespace quorvane::rendering {

// Names compared without regard to ASCII letter case, as the list sorts them.
struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

struct CellGraphics {
    QString file_name;
    QSize size;
};

class CellRenderer {
  public:
    CellRenderer(CellRendering& pictures, RedrawClock clock = std::chrono::steady_clock::now);
    ~CellRenderer();  // removes this object's picture file
    CellRenderer(const CellRenderer&) = delete;
    CellRenderer& operator=(const CellRenderer&) = delete;

    // Sets the picture unit's debug flags and log file. With logging on, the log is made at
    // once; a name that is no regular file (a pipe, a device, a folder) or cannot be written
    // fails the call and changes nothing.
    void Start(bool debug_drawing, bool debug_logging, const std::string& log_file_name);
    // Stops the timer, forgets the callbacks and empties every document's list.
    void Stop();

    // Records the picture as due in the document's list; gives the molecule back unchanged.
    // A molecule too large for the pictures' limit is refused at once (ClientError), after
    // the picture is recorded, so that the redraw takes away what the cell showed before.
    std::string VANTREL_IMAGE(std::string_view document, std::string_view guid,
                              std::string_view molecule);
    // Draws the picture into this object's file (one per object, overwritten each time) and
    // takes it off the document's list, unless it was listed again after the list was read;
    // `detail`: the most detail it is shown with, when known (see
    // CellRendering::MakeCellPicture).
    CellGraphics GetCellGraphicsMaxRes(std::string_view document, std::string_view guid,
                                       std::string_view cell_text, std::string_view format_options,
                                       QSize detail = {});
    // The document's entries in sorted order, each ended by CR LF; the drawings that follow
    // take off what this reading covers.
    std::string GetInvalidatedGuids(std::string_view document);
    void ClearInvalidatedGuids(std::string_view document);

    RedrawTimer& timer() { return timer_; }
    const RedrawTimer& timer() const { return timer_; }

  private:
    const QString& picture_file();

    struct DueList {
        // Each picture's name with the serial of its latest invalidation.
        std::map<std::string, std::uint64_t, CaseInsensitiveLess> serials;
        std::uint64_t read_up_to = 0;  // the latest serial when the list was last read
    };

    CellRendering& pictures_;
    RedrawTimer timer_;
    std::map<std::string, DueList, std::less<>> invalidated_;
    std::uint64_t serial_ = 0;  // of the latest invalidation, in every document
    QString picture_file_;
};

// The picture's name in a VANTREL_IMAGE argument: the text before the first "|".
std::string_view picture_name(std::string_view guid);

}  // namespace quorvane::rendering
