#pragma once
// A document's picture formulas read as Calc calculates them: a formula that reaches the
// picture function through the document's named expressions is a picture formula too, and a
// picture's name made by an expression is worked out at its cell (name_expression.h), so that
// the cells of a column filled down each have their own picture.

#include <com/sun/star/sheet/XFunctionAccess.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/CellAddress.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "clients/sheetserver/calc/picture_cells.h"

namespace quorvane::sheetserver {

class PictureArguments {
  public:
    // What gives the office's functions, when a name needs one.
    using Functions = std::function<css::uno::Reference<css::sheet::XFunctionAccess>()>;
    // The document's named expressions as they are now; on the main thread.
    PictureArguments(const css::uno::Reference<css::sheet::XSpreadsheetDocument>& document,
                     Functions functions);

    // The picture argument of the formula (in the API's notation), through named expressions.
    std::optional<PictureArgument> of(const std::string& formula) const;
    // The argument's text for the cell at that address on that sheet: its picture's name and
    // options; empty when it is not known.
    std::string text(const css::uno::Reference<css::sheet::XSpreadsheet>& sheet,
                     const css::table::CellAddress& cell, const PictureArgument& argument) const;

  private:
    css::uno::Reference<css::sheet::XSpreadsheetDocument> document_;
    Functions functions_;
    std::map<std::string, std::string> names_;          // every named expression
    std::map<std::string, std::string> picture_names_;  // those that reach the picture function
};

}  // namespace quorvane::sheetserver
