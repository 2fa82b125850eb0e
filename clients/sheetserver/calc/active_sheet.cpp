/*
 * Finds the document's spreadsheet view through its model's current controller and compares the
 * view's active sheet with a cell's sheet. When they differ and the cell's sheet is visible, it
 * runs the work inside a guard that locks the model's controllers and switches the view to that
 * sheet. The guard's destructor restores the sheet shown before and then unlocks, so both are
 * undone even when the work throws.
 */
#include "clients/sheetserver/calc/active_sheet.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/sheet/XCellAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellRange.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>

namespace quorvane::sheetserver {

namespace {

using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

Reference<css::sheet::XSpreadsheetView> view_of(const Reference<css::uno::XInterface>& document) {
    // The result is null when the document is no model or its controller is no spreadsheet view,
    // and callers treat that as a document without a window.
    const Reference<css::frame::XModel> model(document, UNO_QUERY);
    return Reference<css::sheet::XSpreadsheetView>(
        model.is() ? model->getCurrentController() : nullptr, UNO_QUERY);
}

sal_Int32 sheet_index(const Reference<css::table::XCell>& cell) {
    // This throws when the cell cannot give its address, and the caller's work is then never run.
    return Reference<css::sheet::XCellAddressable>(cell, UNO_QUERY_THROW)->getCellAddress().Sheet;
}

// The window's sheet shown again and its controllers unlocked, however the work ends.
class SheetShownForAMoment {
  public:
    SheetShownForAMoment(const Reference<css::frame::XModel>& model,
                         const Reference<css::sheet::XSpreadsheetView>& view,
                         const Reference<css::sheet::XSpreadsheet>& sheet)
        : model_(model), view_(view), shown_(view->getActiveSheet()) {
        // The controllers are locked before the switch so the window is not drawn for it. A
        // constructor that throws runs no destructor, so the catch below must release the lock
        // itself.
        model_->lockControllers();
        try {
            view_->setActiveSheet(sheet);
        } catch (...) {
            model_->unlockControllers();
            throw;
        }
    }
    ~SheetShownForAMoment() {
        try {
            // The earlier sheet is restored while the controllers are still locked, so the return
            // to it is not drawn either. Each step has its own try, so a failed restore still
            // unlocks.
            view_->setActiveSheet(shown_);
        } catch (const css::uno::Exception&) {
            // Its window closing meanwhile.
        }
        try {
            model_->unlockControllers();
        } catch (const css::uno::Exception&) {
            // Closed meanwhile.
        }
    }
    SheetShownForAMoment(const SheetShownForAMoment&) = delete;
    SheetShownForAMoment& operator=(const SheetShownForAMoment&) = delete;

  private:
    Reference<css::frame::XModel> model_;
    Reference<css::sheet::XSpreadsheetView> view_;
    Reference<css::sheet::XSpreadsheet> shown_;
};

}  // namespace

bool sheet_shown(const Reference<css::uno::XInterface>& document, sal_Int32 sheet) {
    const auto view = view_of(document);
    if (!view.is()) {
        return true;
    }
    const Reference<css::sheet::XCellRangeAddressable> active(view->getActiveSheet(), UNO_QUERY);
    // An active sheet that cannot give its range counts as shown, as a missing view does, so
    // callers run the work without switching.
    return !active.is() || active->getRangeAddress().Sheet == sheet;
}

bool sheet_shown(const Reference<css::uno::XInterface>& document,
                 const Reference<css::table::XCell>& cell) {
    return sheet_shown(document, sheet_index(cell));
}

void with_sheet_shown(const Reference<css::uno::XInterface>& document,
                      const Reference<css::table::XCell>& cell, const std::function<void()>& work) {
    const auto view = view_of(document);
    const Reference<css::sheet::XSpreadsheet> sheet(
        Reference<css::sheet::XSheetCellRange>(cell, UNO_QUERY_THROW)->getSpreadsheet());
    // This stays false when there is no view, when the sheet is already shown, or when IsVisible
    // is not a boolean, and each of those cases runs the work as it is.
    bool visible = false;
    if (view.is() && !sheet_shown(document, cell)) {
        Reference<css::beans::XPropertySet>(sheet, UNO_QUERY_THROW)
            ->getPropertyValue("IsVisible") >>= visible;
    }
    if (!visible) {
        work();
        return;
    }
    // The guard lives to the end of the function, so the restore and the unlock come after work()
    // returns or throws.
    const SheetShownForAMoment shown(Reference<css::frame::XModel>(document, UNO_QUERY_THROW), view,
                                     sheet);
    work();
}

}  // namespace quorvane::sheetserver
