#pragma once
// Where in a document cells changed, told by the office itself: each sheet is cut into bands of
// whole rows, each a cell range with a listener that the office calls whenever a cell in it
// changes, whoever changed it (typed, a script, a fill, an undo, a sort, a recalculation).
// A band holds about as many formula cells as are read in a few milliseconds, so that a change
// costs the reading of its band's formulas, not of every formula of the workbook.
//
// The office moves a band with rows inserted or deleted above it, but rows inserted where two
// bands meet, or a band deleted whole, leave rows that no band covers: changes() then says so,
// and the document is to be covered anew.

#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/uno/Sequence.hxx>

#include <memory>
#include <utility>
#include <vector>

namespace quorvane::sheetserver {

class ChangedBands {
  public:
    ChangedBands() = default;
    ChangedBands(const ChangedBands&) = delete;
    ChangedBands& operator=(const ChangedBands&) = delete;

    // Covers each sheet (by index, with its formula cells' ranges) with bands anew, forgetting
    // what changed before; on the office's main thread.
    void cover(const std::vector<css::uno::Reference<css::sheet::XSpreadsheet>>& sheets,
               const std::vector<css::uno::Sequence<css::table::CellRangeAddress>>& formulas);

    // The bands whose cells changed since the cover or the last call; none, and `covered`
    // false, when some cell of the sheets is in no band any more.
    struct Changes {
        bool covered = false;
        std::vector<css::uno::Reference<css::table::XCellRange>> ranges;
    };
    Changes changes();

    // Whether a range holding these formula cells is worth cutting again: far more than a band
    // is cut to hold, in more than one row, as when a sheet was filled after it was covered.
    static bool crowded(const css::uno::Sequence<css::table::CellRangeAddress>& formulas);

  private:
    struct Band {
        sal_Int32 sheet = 0;
        css::uno::Reference<css::table::XCellRange> range;
    };
    bool still_covered() const;

    std::vector<Band> bands_;
    // The last row and column of each sheet covered.
    std::vector<std::pair<sal_Int32, sal_Int32>> ends_;
    std::shared_ptr<struct FiredBands> fired_;
};

}  // namespace quorvane::sheetserver
