#pragma once
// A document's worksheet calls as questions for the functions server, read through UNO so
// that they can be asked ahead of Calc, in one stream. Only calls whose arguments are known
// without calculating anything are read (formula_call.h), and only as Calc would pass them:
// a question read wrongly is merely one that no cell asks.

#include <com/sun/star/beans/XPropertySet.hpp>

#include <cstddef>
#include <vector>

#include "clients/sheetserver/calc/shared_server.h"

namespace quorvane::sheetserver {

// The distinct questions of the document's cells, in the order of its sheets, rows and
// columns, until their arguments hold byte_budget bytes.
std::vector<Question> document_questions(
    const css::uno::Reference<css::beans::XPropertySet>& document, std::size_t byte_budget);

}  // namespace quorvane::sheetserver
