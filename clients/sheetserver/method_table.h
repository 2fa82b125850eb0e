#pragma once
// The methods of the automation object VantrelFunctions, one row each: the contract that the
// server and the spreadsheet add-in are both made from. The table is plain data, so that a
// build step can write it out (VantrelComServer --method-table) and generate the add-in's
// interface description, its function list and its forwarding component from it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "clients/sheetserver/sheet_value.h"

namespace quorvane::sheetserver {

// Identity of the automation library, interface and class.
inline constexpr std::string_view kLibraryName = "VantrelComServer";
inline constexpr std::string_view kLibraryId = "{36568382-0753-4CF9-8728-C11781D697C1}";
inline constexpr std::string_view kInterfaceName = "IVantrelFunctions";
inline constexpr std::string_view kInterfaceId = "{CA192357-955B-4005-AA6C-0E36FD23753D}";
inline constexpr std::string_view kClassName = "VantrelFunctions";
inline constexpr std::string_view kClassId = "{2B476388-D0EF-4E46-9980-E73BA62CF9AC}";
inline constexpr std::string_view kProgId = "Vantrel.SheetFunctions";

// The core-library wrapper that a method calls. The method's arguments, each turned into text
// (integers as decimal text), are the wrapper's text arguments in order; an omitted trailing
// options text is empty.
enum class CoreCall : std::uint8_t {
    VersionString,        // ()
    UnaryProteinFunc,     // (protein, code, options)
    ProteinMw,            // (protein, code)
    BinaryProteinFunc,    // (protein, reference, code, parameter); an integer result is read
                          // from the text
    FingerprintDistance,  // (fingerprint1, fingerprint2, metric 0)
    UnaryFormulaFunc,     // (formula, code)
    BinaryFormulaFunc2,   // (formula, operand, code, options)
    FormulaElementCount,  // (formula, element)
    Server,               // the server's own work (files, settings, SD files), by name
};

// How a failure's text reaches the caller: unchanged (text cells), on one line without a
// leading "class " (number cells, clean_error_text), or on one line without any error class
// (the server's own methods, shown_error_text).
enum class ErrorForm : std::uint8_t { Raw, Cleaned, Shown };

struct ParameterSpec {
    const char* name = nullptr;  // null ends the list
    ValueKind kind = ValueKind::None;
    const char* default_value = nullptr;  // the value an omitted argument takes; null: required
    const char* help = nullptr;           // what a user is told the argument is; null: nothing
};

inline constexpr std::size_t kMaxParameters = 7;
inline constexpr std::size_t kMaxOutputs = 2;

struct MethodSpec {
    std::int32_t dispid;
    const char* name;
    std::array<ParameterSpec, kMaxParameters> parameters;
    ValueKind result;
    CoreCall core_call;
    int function_code;  // 0 where the wrapper takes none
    ErrorForm error_form;
    std::size_t max_result_utf16;  // longest text result in UTF-16 units; 0: no limit
    const char* help;
    // Output parameters, in order (an automation method's "out" arguments); a method with any
    // returns the first as its result and all of them from VantrelFunctions::outputs().
    std::array<ParameterSpec, kMaxOutputs> outputs = {};
    // The cell's text when the result is longer than max_result_utf16; null: that is an error.
    const char* oversize_result = nullptr;

    std::size_t parameter_count() const;
    std::size_t output_count() const;
};

// Every method, in interface order.
std::span<const MethodSpec> method_table();
// Worksheet functions that are methods of the cell renderer object, not of this table's
// object (VANTREL_IMAGE); listed so that the add-in offers them with the same kind of help.
std::span<const MethodSpec> renderer_worksheet_methods();
// The methods that spreadsheet formulas call: the table's first rows, up to the server's own.
std::span<const MethodSpec> cell_functions();

// The method with that DISPID, or with that name (case-insensitive, as automation names
// are); null when there is none.
const MethodSpec* find_method(std::int32_t dispid);
const MethodSpec* find_method(std::string_view name);

std::string_view kind_name(ValueKind kind);
std::string_view core_call_name(CoreCall call);
std::string_view error_form_name(ErrorForm form);

}  // namespace quorvane::sheetserver
