#include "clients/sheetserver/calc/picture_cell_index.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeFormula.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>

#include <algorithm>
#include <cctype>
#include <optional>
#include <tuple>

#include "clients/sheetserver/calc/addin_values.h"
#include "clients/sheetserver/calc/picture_arguments.h"

namespace quorvane::sheetserver {

namespace {

using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;
using Sheet = Reference<css::sheet::XSpreadsheet>;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The ranges of the range's formula cells.
css::uno::Sequence<css::table::CellRangeAddress> formula_ranges(
    const Reference<css::sheet::XCellRangesQuery>& range) {
    return range->queryContentCells(css::sheet::CellFlags::FORMULA)->getRangeAddresses();
}

// A cell that may hold a picture formula, with what is known of it already.
struct Candidate {
    Reference<css::table::XCell> cell;
    std::optional<std::string> formula;
    std::optional<css::table::CellAddress> address;
};
using Candidates = std::vector<Candidate>;

// The cells of those ranges (on that sheet) whose formulas show a picture.
void add_picture_cells(const Sheet& sheet, sal_Int32 index,
                       const css::uno::Sequence<css::table::CellRangeAddress>& ranges,
                       const PictureArguments& arguments, Candidates& found) {
    for (const auto& address : ranges) {
        // The formulas of a range in one call: faster than the office's own search in formulas,
        // which also passes over the rows a filter hides.
        const Reference<css::sheet::XCellRangeFormula> cells(
            sheet->getCellRangeByPosition(address.StartColumn, address.StartRow, address.EndColumn,
                                          address.EndRow),
            UNO_QUERY_THROW);
        const auto formulas = cells->getFormulaArray();
        for (sal_Int32 row = 0; row < formulas.getLength(); ++row) {
            for (sal_Int32 column = 0; column < formulas[row].getLength(); ++column) {
                std::string formula = utf8(formulas[row][column]);
                if (arguments.of(formula)) {
                    const css::table::CellAddress at(static_cast<sal_Int16>(index),
                                                     address.StartColumn + column,
                                                     address.StartRow + row);
                    found.push_back(
                        {sheet->getCellByPosition(at.Column, at.Row), std::move(formula), at});
                }
            }
        }
    }
}

Sheet sheet_at(const Reference<css::container::XIndexAccess>& sheets, sal_Int32 index) {
    return Sheet(sheets->getByIndex(index), UNO_QUERY_THROW);
}

// Where cells changed since the last look.
struct ChangedRows {
    std::vector<css::table::CellRangeAddress> ranges;
    std::map<sal_Int32, sal_Int32> deleted_from;

    bool hold(const css::table::CellAddress& cell) const {
        const auto deleted = deleted_from.find(cell.Sheet);
        if (deleted != deleted_from.end() && cell.Row >= deleted->second) {
            return true;
        }
        return std::any_of(ranges.begin(), ranges.end(), [&](const auto& range) {
            return range.Sheet == cell.Sheet && range.StartRow <= cell.Row &&
                   cell.Row <= range.EndRow && range.StartColumn <= cell.Column &&
                   cell.Column <= range.EndColumn;
        });
    }
};

// Adds the picture cells of the ranges that changed, the bands the office told of and the cells
// it reported; false when what changed cannot be told. Crowded: a range held far more formulas
// than a band is cut to hold.
bool add_changed_cells(const Reference<css::container::XIndexAccess>& sheets, ChangedBands& bands,
                       const std::vector<Reference<css::table::XCellRange>>& reported,
                       const PictureArguments& arguments, Candidates& found, ChangedRows& changed,
                       bool& crowded, bool& told) {
    auto changes = bands.changes();
    if (!changes.covered) {
        return false;
    }
    changed.deleted_from = std::move(changes.deleted_from);
    changes.ranges.insert(changes.ranges.end(), reported.begin(), reported.end());
    told = !changes.ranges.empty();
    for (const auto& range : changes.ranges) {
        try {
            const auto address =
                Reference<css::sheet::XCellRangeAddressable>(range, UNO_QUERY_THROW)
                    ->getRangeAddress();
            changed.ranges.push_back(address);
            const auto formulas =
                formula_ranges(Reference<css::sheet::XCellRangesQuery>(range, UNO_QUERY_THROW));
            crowded = crowded || ChangedBands::crowded(formulas);
            add_picture_cells(sheet_at(sheets, address.Sheet), address.Sheet, formulas, arguments,
                              found);
        } catch (const css::uno::Exception&) {
            return false;  // a range gone with its sheet: nothing tells what else changed
        }
    }
    return true;
}

bool same_address(const css::table::CellAddress& a, const css::table::CellAddress& b) {
    return a.Sheet == b.Sheet && a.Column == b.Column && a.Row == b.Row;
}

// The picture cells known from the last look that nothing since can have changed: where they
// were, in no changed rows. The others are to be read again.
std::vector<PictureCell> unchanged_cells(const std::vector<PictureCell>& known,
                                         const ChangedRows& changed, Candidates& again) {
    std::vector<PictureCell> kept;
    for (const PictureCell& cell : known) {
        try {
            const auto now = Reference<css::sheet::XCellAddressable>(cell.cell, UNO_QUERY_THROW)
                                 ->getCellAddress();
            if (same_address(now, cell.address) && !changed.hold(now)) {
                kept.push_back(cell);
            } else {
                again.push_back({cell.cell, std::nullopt, now});
            }
        } catch (const css::uno::RuntimeException&) {
            // Its sheet deleted.
        }
    }
    return kept;
}

// The cells that hold a picture formula now, each once, by sheet in the order of their rows: the
// cells kept as they were and those of the candidates that hold one. A cell object whose cell
// was deleted may stand for the cell that took its place, found as well.
std::vector<std::vector<PictureCell>> current_cells(
    const Candidates& candidates, const Reference<css::container::XIndexAccess>& sheets,
    const PictureArguments& arguments, std::vector<PictureCell> kept) {
    std::vector<std::vector<PictureCell>> by_sheet(static_cast<std::size_t>(sheets->getCount()));
    std::set<std::tuple<sal_Int32, sal_Int32, sal_Int32>> seen;
    for (PictureCell& cell : kept) {
        if (cell.address.Sheet < sheets->getCount() &&
            seen.emplace(cell.address.Sheet, cell.address.Column, cell.address.Row).second) {
            by_sheet[cell.address.Sheet].push_back(std::move(cell));
        }
    }
    for (const auto& candidate : candidates) {
        try {
            const auto address = candidate.address ? *candidate.address
                                                   : Reference<css::sheet::XCellAddressable>(
                                                         candidate.cell, UNO_QUERY_THROW)
                                                         ->getCellAddress();
            if (address.Sheet < 0 || address.Sheet >= sheets->getCount() ||
                !seen.emplace(address.Sheet, address.Column, address.Row).second) {
                continue;
            }
            const auto argument = arguments.of(
                candidate.formula ? *candidate.formula : utf8(candidate.cell->getFormula()));
            if (!argument) {
                continue;
            }
            std::string text = arguments.text(sheet_at(sheets, address.Sheet), address, *argument);
            // A name not worked out is not taken for another cell's.
            if (argument->kind != PictureArgument::Kind::Expression || !text.empty()) {
                by_sheet[address.Sheet].push_back({candidate.cell, std::move(text), address});
            }
        } catch (const css::uno::RuntimeException&) {
            // Its sheet deleted.
        }
    }
    for (auto& sheet : by_sheet) {
        std::sort(sheet.begin(), sheet.end(), [](const PictureCell& a, const PictureCell& b) {
            return std::tie(a.address.Row, a.address.Column) <
                   std::tie(b.address.Row, b.address.Column);
        });
    }
    return by_sheet;
}

css::uno::Sequence<rtl::OUString> sheet_names(
    const Reference<css::sheet::XSpreadsheetDocument>& document) {
    return Reference<css::container::XNameAccess>(document->getSheets(), UNO_QUERY_THROW)
        ->getElementNames();
}

}  // namespace

void PictureCellIndex::watch(const std::string& key) {
    std::lock_guard lock(mutex_);
    documents_.try_emplace(key);
}

void PictureCellIndex::forget(const std::string& key) {
    // Its cells and bands are let go after the lock: the office's objects take its own lock.
    decltype(documents_)::node_type gone;
    std::lock_guard lock(mutex_);
    gone = documents_.extract(key);
}

void PictureCellIndex::reported(const std::string& key,
                                const std::vector<Reference<css::table::XCellRange>>& ranges) {
    std::lock_guard lock(mutex_);
    const auto found = documents_.find(key);
    if (found != documents_.end()) {
        found->second.ranges.insert(found->second.ranges.end(), ranges.begin(), ranges.end());
    }
}

void PictureCellIndex::called(const std::string& key, const std::string& name) {
    const std::string folded = lower(name);
    std::lock_guard lock(mutex_);
    const auto found = documents_.find(key);
    if (found != documents_.end() && found->second.names.count(folded) == 0) {
        found->second.called.insert(folded);
    }
}

PictureCellIndex::Pending PictureCellIndex::take(const std::string& key) {
    std::lock_guard lock(mutex_);
    Pending pending;
    const auto found = documents_.find(key);
    if (found == documents_.end()) {
        pending.look_all = true;
        return pending;
    }
    Document& document = found->second;
    pending.look_all = document.look_all;
    pending.ranges.swap(document.ranges);
    pending.called.swap(document.called);
    pending.cells = document.cells;
    pending.sheets = document.sheets;
    pending.bands = document.bands;
    document.look_all = false;
    return pending;
}

bool PictureCellIndex::keep(const std::string& key,
                            const std::vector<std::vector<PictureCell>>& found,
                            const css::uno::Sequence<rtl::OUString>& sheets) {
    std::vector<PictureCell> cells;
    std::set<std::string> names;
    decltype(Document::arguments) arguments;
    for (const auto& sheet : found) {
        for (const PictureCell& cell : sheet) {
            cells.push_back(cell);
            names.insert(lower(picture_name(cell.argument)));
            arguments.emplace_back(cell.address.Sheet, cell.address.Column, cell.address.Row,
                                   cell.argument);
        }
    }
    std::lock_guard lock(mutex_);
    const auto document = documents_.find(key);
    if (document == documents_.end()) {
        return true;
    }
    const bool changed = arguments != document->second.arguments;
    document->second.cells.swap(cells);
    document->second.names.swap(names);
    document->second.arguments.swap(arguments);
    document->second.sheets = sheets;
    return changed;
}

PictureLook PictureCellIndex::look(const std::string& key,
                                   const Reference<css::sheet::XSpreadsheetDocument>& document) {
    Pending pending = take(key);
    try {
        return look(key, document, pending);
    } catch (...) {
        // What was taken for this look is not known to be read: the next one looks at all.
        std::lock_guard lock(mutex_);
        const auto found = documents_.find(key);
        if (found != documents_.end()) {
            found->second.look_all = true;
        }
        throw;
    }
}

PictureLook PictureCellIndex::look(const std::string& key,
                                   const Reference<css::sheet::XSpreadsheetDocument>& document,
                                   const Pending& pending) {
    const Reference<css::container::XIndexAccess> sheets(document->getSheets(), UNO_QUERY_THROW);
    const auto names = sheet_names(document);
    const PictureArguments arguments(document, [this] { return functions(); });
    // A sheet inserted, copied, moved or renamed: no band watched its cells.
    bool all = pending.look_all || names != pending.sheets || !pending.bands;
    Candidates candidates;
    std::vector<PictureCell> kept;
    bool crowded = false, told = false;
    if (!all) {
        ChangedRows changed;
        all = !add_changed_cells(sheets, *pending.bands, pending.ranges, arguments, candidates,
                                 changed, crowded, told);
        if (!all) {
            kept = unchanged_cells(pending.cells, changed, candidates);
        }
    }
    auto found =
        current_cells(candidates, sheets, arguments, all ? std::vector<PictureCell>{} : kept);
    // A picture that Calc calculated but that no known cell shows: a cell that changed without
    // a report of it.
    if (!all && !pending.called.empty()) {
        std::set<std::string> shown;
        for (const auto& sheet : found) {
            for (const PictureCell& cell : sheet) {
                shown.insert(lower(picture_name(cell.argument)));
            }
        }
        all = std::any_of(pending.called.begin(), pending.called.end(),
                          [&](const std::string& name) { return shown.count(name) == 0; });
    }
    if (all || crowded) {
        // The bands cut anew by where the formulas are now, also those of a sheet filled since.
        std::vector<Sheet> each;
        std::vector<css::uno::Sequence<css::table::CellRangeAddress>> formulas;
        for (sal_Int32 i = 0; i < sheets->getCount(); ++i) {
            each.push_back(sheet_at(sheets, i));
            formulas.push_back(formula_ranges(
                Reference<css::sheet::XCellRangesQuery>(each.back(), UNO_QUERY_THROW)));
        }
        if (all) {
            candidates.clear();
            for (std::size_t i = 0; i < each.size(); ++i) {
                add_picture_cells(each[i], static_cast<sal_Int32>(i), formulas[i], arguments,
                                  candidates);
            }
            found = current_cells(candidates, sheets, arguments, {});
        }
        if (pending.bands) {
            pending.bands->cover(each, formulas);
        }
    }
    PictureLook look;
    look.quiet = !all && !told;
    look.changed = keep(key, found, names);
    look.cells = std::move(found);
    return look;
}

Reference<css::sheet::XFunctionAccess> PictureCellIndex::functions() {
    if (!functions_.is()) {
        functions_.set(context_->getServiceManager()->createInstanceWithContext(
                           "com.sun.star.sheet.FunctionAccess", context_),
                       css::uno::UNO_QUERY);
    }
    return functions_;
}

}  // namespace quorvane::sheetserver
