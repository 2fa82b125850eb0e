#pragma once
// Cell pictures in Calc: a cell holding =VANTREL_IMAGE("name|options"; molecule) gets the
// picture of the molecule as a graphic shape anchored to it, scaled into the cell. The
// server's cell renderer keeps each document's list of pictures due; a change to a document
// asks it for a redraw, which it sends back as an event 100 ms after the sheet settled; the
// due pictures are drawn then, and every picture whose cell changed its size is fitted to the
// cell again.
//
// A Calc add-in function is given its document but not its cell, so the redraw finds the
// cells by their formulas: the picture name is the formula's first argument, a text or a cell.

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <map>
#include <mutex>
#include <string>

#include "clients/sheetserver/calc/shared_server.h"

namespace quorvane::sheetserver {

// A cell whose formula shows a picture, with the text of the picture argument.
struct PictureCell {
    css::uno::Reference<css::table::XCell> cell;
    std::string argument;
};

struct SheetPage {
    css::uno::Reference<css::sheet::XSpreadsheet> sheet;
    css::uno::Reference<css::drawing::XShapes> page;  // the sheet's pictures
};

class CellPictures {
  public:
    CellPictures(const css::uno::Reference<css::uno::XComponentContext>& context,
                 SharedServer& server);

    // The worksheet function: records the picture as due and gives back the molecule.
    rtl::OUString image(const css::uno::Reference<css::beans::XPropertySet>& document,
                        const rtl::OUString& name, const rtl::OUString& molecule);
    // A renderer event ("<object> redraw"), on the server's event thread.
    void on_event(const std::string& event);
    // A change in a document that shows pictures.
    void document_changed();
    void forget(const css::uno::Reference<css::uno::XInterface>& document);

  private:
    void redraw(const std::string& key, const css::uno::Reference<css::uno::XInterface>& document);
    void place(const std::string& key, const css::uno::Reference<css::uno::XInterface>& document,
               const css::uno::Reference<css::drawing::XShapes>& page, const PictureCell& found);

    css::uno::Reference<css::uno::XComponentContext> context_;
    SharedServer& server_;
    std::mutex mutex_;  // guards documents_ only; never held during a call out
    std::map<std::string, css::uno::Reference<css::uno::XInterface>> documents_;
};

}  // namespace quorvane::sheetserver
