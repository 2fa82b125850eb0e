#include "clients/sheetserver/calc/changed_bands.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/util/XModifyBroadcaster.hpp>
#include <com/sun/star/util/XModifyListener.hpp>
#include <cppuhelper/implbase1.hxx>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace quorvane::sheetserver {

using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;

// The bands the office told of, since the last reading; shared with the listeners, which the
// office may still call after the bands were replaced.
struct FiredBands {
    std::mutex mutex;
    std::set<std::size_t> bands;
    // Where each band was when the office last told of it, or when it was made.
    std::vector<css::table::CellRangeAddress> at;
    // By sheet, the first row at or below which rows may have been deleted.
    std::map<sal_Int32, sal_Int32> deleted_from;
    void rows_deleted(sal_Int32 sheet, sal_Int32 row) {
        const auto [held, first] = deleted_from.emplace(sheet, row);
        held->second = std::min(held->second, row);
    }
    bool gone = false;  // a band's range went with its document
};

namespace {

// Formula cells read in a few milliseconds.
constexpr sal_Int32 kFormulasPerBand = 4096;
// Columns a band spans right of the sheet's used cells, so that cells filled next to them stay
// within. The office moves a listener's range with every row inserted or deleted, and it takes
// a range as wide as a sheet about 20 ms to 150 ms to move, one of 100 columns well under 1 ms.
constexpr sal_Int32 kSpareColumns = 64;

// The last column of the sheet's used cells; -1 when it has none.
sal_Int32 last_used_column(const Reference<css::sheet::XSpreadsheet>& sheet) {
    const Reference<css::sheet::XSheetCellCursor> cursor = sheet->createCursor();
    Reference<css::sheet::XUsedAreaCursor>(cursor, UNO_QUERY_THROW)->gotoEndOfUsedArea(false);
    return Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)
        ->getRangeAddress()
        .EndColumn;
}

// Whether the band is where it was but for a shift of its rows, as many as before.
bool moved_only(const css::table::CellRangeAddress& was, const css::table::CellRangeAddress& now) {
    return now.StartRow != was.StartRow && now.EndRow - now.StartRow == was.EndRow - was.StartRow &&
           now.Sheet == was.Sheet && now.StartColumn == was.StartColumn &&
           now.EndColumn == was.EndColumn;
}

// Whether the range went with its rows: the office then refuses to name it.
bool deleted(const Reference<css::table::XCellRange>& range) {
    try {
        rtl::OUString name;
        Reference<css::beans::XPropertySet>(range, UNO_QUERY_THROW)
            ->getPropertyValue("AbsoluteName") >>= name;
        return false;
    } catch (const css::uno::RuntimeException&) {
        return true;
    }
}

class BandListener : public cppu::WeakImplHelper1<css::util::XModifyListener> {
  public:
    BandListener(std::shared_ptr<FiredBands> fired, std::size_t band)
        : fired_(std::move(fired)), band_(band) {}
    // The office tells a band's listener of a change in its cells and of rows inserted or
    // deleted above it, which move it; only the first is a change of what it holds.
    void SAL_CALL modified(const css::lang::EventObject& event) override {
        std::optional<css::table::CellRangeAddress> now;
        try {
            now = Reference<css::sheet::XCellRangeAddressable>(event.Source, UNO_QUERY_THROW)
                      ->getRangeAddress();
        } catch (const css::uno::RuntimeException&) {
            // Told as a change.
        }
        std::lock_guard lock(fired_->mutex);
        auto& was = fired_->at[band_];
        if (!now || !moved_only(was, *now)) {
            fired_->bands.insert(band_);
        }
        if (now) {
            // Moved up, the rows deleted were above it, at most as far up as it is now.
            if (now->StartRow < was.StartRow) {
                fired_->rows_deleted(now->Sheet, now->StartRow);
            }
            if (now->EndRow - now->StartRow < was.EndRow - was.StartRow) {
                fired_->rows_deleted(now->Sheet, std::min(now->StartRow, was.StartRow));
            }
            was = *now;
        }
    }
    void SAL_CALL disposing(const css::lang::EventObject&) override {
        std::lock_guard lock(fired_->mutex);
        fired_->gone = true;
    }

  private:
    std::shared_ptr<FiredBands> fired_;
    std::size_t band_;
};

// The first row of each band of the sheet, the first from row 0: each holds no more than
// kFormulasPerBand formula cells, unless a row of its own holds more.
std::vector<sal_Int32> band_starts(
    const css::uno::Sequence<css::table::CellRangeAddress>& formulas) {
    sal_Int32 last = -1;
    for (const auto& range : formulas) {
        last = std::max(last, range.EndRow);
    }
    // Formula cells by row: each range adds its width from its first row to its last.
    std::vector<sal_Int32> steps(static_cast<std::size_t>(last + 2), 0);
    for (const auto& range : formulas) {
        const sal_Int32 width = range.EndColumn - range.StartColumn + 1;
        steps[range.StartRow] += width;
        steps[range.EndRow + 1] -= width;
    }
    std::vector<sal_Int32> starts{0};
    sal_Int32 in_row = 0, in_band = 0;
    for (sal_Int32 row = 0; row <= last; ++row) {
        in_row += steps[row];
        if (in_band > 0 && in_band + in_row > kFormulasPerBand) {
            starts.push_back(row);
            in_band = 0;
        }
        in_band += in_row;
    }
    return starts;
}

}  // namespace

void ChangedBands::cover(
    const std::vector<Reference<css::sheet::XSpreadsheet>>& sheets,
    const std::vector<css::uno::Sequence<css::table::CellRangeAddress>>& formulas) {
    // The bands let go end with their listeners: the office holds no other reference to them.
    bands_.clear();
    ends_.clear();
    sheets_ = sheets;
    fired_ = std::make_shared<FiredBands>();
    for (std::size_t index = 0; index < sheets.size() && index < formulas.size(); ++index) {
        const Reference<css::table::XColumnRowRange> lines(sheets[index], UNO_QUERY_THROW);
        const sal_Int32 last_row = lines->getRows()->getCount() - 1;
        const sal_Int32 last_column = std::min(lines->getColumns()->getCount() - 1,
                                               last_used_column(sheets[index]) + kSpareColumns);
        ends_.emplace_back(last_row, last_column);
        const auto starts = band_starts(formulas[index]);
        for (std::size_t i = 0; i < starts.size(); ++i) {
            add_band(index, starts[i], i + 1 < starts.size() ? starts[i + 1] - 1 : last_row);
        }
    }
}

void ChangedBands::add_band(std::size_t sheet, sal_Int32 first_row, sal_Int32 last_row) {
    Band band;
    band.sheet = static_cast<sal_Int32>(sheet);
    band.range =
        sheets_[sheet]->getCellRangeByPosition(0, first_row, ends_[sheet].second, last_row);
    {
        std::lock_guard lock(fired_->mutex);
        fired_->at.push_back(
            Reference<css::sheet::XCellRangeAddressable>(band.range, UNO_QUERY_THROW)
                ->getRangeAddress());
    }
    Reference<css::util::XModifyBroadcaster>(band.range, UNO_QUERY_THROW)
        ->addModifyListener(new BandListener(fired_, bands_.size()));
    bands_.push_back(band);
}

std::vector<std::size_t> ChangedBands::cover_gaps() {
    // The rows of each sheet that a band holds whole, by its first row.
    std::vector<std::map<sal_Int32, sal_Int32>> held(ends_.size());
    for (Band& band : bands_) {
        if (!band.range.is()) {
            continue;
        }
        const auto address =
            Reference<css::sheet::XCellRangeAddressable>(band.range, UNO_QUERY_THROW)
                ->getRangeAddress();
        // One deleted with its rows keeps the address it had; one that no longer spans the
        // sheet's width, or overlaps another, tells nothing sure any more.
        if (deleted(band.range) || address.Sheet != band.sheet || address.StartColumn != 0 ||
            address.EndColumn != ends_[band.sheet].second ||
            !held[band.sheet].emplace(address.StartRow, address.EndRow).second) {
            band.range.clear();
            std::lock_guard lock(fired_->mutex);
            fired_->rows_deleted(band.sheet, address.StartRow);
        }
    }
    std::vector<std::size_t> added;
    for (std::size_t sheet = 0; sheet < held.size(); ++sheet) {
        sal_Int32 next = 0;
        for (const auto& [first, last] : held[sheet]) {
            if (first < next) {
                continue;  // inside one before it: the rows are held
            }
            if (first > next) {
                added.push_back(bands_.size());
                add_band(sheet, next, first - 1);
            }
            next = std::max(next, last + 1);
        }
        if (next <= ends_[sheet].first) {
            added.push_back(bands_.size());
            add_band(sheet, next, ends_[sheet].first);
        }
    }
    return added;
}

bool ChangedBands::still_covered() const {
    // Each sheet's bands, in order of their rows, from its first row to its last, whole rows.
    std::vector<std::vector<css::table::CellRangeAddress>> by_sheet(ends_.size());
    // The band of each sheet's last rows: one deleted with them keeps its address.
    std::vector<const Band*> last(ends_.size(), nullptr);
    for (const Band& band : bands_) {
        if (!band.range.is()) {
            continue;
        }
        by_sheet[band.sheet].push_back(
            Reference<css::sheet::XCellRangeAddressable>(band.range, UNO_QUERY_THROW)
                ->getRangeAddress());
        if (by_sheet[band.sheet].back().EndRow == ends_[band.sheet].first) {
            last[band.sheet] = &band;
        }
    }
    if (std::any_of(last.begin(), last.end(),
                    [](const Band* band) { return band != nullptr && deleted(band->range); })) {
        return false;
    }
    for (std::size_t sheet = 0; sheet < by_sheet.size(); ++sheet) {
        auto& bands = by_sheet[sheet];
        std::sort(bands.begin(), bands.end(),
                  [](const auto& a, const auto& b) { return a.StartRow < b.StartRow; });
        sal_Int32 next = 0;
        for (const auto& band : bands) {
            if (band.Sheet != static_cast<sal_Int32>(sheet) || band.StartRow != next ||
                band.StartColumn != 0 || band.EndColumn != ends_[sheet].second) {
                return false;
            }
            next = band.EndRow + 1;
        }
        if (next != ends_[sheet].first + 1) {
            return false;
        }
    }
    return true;
}

bool ChangedBands::crowded(const css::uno::Sequence<css::table::CellRangeAddress>& formulas) {
    sal_Int64 cells = 0;
    std::set<sal_Int32> rows;  // a single row is not cut
    for (const auto& range : formulas) {
        cells += sal_Int64(range.EndColumn - range.StartColumn + 1) *
                 (range.EndRow - range.StartRow + 1);
        rows.insert(range.StartRow);
        rows.insert(range.EndRow);
    }
    return cells > 2 * kFormulasPerBand && rows.size() > 1;
}

ChangedBands::Changes ChangedBands::changes() {
    Changes changes;
    if (!fired_) {
        return changes;
    }
    std::set<std::size_t> fired;
    bool gone = false;
    {
        std::lock_guard lock(fired_->mutex);
        fired.swap(fired_->bands);
        gone = fired_->gone;
    }
    if (gone) {
        return changes;
    }
    try {
        // A cell filled right of the bands: none was told of it.
        for (std::size_t sheet = 0; sheet < sheets_.size(); ++sheet) {
            if (last_used_column(sheets_[sheet]) > ends_[sheet].second) {
                return changes;
            }
        }
        if (!still_covered()) {
            for (const std::size_t band : cover_gaps()) {
                fired.insert(band);
            }
        }
        changes.covered = true;
    } catch (const css::uno::RuntimeException&) {
        return changes;  // a sheet gone
    }
    for (const std::size_t band : fired) {
        if (band < bands_.size() && bands_[band].range.is()) {
            changes.ranges.push_back(bands_[band].range);
        }
    }
    std::lock_guard lock(fired_->mutex);
    changes.deleted_from.swap(fired_->deleted_from);
    return changes;
}

}  // namespace quorvane::sheetserver
