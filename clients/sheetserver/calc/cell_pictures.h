#pragma once
// Cell pictures in Calc: a cell holding =VANTREL_IMAGE("name|options"; molecule) gets the
// picture of the molecule as a graphic shape anchored to it, scaled into the cell. The
// server's cell renderer keeps each document's list of pictures due; a change to a document
// asks it for a redraw, which it sends back as an event 100 ms after the sheet settled; the
// due pictures are drawn then, and every picture whose cell changed its size is fitted to the
// cell again.
//
// The redraw runs in turns between the server's event thread and the office's main thread:
// the office is touched only on its main thread (a callback through css::awt::AsyncCallback,
// run with the office's lock held; one to find the due pictures, one to place each picture),
// while the server draws on the event thread, so that Calc goes on meanwhile. A picture drawn again
// that is the one the shape shows already is left as it is, so that redrawing a loaded document
// does not mark it modified, and a document that was unmodified before its pictures were placed is
// unmodified after.
//
// A Calc add-in function is given its document but not its cell, so the redraw finds the
// cells by their formulas (picture_cell_index.h): the picture name is the formula's first
// argument, worked out at the cell (picture_arguments.h).
// Calc calculates a changed cell only when something needs its value (a window showing it, a
// reader): the redraw asks each picture cell for its state first, so that one out of view is
// calculated too and its picture call lists it, then draws what is listed and every picture
// cell that has no picture yet. Every spreadsheet document is watched from its start (see
// office_events.h), so that a picture cell out of view gets its picture though no picture call
// ever came from its document, and before the office saves, exports or prints a document, its
// due pictures are brought in at once, on the thread of that event.

#include <com/sun/star/awt/XRequestCallback.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "clients/sheetserver/calc/picture_cell_index.h"
#include "clients/sheetserver/calc/picture_cells.h"
#include "clients/sheetserver/calc/picture_drawers.h"
#include "clients/sheetserver/calc/shared_server.h"

namespace quorvane::sheetserver {

struct SheetPage {
    css::uno::Reference<css::sheet::XSpreadsheet> sheet;
    css::uno::Reference<css::drawing::XShapes> page;  // the sheet's pictures
};

class CellPictures {
  public:
    // launch: how a helper that draws pictures beside the server is started.
    CellPictures(const css::uno::Reference<css::uno::XComponentContext>& context,
                 SharedServer& server, std::function<Launch()> launch);

    // The worksheet function, on the thread that calculates: records the picture as due and
    // gives back the molecule.
    rtl::OUString image(const css::uno::Reference<css::beans::XPropertySet>& document,
                        const rtl::OUString& name, const rtl::OUString& molecule);
    // A renderer event ("<object> redraw"), on the server's event thread.
    void on_event(const std::string& event);
    // A change in a document that shows pictures, or in any watched document (any thread).
    void document_changed();
    // The office says a watched document was modified, or shows another sheet; on its main
    // thread, which this does not keep waiting on the server.
    void document_modified();
    // The cells the office reported changed in a watched document.
    void cells_changed(const std::string& key,
                       const std::vector<css::uno::Reference<css::table::XCellRange>>& cells);
    // A redraw on the event thread, without waiting for the server: a document just opened or
    // made, while the server may still be starting.
    void redraw_soon();
    void forget(const css::uno::Reference<css::uno::XInterface>& document);
    // Watches a spreadsheet document for changes, and its window for the sheet it shows; false for
    // any other document.
    bool adopt(const css::uno::Reference<css::uno::XInterface>& document);
    // Draws and places every due picture of the document before returning, as the office is
    // about to write or print it; with the office's lock held. The pictures are drawn several
    // at once, by the server and helpers (picture_drawers.h).
    void bring_in(const css::uno::Reference<css::uno::XInterface>& document);
    // The office ends: nothing is asked of it any more, and every document, shape and
    // listener is let go.
    void end();

  private:
    // A due picture on its way: found on the main thread, drawn on the event thread.
    struct Drawing {
        std::size_t cell = 0;  // in the cells it was found with: the redraw's, or a bring_in's own
        std::string key, argument, text;
        bool drawn = false;
        BoxSize detail{0, 0};  // what the cell shows of it, in pixels (see detail_pixels)
        BoxSize size{1, 1};
        std::string svg;
    };
    // What a picture holds: the raster's pixels ({0, 0}: a vector drawing, every detail) and
    // the detail it was last drawn for ({0, 0}: not known); by document and shape name, noted
    // when the picture is placed, or read once from a picture the document came with.
    struct PictureDetail {
        BoxSize raster{0, 0};
        BoxSize asked{0, 0};
        // The shape as placed. Held, so that it stays the office's object of the picture: a
        // shape let go may come back to other callers without Calc's anchor.
        css::uno::Reference<css::drawing::XShape> shape;
        // The cell text it was drawn from; none for a picture the document came with.
        std::optional<std::string> input;
    };
    // What the office holds of a due picture; used and released on the main thread only.
    struct DueCell {
        css::uno::Reference<css::uno::XInterface> document;
        css::uno::Reference<css::drawing::XShapes> page;
        css::uno::Reference<css::table::XCell> cell;
    };

    // Runs the work on the office's main thread and waits for it; false when the office
    // would not take it.
    bool on_main_thread(const std::function<void()>& work);
    // Runs the work, which changes the documents, as the add-in's own change (see placing_),
    // leaving unmodified the documents that were.
    void own_change(const std::vector<css::uno::Reference<css::uno::XInterface>>& documents,
                    const std::function<void()>& work);
    std::vector<css::uno::Reference<css::uno::XInterface>> known_documents();
    std::vector<std::string> known_keys();
    // The due pictures of the documents; `cells` receives what the office holds of each. When
    // the documents are about to be written (for_writing) every picture is looked at, and those
    // waiting on the page of a sheet not shown are due, to be placed on their cells with the
    // sheet shown for a moment; else only as much as the documents' changes since the last look
    // need.
    std::vector<Drawing> find_due(const std::vector<std::string>& keys, std::vector<DueCell>& cells,
                                  bool for_writing);
    std::vector<Drawing> find_due_in(const std::string& key,
                                     const css::uno::Reference<css::uno::XInterface>& document,
                                     std::vector<DueCell>& cells, bool for_writing);
    std::set<std::string> listed_due(const std::string& key);
    bool placed_from_other_input(const std::string& key, const PictureCell& cell);
    // Draws on the server, one picture at a time.
    void draw(Drawing& drawing);
    // Whether it drew.
    bool draw_with(SharedServer& server, Drawing& drawing);
    void place(const Drawing& drawing, const std::vector<DueCell>& cells);
    // The picture's shape of that name on the page, if any.
    css::uno::Reference<css::drawing::XShape> placed_shape(
        const std::string& key, const css::uno::Reference<css::drawing::XShapes>& page,
        const rtl::OUString& name);
    // Watches the document's window, once, for another sheet shown.
    void watch_view(const std::string& key,
                    const css::uno::Reference<css::uno::XInterface>& document);
    void place_on_cells(const css::uno::Reference<css::uno::XInterface>& document,
                        const std::vector<Drawing>& drawings, const std::vector<DueCell>& cells);
    // Fits every picture of the page to its cell; gives the names (in lower case) of the
    // rasters that the cell now shows larger than they were drawn for.
    std::set<std::string> refit(const std::string& key,
                                const css::uno::Reference<css::drawing::XShapes>& page);
    PictureDetail& detail_of(const std::string& key, const rtl::OUString& shape,
                             const css::uno::Reference<css::graphic::XGraphic>& graphic);
    BoxSize detail_of_cell(const css::uno::Reference<css::table::XCell>& cell);
    // Lets go of the graphics of documents closed meanwhile; whether there were any.
    bool forget_closed_details();
    // Hands the heap's free pages back to the system once the office has ended a close.
    void give_back_memory();

    css::uno::Reference<css::uno::XComponentContext> context_;
    css::uno::Reference<css::awt::XRequestCallback> main_thread_;
    SharedServer& server_;
    std::mutex mutex_;  // guards documents_ and views_ only; never held during a call out
    std::map<std::string, css::uno::Reference<css::uno::XInterface>> documents_;
    // The windows of each document whose change of the sheet shown is watched.
    std::map<std::string, std::vector<css::uno::Reference<css::uno::XInterface>>> views_;
    // One picture drawn at a time: the renderer draws each into the same file and gives its
    // size as outputs of the call, read after it.
    std::mutex drawing_mutex_;
    PictureDrawers drawers_;
    std::atomic<bool> ending_{false};
    PictureCellIndex index_;
    // Set while the add-in changes documents itself, on the main thread: no edit of the user's.
    std::atomic<bool> placing_{false};
    // A redraw asked for on the event thread and not yet passed on to the server.
    std::atomic<bool> change_posted_{false};
    std::vector<DueCell> due_cells_;                // the redraw's; main thread only
    std::map<std::string, PictureDetail> details_;  // main thread only
    long pixels_per_metre_ = 0;                     // the screen's; main thread only
};

}  // namespace quorvane::sheetserver
