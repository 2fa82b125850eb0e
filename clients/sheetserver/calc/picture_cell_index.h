#pragma once
// Which cells of each watched document hold a picture formula, known without reading every
// formula after every change: reading the text of a million formulas holds Calc for seconds,
// at each edit of any workbook, also one without a picture.
//
// A document is looked through once in full when it is watched (made, loaded), and again only
// where no change can tell what changed: a sheet inserted, copied, moved or renamed, rows that
// no watched band covers any more (changed_bands.h), or a picture call whose name no known cell
// has. Any other change, whoever made it (typed, a script, a fill, an undo, a sort), is looked
// at in the bands of rows the office says changed, and in the cells it reported. The cells found
// are held as the office's cell objects, which follow their cells when rows or columns are
// inserted or deleted; a look reads again the formula of each that is in a changed band, that
// moved (its picture name may be made from its place) or that may stand for a deleted cell, so
// that a cell no longer holding a picture formula drops out, and keeps what it knew of the others.

#include <com/sun/star/sheet/XFunctionAccess.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/CellAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/uno/Sequence.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "clients/sheetserver/calc/changed_bands.h"
#include "clients/sheetserver/calc/picture_cells.h"

namespace quorvane::sheetserver {

// A cell whose formula shows a picture, with the text of the picture argument as worked out
// for the cell (picture_arguments.h).
struct PictureCell {
    css::uno::Reference<css::table::XCell> cell;
    std::string argument;
    css::table::CellAddress address;  // where the cell was when it was looked at
};

// What a look found.
struct PictureLook {
    // The picture cells of the document, by sheet in the order of its sheets.
    std::vector<std::vector<PictureCell>> cells;
    // Whether a picture cell came, went, moved or has another argument since the last look.
    bool changed = true;
    // Whether the office told of no changed cell since the last look: what changed was no
    // cell's content (a row's height, a column's width, a shape), or nothing.
    bool quiet = false;
};

class PictureCellIndex {
  public:
    explicit PictureCellIndex(const css::uno::Reference<css::uno::XComponentContext>& context)
        : context_(context) {}

    // Starts keeping the document's picture cells; its first look is a full one.
    void watch(const std::string& key);
    void forget(const std::string& key);
    // The office reported the cells of a change.
    void reported(const std::string& key,
                  const std::vector<css::uno::Reference<css::table::XCellRange>>& ranges);
    // Calc calculated a picture of that name.
    void called(const std::string& key, const std::string& name);
    // The picture cells of the document as they are now; on the main thread.
    PictureLook look(const std::string& key,
                     const css::uno::Reference<css::sheet::XSpreadsheetDocument>& document);

  private:
    struct Document {
        bool look_all = true;
        std::vector<css::uno::Reference<css::table::XCellRange>> ranges;
        std::set<std::string> called;  // names (lower case) no known cell had
        // As of the last look, read and written on the main thread only.
        std::vector<PictureCell> cells;
        std::set<std::string> names;
        std::vector<std::tuple<sal_Int32, sal_Int32, sal_Int32, std::string>> arguments;
        css::uno::Sequence<rtl::OUString> sheets;
        std::shared_ptr<ChangedBands> bands = std::make_shared<ChangedBands>();
    };
    // What the next look is to read, taken from the document's notes.
    struct Pending {
        bool look_all = false;
        std::vector<css::uno::Reference<css::table::XCellRange>> ranges;
        std::set<std::string> called;
        std::vector<PictureCell> cells;
        css::uno::Sequence<rtl::OUString> sheets;
        std::shared_ptr<ChangedBands> bands;
    };
    Pending take(const std::string& key);
    PictureLook look(const std::string& key,
                     const css::uno::Reference<css::sheet::XSpreadsheetDocument>& document,
                     const Pending& pending);
    // Keeps what the look found; whether it differs from what the last one found.
    bool keep(const std::string& key, const std::vector<std::vector<PictureCell>>& found,
              const css::uno::Sequence<rtl::OUString>& sheets);

    // The office's functions, for names made by expressions; main thread only.
    css::uno::Reference<css::sheet::XFunctionAccess> functions();

    css::uno::Reference<css::uno::XComponentContext> context_;
    css::uno::Reference<css::sheet::XFunctionAccess> functions_;
    std::mutex mutex_;  // never held during a call out
    std::map<std::string, Document> documents_;
};

}  // namespace quorvane::sheetserver
