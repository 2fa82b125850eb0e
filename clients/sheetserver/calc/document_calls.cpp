/*
 * Works out, without making Calc calculate, which add-in calls a spreadsheet document's formulas
 * would make and with what arguments. DocumentReader parses every formula cell of every sheet into
 * a call. Each reference argument widens that sheet's SheetCells box, and the box is read
 * afterwards for its texts and numbers only. A call whose arguments are all known this way becomes
 * a Question for its method. read_calls must come before read_cells, since read() reads only the
 * box that need() built. document_questions drops repeated questions and stops at a byte budget.
 */
#include "clients/sheetserver/calc/document_calls.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangeFormula.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "clients/sheetserver/calc/addin_values.h"
#include "clients/sheetserver/calc/formula_call.h"
#include "clients/sheetserver/method_table.h"
#include "clients/sheetserver/sheet_protocol.h"

namespace quorvane::sheetserver {

namespace {

using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using Sheet = Reference<css::sheet::XSpreadsheet>;
using sheetserver::ParameterSpec;
using sheetserver::Value;

// A cell's content as Calc passes it to a function: a text or a number. None for anything
// that would need calculating or that Calc passes otherwise (formulas, empty cells).
struct Known {
    std::optional<rtl::OUString> text;
    // Used only when text is empty; a Known with no text is a number.
    double number = 0;
};

// The cells that a sheet's calls name, as Calc passes them, read range by range: only
// texts and numbers, so that reading calculates nothing.
class SheetCells {
  public:
    // Grows one bounding box around all needed cells, so the sheet is read as a single range.
    // Cells between the needed ones are read too; for example, needing B2 and D9 reads B2:D9.
    void need(const CellReference& cell) {
        first_column_ = std::min(first_column_, cell.column);
        last_column_ = std::max(last_column_, cell.column);
        first_row_ = std::min(first_row_, cell.row);
        last_row_ = std::max(last_row_, cell.row);
    }
    void read(const Sheet& sheet) {
        // No cell was needed: the sentinels of first_column_ and last_column_ are still crossed.
        if (first_column_ > last_column_) {
            return;
        }
        const auto within = Reference<css::sheet::XCellRangesQuery>(
            sheet->getCellRangeByPosition(first_column_, first_row_, last_column_, last_row_),
            UNO_QUERY_THROW);
        // Formula cells are left out, so reading never triggers their calculation and find()
        // reports them as unknown.
        const auto ranges = within->queryContentCells(css::sheet::CellFlags::VALUE |
                                                      css::sheet::CellFlags::DATETIME |
                                                      css::sheet::CellFlags::STRING);
        // queryContentCells may give several ranges, each read with its own getDataArray.
        for (const auto& address : ranges->getRangeAddresses()) {
            const Reference<css::sheet::XCellRangeData> range(
                sheet->getCellRangeByPosition(address.StartColumn, address.StartRow,
                                              address.EndColumn, address.EndRow),
                UNO_QUERY_THROW);
            const auto rows = range->getDataArray();
            for (sal_Int32 r = 0; r < rows.getLength(); ++r) {
                for (sal_Int32 c = 0; c < rows[r].getLength(); ++c) {
                    Known known;
                    rtl::OUString text;
                    if (rows[r][c] >>= text) {
                        known.text = text;
                    } else if (!(rows[r][c] >>= known.number)) {
                        continue;
                    }
                    // Keyed by absolute column and row, the same pair that find() looks up from a
                    // CellReference.
                    cells_.emplace(std::pair(address.StartColumn + c, address.StartRow + r), known);
                }
            }
        }
    }
    const Known* find(const CellReference& cell) const {
        const auto found = cells_.find(std::pair(cell.column, cell.row));
        return found != cells_.end() ? &found->second : nullptr;
    }

  private:
    // Start inverted (max, -1) so the first need() sets both ends; read() relies on this to detect
    // that nothing was needed.
    sal_Int32 first_column_ = std::numeric_limits<sal_Int32>::max(), last_column_ = -1;
    sal_Int32 first_row_ = std::numeric_limits<sal_Int32>::max(), last_row_ = -1;
    std::map<std::pair<sal_Int32, sal_Int32>, Known> cells_;
};

// The calls of a document's cells, their referenced cells read once the calls are known.
class DocumentReader {
  public:
    // Both members are views of the same sheets container: one looked up by name, one by index.
    explicit DocumentReader(const Reference<css::sheet::XSpreadsheetDocument>& document)
        : names_(document->getSheets(), UNO_QUERY_THROW),
          sheets_(document->getSheets(), UNO_QUERY_THROW) {}

    void read_calls() {
        for (sal_Int32 index = 0; index < sheets_->getCount(); ++index) {
            const Sheet sheet(sheets_->getByIndex(index), UNO_QUERY_THROW);
            const auto ranges = Reference<css::sheet::XCellRangesQuery>(sheet, UNO_QUERY_THROW)
                                    ->queryContentCells(css::sheet::CellFlags::FORMULA);
            for (const auto& address : ranges->getRangeAddresses()) {
                const Reference<css::sheet::XCellRangeFormula> range(
                    sheet->getCellRangeByPosition(address.StartColumn, address.StartRow,
                                                  address.EndColumn, address.EndRow),
                    UNO_QUERY_THROW);
                // Every cell of a formula-cell range is a formula, so each string here is passed
                // to add.
                for (const auto& row : range->getFormulaArray()) {
                    for (const rtl::OUString& formula : row) {
                        add(index, formula);
                    }
                }
            }
        }
    }
    void read_cells() {
        for (auto& [index, cells] : cells_) {
            cells.read(Sheet(sheets_->getByIndex(index), UNO_QUERY_THROW));
        }
    }

    // sheets runs parallel to call.arguments, with -1 for arguments that are not references.
    struct Call {
        FormulaCall call;
        std::vector<sal_Int32> sheets;  // of each reference argument, by index
    };
    const std::vector<Call>& calls() const { return calls_; }

    // The call's question, when every argument is known.
    std::optional<Question> question(const Call& call) const {
        const sheetserver::MethodSpec* method = sheetserver::find_method(call.call.function);
        // Methods answered by the server, unknown functions and calls with too many arguments get
        // no question.
        if (method == nullptr || method->core_call == sheetserver::CoreCall::Server ||
            call.call.arguments.size() > method->parameter_count()) {
            return std::nullopt;
        }
        Question question{method->dispid, {}};
        for (std::size_t i = 0; i < method->parameter_count(); ++i) {
            const ParameterSpec& parameter = method->parameters[i];
            // A trailing argument left out takes the parameter's default, built from an empty Any.
            if (i >= call.call.arguments.size()) {
                if (parameter.default_value == nullptr) {
                    return std::nullopt;  // Calc refuses the call itself
                }
                question.arguments.push_back(argument_value(css::uno::Any(), parameter));
                continue;
            }
            // An argument that cannot be known, or that the parameter would not take, drops the
            // whole call.
            const auto known = argument(call.call.arguments[i], call.sheets[i]);
            const auto value = known ? passed(*known, parameter) : std::nullopt;
            if (!value) {
                return std::nullopt;
            }
            question.arguments.push_back(*value);
        }
        return question;
    }

  private:
    void add(sal_Int32 sheet, const rtl::OUString& formula) {
        std::string text;
        try {
            // A formula that cannot be turned into UTF-8 is skipped rather than failing the
            // document.
            text = utf8(formula);
        } catch (const CallFailed&) {
            return;
        }
        auto call = formula_call(text);
        if (!call) {
            return;
        }
        std::vector<sal_Int32> sheets;
        for (const FormulaArgument& argument : call->arguments) {
            sheets.push_back(-1);
            if (argument.kind == FormulaArgument::Kind::Reference) {
                sheets.back() = sheet_index(sheet, argument.reference.sheet);
                // A reference to a sheet not found drops the call. Cells already marked needed for
                // earlier arguments stay in the box and are read anyway.
                if (sheets.back() < 0) {
                    return;
                }
                cells_[sheets.back()].need(argument.reference);
            }
        }
        calls_.push_back({std::move(*call), std::move(sheets)});
    }

    sal_Int32 sheet_index(sal_Int32 own, const std::string& name) {
        // A reference with no sheet name is on the formula's own sheet.
        if (name.empty()) {
            return own;
        }
        const auto found = indexes_.find(name);
        if (found != indexes_.end()) {
            return found->second;
        }
        sal_Int32 index = -1;
        const rtl::OUString uno_name = from_utf8(name);
        // The scan runs only when the container knows the name, and stops at the first sheet whose
        // name matches.
        for (sal_Int32 i = 0; i < sheets_->getCount() && index < 0 && names_->hasByName(uno_name);
             ++i) {
            const Reference<css::container::XNamed> sheet(sheets_->getByIndex(i), UNO_QUERY);
            index = sheet.is() && sheet->getName() == uno_name ? i : -1;
        }
        // Misses are cached as -1 too, so an unknown name is looked up only once per document.
        return indexes_.emplace(name, index).first->second;
    }

    std::optional<Known> argument(const FormulaArgument& argument, sal_Int32 sheet) const {
        switch (argument.kind) {
            case FormulaArgument::Kind::Text:
                return Known{from_utf8(argument.text), 0};
            case FormulaArgument::Kind::Number:
                return Known{std::nullopt, argument.number};
            case FormulaArgument::Kind::Reference:
                break;
        }
        // A referenced cell absent from the map was empty, a formula, or of another kind, so no
        // value can be passed.
        const auto cells = cells_.find(sheet);
        const Known* known =
            cells != cells_.end() ? cells->second.find(argument.reference) : nullptr;
        return known != nullptr ? std::optional(*known) : std::nullopt;
    }

    // The value as the interface's parameter takes it: a text parameter takes a text (Calc
    // would write a number by its format), a number parameter a number, an optional one
    // either.
    static std::optional<Value> passed(const Known& known, const ParameterSpec& parameter) {
        // A parameter with a default accepts either a text or a number, as Calc would hand it
        // over.
        const bool optional = parameter.default_value != nullptr;
        const bool text_parameter = parameter.kind == sheetserver::ValueKind::Text;
        try {
            if (known.text) {
                return optional || text_parameter
                           ? std::optional(argument_value(*known.text, parameter))
                           : std::nullopt;
            }
            return optional || !text_parameter
                       ? std::optional(argument_value(known.number, parameter))
                       : std::nullopt;
        } catch (const CallFailed&) {
            return std::nullopt;  // a text that Calc's call refuses the same way
        }
    }

    Reference<css::container::XNameAccess> names_;
    Reference<css::container::XIndexAccess> sheets_;
    std::vector<Call> calls_;
    // Sheet name to index, including -1 for names not found.
    std::map<std::string, sal_Int32> indexes_;
    std::map<sal_Int32, SheetCells> cells_;
};

std::size_t bytes_of(const Question& question) {
    // A rough size: 16 bytes for the question plus 16 per argument and each text's length. For
    // example, arguments "abc" and 2.5 give 16 + 19 + 16 = 51.
    std::size_t bytes = 16;
    for (const Value& value : question.arguments) {
        const auto* text = std::get_if<std::string>(&value);
        bytes += 16 + (text != nullptr ? text->size() : 0);
    }
    return bytes;
}

}  // namespace

std::vector<Question> document_questions(const Reference<css::beans::XPropertySet>& document,
                                         std::size_t byte_budget) {
    std::vector<Question> questions;
    // Any document that is not a spreadsheet gives no questions.
    const Reference<css::sheet::XSpreadsheetDocument> spreadsheet(document, UNO_QUERY);
    if (!spreadsheet.is()) {
        return questions;
    }
    DocumentReader reader(spreadsheet);
    reader.read_calls();
    reader.read_cells();
    std::set<std::string> asked;
    std::size_t bytes = 0;
    for (const auto& call : reader.calls()) {
        auto question = reader.question(call);
        if (!question) {
            continue;
        }
        const std::string key = sheetserver::encode_request(
            {sheetserver::RequestKind::Invoke, 0, question->dispid, question->arguments});
        // Two cells making the same call with the same arguments are asked once; the key is the
        // encoded invoke request with id 0.
        if (!asked.insert(key).second) {
            continue;
        }
        bytes += bytes_of(*question);
        // The question that would pass the budget is not added, and no later ones are tried.
        if (bytes > byte_budget) {
            break;
        }
        questions.push_back(std::move(*question));
    }
    return questions;
}

}  // namespace quorvane::sheetserver
