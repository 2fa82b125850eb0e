#pragma once
// The one-line form of an error text for callers that show a single line (number cells and
// the service methods): CR removed, LF turned into a blank, a leading "class " dropped.

#include <string>

namespace quorvane::sheetserver {

std::string clean_error_text(std::string text);

}  // namespace quorvane::sheetserver
