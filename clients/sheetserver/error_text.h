#pragma once
// The one-line forms of an error text for callers that show a single line.

#include <string>

namespace quorvane::sheetserver {

// A number cell's error: CR removed, LF turned into a blank, a leading "class " dropped.
std::string clean_error_text(std::string text);

// What a user is shown of a failure on one line (the methods beyond the cell functions, the
// preview file, why a cell failed): the cleaned text without any error class, also of a text
// that was cleaned already.
std::string shown_error_text(const std::string& text);

}  // namespace quorvane::sheetserver
