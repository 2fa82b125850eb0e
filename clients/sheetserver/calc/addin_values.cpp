/*
 * Converts between Calc's UNO values and the server's Value variant: texts as UTF-8, numbers,
 * Booleans and empties. Worksheet arguments are shaped by their parameter's kind, script arguments
 * by their UNO type, and results by the type the interface declares. Each refusal is a CallFailed
 * with a text for the user.
 */
#include "clients/sheetserver/calc/addin_values.h"

#include <rtl/textcvt.h>

#include <charconv>
#include <cmath>

#include "clients/sheetserver/calc/shared_server.h"

namespace quorvane::sheetserver {

using sheetserver::Value;
using sheetserver::ValueKind;

namespace {

// Below 1e15 a whole number fits a long long exactly and prints as an integer: 12.0 gives "12".
// Others, such as 2.5, NaN or 1e15, take the shortest double form that reads back.
std::string number_text(double number) {
    char buffer[64];
    // A whole number as a cell shows it; any other in the shortest form that reads back.
    const auto result =
        std::abs(number) < 1e15 && std::trunc(number) == number
            ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(number))
            : std::to_chars(buffer, buffer + sizeof buffer, number);
    return std::string(buffer, result.ptr);
}

std::string parameter_label(const sheetserver::ParameterSpec& parameter) {
    return std::string("The argument \"") + parameter.name + "\"";
}

}  // namespace

std::string utf8(const rtl::OUString& text) {
    rtl::OString converted;
    // These flags make the conversion fail instead of substituting a character, so a lone
    // surrogate is refused.
    if (!text.convertToString(
            &converted, RTL_TEXTENCODING_UTF8,
            RTL_UNICODETOTEXT_FLAGS_UNDEFINED_ERROR | RTL_UNICODETOTEXT_FLAGS_INVALID_ERROR)) {
        throw CallFailed("A text holds a character that is not valid Unicode.");
    }
    return std::string(converted.getStr(), static_cast<std::size_t>(converted.getLength()));
}

rtl::OUString from_utf8(const std::string& text) {
    return rtl::OUString(text.data(), static_cast<sal_Int32>(text.size()), RTL_TEXTENCODING_UTF8);
}

// A text argument passes as UTF-8 whatever the parameter's kind.
Value argument_value(const rtl::OUString& argument, const sheetserver::ParameterSpec&) {
    return utf8(argument);
}

Value argument_value(double argument, const sheetserver::ParameterSpec& parameter) {
    // Only a text parameter gets the number's text; any other kind receives the double itself.
    if (parameter.kind == ValueKind::Text) {
        return number_text(argument);
    }
    return argument;
}

Value argument_value(const css::uno::Any& argument, const sheetserver::ParameterSpec& parameter) {
    // VOID, an omitted argument, becomes an empty Value; any type but text or number, such as a
    // range's array, is refused.
    switch (argument.getValueTypeClass()) {
        case css::uno::TypeClass_VOID:
            return {};
        case css::uno::TypeClass_STRING:
            return argument_value(*static_cast<const rtl::OUString*>(argument.getValue()),
                                  parameter);
        case css::uno::TypeClass_DOUBLE:
            return argument_value(*static_cast<const double*>(argument.getValue()), parameter);
        default:
            throw CallFailed(parameter_label(parameter) +
                             " takes one value, a text or a number, not a cell range.");
    }
}

Value script_value(const css::uno::Any& argument) {
    // Hyper, unsigned long and any other type class not listed fall to the refusal.
    switch (argument.getValueTypeClass()) {
        case css::uno::TypeClass_VOID:
            return {};
        case css::uno::TypeClass_STRING:
            return utf8(*static_cast<const rtl::OUString*>(argument.getValue()));
        case css::uno::TypeClass_BOOLEAN:
            return *static_cast<const sal_Bool*>(argument.getValue()) != 0;
        case css::uno::TypeClass_BYTE:
        case css::uno::TypeClass_SHORT:
        case css::uno::TypeClass_UNSIGNED_SHORT:
        case css::uno::TypeClass_LONG: {
            sal_Int32 number = 0;
            // >>= widens byte, short and unsigned short into the 32-bit number.
            argument >>= number;
            return std::int32_t{number};
        }
        case css::uno::TypeClass_FLOAT:
        case css::uno::TypeClass_DOUBLE: {
            double number = 0;
            argument >>= number;
            return number;
        }
        default:
            throw CallFailed("An argument of the type " + utf8(argument.getValueTypeName()) +
                             " cannot be passed to the functions server.");
    }
}

css::uno::Any any_of(const Value& value) {
    switch (sheetserver::kind_of(value)) {
        case ValueKind::None:
            return {};
        case ValueKind::Text:
            return css::uno::Any(from_utf8(std::get<std::string>(value)));
        case ValueKind::Integer:
            return css::uno::Any(sal_Int32{std::get<std::int32_t>(value)});
        case ValueKind::Double:
            return css::uno::Any(std::get<double>(value));
        case ValueKind::Boolean:
            return css::uno::Any(std::get<bool>(value));
    }
    // Reached only for a kind outside the listed enumerators.
    return {};
}

template <>
rtl::OUString result_as<rtl::OUString>(const Value& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return from_utf8(*text);
    }
    throw CallFailed("The functions server gave a number where a text was due.");
}

template <>
double result_as<double>(const Value& value) {
    // A whole-number result is accepted and widened to double.
    if (const auto* number = std::get_if<double>(&value)) {
        return *number;
    }
    if (const auto* integer = std::get_if<std::int32_t>(&value)) {
        return *integer;
    }
    throw CallFailed("The functions server gave no number where one was due.");
}

template <>
sal_Int32 result_as<sal_Int32>(const Value& value) {
    // A double result is refused even when whole, such as 3.0.
    if (const auto* integer = std::get_if<std::int32_t>(&value)) {
        return *integer;
    }
    throw CallFailed("The functions server gave no whole number where one was due.");
}

}  // namespace quorvane::sheetserver
