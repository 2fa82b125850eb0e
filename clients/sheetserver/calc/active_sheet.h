#pragma once
// A sheet made the one its document's window shows for a moment, the window's own sheet shown
// again after. Calc writes a picture added to a sheet, or anchored to its cell, while another
// sheet is shown as an endless run of hidden rows, so that a save never ends; added and anchored
// while its sheet is shown, the picture is saved on its cell, whichever sheet is shown at the
// save.

#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/uno/XInterface.hpp>

#include <functional>

namespace quorvane::sheetserver {

// Whether the document's window shows the sheet (by its index), or the cell's; true for a document
// without a window. A picture of a sheet not shown waits on the sheet's page, over its cell, until
// the sheet is shown or the document is about to be written.
bool sheet_shown(const css::uno::Reference<css::uno::XInterface>& document, sal_Int32 sheet);
bool sheet_shown(const css::uno::Reference<css::uno::XInterface>& document,
                 const css::uno::Reference<css::table::XCell>& cell);

// Runs the work with the cell's sheet shown in the document's window, its controllers locked so
// that the window is not drawn meanwhile; a sheet the user hid, or a document without a window,
// runs it as it is. On the office's main thread.
void with_sheet_shown(const css::uno::Reference<css::uno::XInterface>& document,
                      const css::uno::Reference<css::table::XCell>& cell,
                      const std::function<void()>& work);

}  // namespace quorvane::sheetserver
