#pragma once
// The method table as JSON, for the build step that generates the spreadsheet add-in.

#include <string>

namespace quorvane::sheetserver {

std::string method_table_json();

}  // namespace quorvane::sheetserver
