#pragma once
// Where in a document cells changed, told by the office itself: each sheet is cut into bands of
// whole rows, each a cell range with a listener that the office calls whenever a cell in it
// changes, whoever changed it (typed, a script, a fill, an undo, a sort, a recalculation).
// A band holds about as many formula cells as are read in a few milliseconds, so that a change
// costs the reading of its band's formulas, not of every formula of the workbook. Bands span the
// sheet's used columns and a margin, not the sheet's width, which the office is slow to move with
// rows inserted or deleted; a cell filled right of them is not covered: changes() then tells that
// what changed cannot be told.
//
// The office moves a band with rows inserted or deleted above it, and tells its listener so: a
// band that only moved, its rows as many as before, holds the cells it held and is not told of as
// changed (a cell that moved with it is known by its cell object's new address). Rows inserted
// where two bands meet, or a band deleted whole, leave rows that no band covers: changes() gives
// them a band of their own, told of as changed, so that rows inserted or deleted anywhere cost
// the reading of the rows they touched, not of the whole document.

#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/uno/Sequence.hxx>

#include <map>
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

    // The bands whose cells changed since the cover or the last call, with a new band for any
    // rows that no band covers any more; none, and `covered` false, when a sheet is gone or a
    // cell right of the bands was filled.
    struct Changes {
        bool covered = false;
        std::vector<css::uno::Reference<css::table::XCellRange>> ranges;
        // By sheet, the first row at or below which rows may have been deleted: a cell object
        // there may stand for a deleted cell, keeping its address.
        std::map<sal_Int32, sal_Int32> deleted_from;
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
    void add_band(std::size_t sheet, sal_Int32 first_row, sal_Int32 last_row);
    // Whether the bands still cover each sheet, whole rows, one after another.
    bool still_covered() const;
    // Lets go of the bands deleted with their rows and adds one for each run of rows that no band
    // covers; gives the bands added.
    std::vector<std::size_t> cover_gaps();

    std::vector<Band> bands_;
    std::vector<css::uno::Reference<css::sheet::XSpreadsheet>> sheets_;
    // The last row of each sheet and the last column its bands span.
    std::vector<std::pair<sal_Int32, sal_Int32>> ends_;
    std::shared_ptr<struct FiredBands> fired_;
};

}  // namespace quorvane::sheetserver
