#include "clients/sheetserver/calc/changed_bands.h"

#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/util/XModifyBroadcaster.hpp>
#include <com/sun/star/util/XModifyListener.hpp>
#include <cppuhelper/implbase1.hxx>

#include <algorithm>
#include <mutex>
#include <set>

namespace quorvane::sheetserver {

using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;

// The bands the office told of, since the last reading; shared with the listeners, which the
// office may still call after the bands were replaced.
struct FiredBands {
    std::mutex mutex;
    std::set<std::size_t> bands;
    bool gone = false;  // a band's range went with its document
};

namespace {

// Formula cells read in a few milliseconds.
constexpr sal_Int32 kFormulasPerBand = 4096;

class BandListener : public cppu::WeakImplHelper1<css::util::XModifyListener> {
  public:
    BandListener(std::shared_ptr<FiredBands> fired, std::size_t band)
        : fired_(std::move(fired)), band_(band) {}
    void SAL_CALL modified(const css::lang::EventObject&) override {
        std::lock_guard lock(fired_->mutex);
        fired_->bands.insert(band_);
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
    fired_ = std::make_shared<FiredBands>();
    for (std::size_t index = 0; index < sheets.size() && index < formulas.size(); ++index) {
        const Reference<css::table::XColumnRowRange> lines(sheets[index], UNO_QUERY_THROW);
        const sal_Int32 last_row = lines->getRows()->getCount() - 1;
        const sal_Int32 last_column = lines->getColumns()->getCount() - 1;
        ends_.emplace_back(last_row, last_column);
        const auto starts = band_starts(formulas[index]);
        for (std::size_t i = 0; i < starts.size(); ++i) {
            const sal_Int32 end = i + 1 < starts.size() ? starts[i + 1] - 1 : last_row;
            Band band;
            band.sheet = static_cast<sal_Int32>(index);
            band.range = sheets[index]->getCellRangeByPosition(0, starts[i], last_column, end);
            Reference<css::util::XModifyBroadcaster>(band.range, UNO_QUERY_THROW)
                ->addModifyListener(new BandListener(fired_, bands_.size()));
            bands_.push_back(band);
        }
    }
}

bool ChangedBands::still_covered() const {
    // Each sheet's bands, in order of their rows, from its first row to its last, whole rows.
    std::vector<std::vector<css::table::CellRangeAddress>> by_sheet(ends_.size());
    for (const Band& band : bands_) {
        by_sheet[band.sheet].push_back(
            Reference<css::sheet::XCellRangeAddressable>(band.range, UNO_QUERY_THROW)
                ->getRangeAddress());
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
    try {
        changes.covered = !gone && still_covered();
    } catch (const css::uno::RuntimeException&) {
        changes.covered = false;  // a sheet gone
    }
    if (changes.covered) {
        for (const std::size_t band : fired) {
            changes.ranges.push_back(bands_[band].range);
        }
    }
    return changes;
}

}  // namespace quorvane::sheetserver
