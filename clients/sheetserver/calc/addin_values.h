#pragma once
// Values between Calc and the functions server: UNO texts and anys to the server's values and
// back. Texts cross as UTF-8, unchanged; a text that cannot be written as UTF-8 is refused
// rather than altered, because a changed character is another protein.

#include <com/sun/star/uno/Any.hxx>
#include <rtl/ustring.hxx>

#include <string>

#include "clients/sheetserver/method_table.h"
#include "clients/sheetserver/sheet_value.h"

namespace quorvane::sheetserver {

// Throws CallFailed for a text with a lone surrogate.
std::string utf8(const rtl::OUString& text);
rtl::OUString from_utf8(const std::string& text);

// A worksheet argument as the parameter expects it. Calc gives a cell's number as a double:
// for a text parameter it becomes the number's text (12, not 12.0); for an integer parameter
// it goes as it is, so that the server can refuse 2.5 by the argument's name. An omitted
// optional argument is none, which the server replaces by the default.
sheetserver::Value argument_value(const css::uno::Any& argument,
                                  const sheetserver::ParameterSpec& parameter);
sheetserver::Value argument_value(const rtl::OUString& argument,
                                  const sheetserver::ParameterSpec& parameter);
sheetserver::Value argument_value(double argument, const sheetserver::ParameterSpec& parameter);

// An argument from a script (the menu commands): texts, numbers, Booleans or nothing.
sheetserver::Value script_value(const css::uno::Any& argument);
css::uno::Any any_of(const sheetserver::Value& value);

// The result as the interface declares it; throws CallFailed for a result of another kind.
template <class Result>
Result result_as(const sheetserver::Value& value);

}  // namespace quorvane::sheetserver
