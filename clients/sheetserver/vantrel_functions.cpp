/*
 * Runs one method of the method table for one object. Invoke first turns the arguments into texts,
 * applying defaults and turning integers into canonical decimal text. It then hands them either to
 * call_server, whose outputs the object keeps, or to call_core, which calls the core library
 * through CoreCalls. Text results are checked for UTF-8 and for the method's cell-length limit.
 * Every exception leaves invoke as a MethodFailure whose text is in the method's error form.
 */
#include "clients/sheetserver/vantrel_functions.h"

#include <cmath>
#include <vector>

#include "clients/shared/sd_file_writer.h"
#include "clients/shared/utf8_text.h"
#include "clients/sheetserver/error_text.h"
#include "clients/sheetserver/value_text.h"

namespace quorvane::sheetserver {

namespace {

// A failure found by the server itself (arguments, results); reported like a core failure.
class CallError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Prefix of every argument error, for example: Argument "x" of NAME.
std::string argument_label(const MethodSpec& method, const ParameterSpec& parameter) {
    return "Argument \"" + std::string(parameter.name) + "\" of " + method.name;
}

// Accepts an int32, a whole double in range, or a decimal text, and returns the canonical decimal
// text: 3.0 gives "3", "7" gives "7", while 3.5, 1e10 or a Boolean give a CallError.
std::string integer_text(const MethodSpec& method, const ParameterSpec& parameter,
                         const Value& value) {
    std::optional<std::int32_t> number;
    if (const auto* integer = std::get_if<std::int32_t>(&value)) {
        number = *integer;
    } else if (const auto* real = std::get_if<double>(&value)) {
        // Spreadsheets hand every number over as a double; a whole one in range will do.
        if (std::trunc(*real) == *real && *real >= INT32_MIN && *real <= INT32_MAX) {
            number = static_cast<std::int32_t>(*real);
        }
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        number = parse_int32(*text);
    }
    if (!number) {
        throw CallError(argument_label(method, parameter) + " must be an integer: \"" +
                        value_text(value) + "\".");
    }
    return value_text(*number);
}

// A default is always stored as text, so an integer parameter's default goes through parse_int32
// like a typed-in text.
std::string argument_text(const MethodSpec& method, const ParameterSpec& parameter,
                          const Value& given) {
    Value value = given;
    if (kind_of(value) == ValueKind::None) {
        if (parameter.default_value == nullptr) {
            throw CallError(argument_label(method, parameter) + " is missing.");
        }
        value = std::string(parameter.default_value);
    }
    if (parameter.kind == ValueKind::Integer) {
        return integer_text(method, parameter, value);
    }
    // A Boolean is allowed only for a Boolean parameter; any other kind is passed on through
    // value_text.
    if (kind_of(value) == ValueKind::Boolean && parameter.kind != ValueKind::Boolean) {
        throw CallError(argument_label(method, parameter) + " must be a text.");
    }
    return value_text(value);
}

// Too many arguments are refused. Too few are padded with none, so the result always holds exactly
// parameter_count texts and each one is either given or defaulted.
std::vector<std::string> argument_texts(const MethodSpec& method,
                                        std::span<const Value> arguments) {
    const std::size_t count = method.parameter_count();
    if (arguments.size() > count) {
        throw CallError(std::string(method.name) + " takes at most " + std::to_string(count) +
                        " arguments, " + std::to_string(arguments.size()) + " were given.");
    }
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < count; ++i) {
        texts.push_back(argument_text(method, method.parameters[i],
                                      i < arguments.size() ? arguments[i] : Value{}));
    }
    return texts;
}

// A text result as a cell may hold it: valid UTF-8 and within the method's length limit. An
// oversized result is an error, so that no later cell takes a message for a molfile.
Value checked_text(const MethodSpec& method, std::string text) {
    if (!client::is_clean_utf8(text)) {
        throw CallError(std::string("The result of ") + method.name + " is not valid UTF-8 text.");
    }
    const std::size_t length = utf16_length(text);
    // A max_result_utf16 of 0 means the method has no length limit.
    if (method.max_result_utf16 != 0 && length > method.max_result_utf16) {
        throw CallError("The result of " + std::string(method.name) +
                        " is too large for a spreadsheet cell (" + std::to_string(length) +
                        " characters, at most " + std::to_string(method.max_result_utf16) + ").");
    }
    return text;
}

// The core library's refusal of a result longer than the limit it was given.
bool is_result_too_large(std::string_view message) {
    // Looks only at the part before the first ": " (the whole message if there is none):
    // "a::ResultTooLargeError: ..." matches, while a message that merely mentions the name later
    // does not.
    return message.substr(0, message.find(": ")).ends_with("::ResultTooLargeError");
}

// Shown is handled after the switch, so a form value outside the enum also gets the shown text.
std::string error_text_of(ErrorForm form, const char* text) {
    switch (form) {
        case ErrorForm::Raw:
            return text;
        case ErrorForm::Cleaned:
            return clean_error_text(text);
        case ErrorForm::Shown:
            break;
    }
    return shown_error_text(text);
}

std::int32_t integer_result(const std::string& text) {
    const std::optional<std::int32_t> number = parse_int32(text);
    if (!number) {
        throw CallError("\"" + text + "\" is not a valid integer value.");
    }
    return *number;
}

}  // namespace

VantrelFunctions::VantrelFunctions(CoreCalls& core) : core_(core) {}
VantrelFunctions::~VantrelFunctions() = default;
VantrelFunctions::VantrelFunctions(VantrelFunctions&&) noexcept = default;

// Outputs are cleared first and replaced only on success, so after a failed call Output finds none
// instead of those of an earlier call.
Value VantrelFunctions::invoke(const MethodSpec& method, std::span<const Value> arguments) {
    try {
        outputs_.clear();
        if (method.core_call == CoreCall::Server) {
            std::vector<Value> outputs =
                call_server(method, arguments, argument_texts(method, arguments));
            Value result = outputs.empty() ? Value{} : outputs.front();
            outputs_ = std::move(outputs);
            return result;
        }
        return call_core(method, argument_texts(method, arguments));
    } catch (const std::exception& error) {
        // A MethodFailure or CallError thrown inside is caught here too and its text is passed
        // through the method's error form.
        throw MethodFailure(error_text_of(method.error_form, error.what()));
    } catch (...) {
        // Nothing may leave a call and end the server with every client's objects.
        throw MethodFailure(std::string("Unexpected failure in ") + method.name + ".");
    }
}

Value VantrelFunctions::call_core(const MethodSpec& method, const std::vector<std::string>& texts) {
    const int code = method.function_code;
    // An options text beyond the method's own parameters is empty.
    const auto text = [&](std::size_t i) { return i < texts.size() ? texts[i] : std::string(); };
    switch (method.core_call) {
        case CoreCall::VersionString:
            return checked_text(method, core_.version_string());
        case CoreCall::UnaryProteinFunc: {
            // What cannot fit the cell is refused before the work; other callers get no limit.
            core_.limit_results(method.max_result_utf16);
            std::string result;
            try {
                result = core_.unary_protein_func(text(0), code, text(1));
            } catch (const std::exception& error) {
                core_.limit_results(0);
                // When the method has a replacement text, a too-large refusal from the core
                // becomes that text as the result instead of a failure.
                if (method.oversize_result != nullptr && is_result_too_large(error.what())) {
                    return std::string(method.oversize_result);
                }
                throw;
            } catch (...) {
                core_.limit_results(0);
                throw;
            }
            core_.limit_results(0);
            // A result that the core let through but that is over the limit also gets the
            // replacement; without one, checked_text refuses it.
            if (method.oversize_result != nullptr &&
                utf16_length(result) > method.max_result_utf16) {
                return std::string(method.oversize_result);
            }
            return checked_text(method, std::move(result));
        }
        case CoreCall::ProteinMw:
            return core_.protein_mw(text(0), code);
        case CoreCall::BinaryProteinFunc: {
            std::string result = core_.binary_protein_func(text(0), text(1), code, text(2));
            // An integer method whose core call answers with text has that text parsed, and a
            // CallError is thrown if it is not a valid int32.
            if (method.result == ValueKind::Integer) {
                return integer_result(result);
            }
            return checked_text(method, std::move(result));
        }
        case CoreCall::FingerprintDistance:
            return core_.fingerprint_distance(text(0), text(1));
        case CoreCall::UnaryFormulaFunc:
            return core_.unary_formula_func(text(0), code);
        case CoreCall::BinaryFormulaFunc2:
            return checked_text(method,
                                core_.binary_formula_func2(text(0), text(1), code, text(2)));
        case CoreCall::FormulaElementCount:
            return core_.formula_element_count(text(0), text(1));
        // Server methods are routed to call_server by invoke, so this case reaches the error
        // below.
        case CoreCall::Server:
            break;
    }
    throw CallError(std::string("No core call for ") + method.name + ".");
}

}  // namespace quorvane::sheetserver
