/*
 * Reads a spreadsheet document's picture formulas together with its named expressions. The
 * constructor reads every named expression and keeps apart those whose expanded content reaches
 * the picture function. of() uses that smaller map to decide whether a formula reaches the picture
 * function through a name. text() turns an argument into its text for one cell. It returns literal
 * text as it is, reads the string of a referenced cell, or evaluates an expression. For
 * evaluation, NameContext callbacks read this document's cells through cell_value and call office
 * functions through function_value.
 */
#include "clients/sheetserver/calc/picture_arguments.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/sheet/FormulaResult.hpp>
#include <com/sun/star/sheet/XNamedRange.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/text/XTextRange.hpp>

#include <cctype>

#include "clients/sheetserver/calc/addin_values.h"
#include "clients/sheetserver/calc/name_expression.h"

namespace quorvane::sheetserver {

namespace {

using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

// Changes case byte by byte, so the name map keys are in capitals, as with_names_expanded looks
// them up.
std::string upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// A document without the NamedRanges property gives an empty map, and so does one that is not a
// property set. Keys are in capitals and contents are UTF-8.
std::map<std::string, std::string> named_expressions(
    const Reference<css::sheet::XSpreadsheetDocument>& document) {
    std::map<std::string, std::string> names;
    const Reference<css::beans::XPropertySet> properties(document, UNO_QUERY);
    if (!properties.is()) {
        return names;
    }
    const Reference<css::container::XNameAccess> ranges(properties->getPropertyValue("NamedRanges"),
                                                        UNO_QUERY);
    if (!ranges.is()) {
        return names;
    }
    for (const auto& name : ranges->getElementNames()) {
        const Reference<css::sheet::XNamedRange> range(ranges->getByName(name), UNO_QUERY);
        if (range.is()) {
            // When two names fold to the same capitals, emplace keeps the first one.
            names.emplace(upper(utf8(name)), utf8(range->getContent()));
        }
    }
    return names;
}

// A cell's value as a formula that names it takes it; none for an error.
std::optional<NameValue> cell_value(const Reference<css::table::XCell>& cell) {
    // Plain cells are read by their content type; an empty cell reads as empty text.
    switch (cell->getType()) {
        case css::table::CellContentType_EMPTY:
            return NameValue(std::string());
        case css::table::CellContentType_VALUE:
            return NameValue(cell->getValue());
        case css::table::CellContentType_TEXT:
            return NameValue(
                utf8(Reference<css::text::XTextRange>(cell, UNO_QUERY_THROW)->getString()));
        default:
            break;
    }
    // Only formula cells get here; one whose result is an error gives none.
    if (cell->getError() != 0) {
        return std::nullopt;
    }
    // If FormulaResultType2 cannot be read into the integer, result stays 0, which is not VALUE,
    // so the shown string is used.
    sal_Int32 result = 0;
    Reference<css::beans::XPropertySet>(cell, UNO_QUERY_THROW)
        ->getPropertyValue("FormulaResultType2") >>= result;
    if (result == css::sheet::FormulaResult::VALUE) {
        return NameValue(cell->getValue());
    }
    return NameValue(utf8(Reference<css::text::XTextRange>(cell, UNO_QUERY_THROW)->getString()));
}

std::optional<NameValue> function_value(const Reference<css::sheet::XFunctionAccess>& functions,
                                        const std::string& name,
                                        const std::vector<NameValue>& arguments) {
    if (!functions.is()) {
        return std::nullopt;
    }
    // Texts are passed as OUString and numbers as double, in the order of the arguments.
    css::uno::Sequence<css::uno::Any> values(static_cast<sal_Int32>(arguments.size()));
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto* text = std::get_if<std::string>(&arguments[i]);
        values.getArray()[i] = text != nullptr ? css::uno::Any(from_utf8(*text))
                                               : css::uno::Any(std::get<double>(arguments[i]));
    }
    try {
        const css::uno::Any result = functions->callFunction(from_utf8(name), values);
        double number = 0;
        rtl::OUString text;
        // Only a number or a text result is taken; any other kind of Any falls through to none.
        if (result >>= number) {
            return NameValue(number);
        }
        if (result >>= text) {
            return NameValue(utf8(text));
        }
    } catch (const css::uno::Exception&) {
        // An error, or no such function.
    }
    return std::nullopt;
}

}  // namespace

PictureArguments::PictureArguments(const Reference<css::sheet::XSpreadsheetDocument>& document,
                                   Functions functions)
    : document_(document), functions_(std::move(functions)), names_(named_expressions(document)) {
    // A name is kept only if its content, with every name inside it expanded, reaches the picture
    // function, as PICN does in the test.
    for (const auto& [name, content] : names_) {
        if (picture_argument(with_names_expanded(content, names_))) {
            picture_names_.emplace(name, content);
        }
    }
}

std::optional<PictureArgument> PictureArguments::of(const std::string& formula) const {
    auto argument = picture_argument(formula);
    // The argument as written is returned when it is found directly. It is also returned when no
    // name reaches the picture function, or when expanding only those names still finds no
    // argument.
    if (argument || picture_names_.empty() ||
        !picture_argument(with_names_expanded(formula, picture_names_))) {
        return argument;
    }
    // Through a name: the argument may use other names too.
    return picture_argument(with_names_expanded(formula, names_));
}

std::string PictureArguments::text(const Reference<css::sheet::XSpreadsheet>& sheet,
                                   const css::table::CellAddress& cell,
                                   const PictureArgument& argument) const {
    try {
        // A Reference argument takes the string of the top-left cell of that range on the given
        // sheet.
        switch (argument.kind) {
            case PictureArgument::Kind::Text:
                return argument.value;
            case PictureArgument::Kind::Reference:
                return utf8(Reference<css::text::XTextRange>(
                                Reference<css::table::XCellRange>(sheet, UNO_QUERY_THROW)
                                    ->getCellRangeByName(from_utf8(argument.value))
                                    ->getCellByPosition(0, 0),
                                UNO_QUERY_THROW)
                                ->getString());
            case PictureArgument::Kind::Expression:
                break;
        }
        NameContext context;
        context.column = cell.Column;
        context.row = cell.Row;
        // The callbacks capture by reference. They are used only during the evaluate_name call
        // below.
        context.cell = [&](const CellReference& reference) -> std::optional<NameValue> {
            Reference<css::sheet::XSpreadsheet> on = sheet;
            // A reference that names a sheet is looked up in document_. An unknown sheet throws,
            // and text() then returns empty.
            if (!reference.sheet.empty()) {
                on.set(
                    Reference<css::container::XNameAccess>(document_->getSheets(), UNO_QUERY_THROW)
                        ->getByName(from_utf8(reference.sheet)),
                    UNO_QUERY_THROW);
            }
            return cell_value(on->getCellByPosition(reference.column, reference.row));
        };
        context.function = [&](const std::string& name, const std::vector<NameValue>& values) {
            return function_value(functions_(), name, values);
        };
        // An expression that cannot be worked out gives empty text, and the index does not take
        // empty text as a picture name.
        return evaluate_name(argument.value, context).value_or("");
    } catch (const css::uno::Exception&) {
        return "";  // not a cell of this document: no picture name
    }
}

}  // namespace quorvane::sheetserver
