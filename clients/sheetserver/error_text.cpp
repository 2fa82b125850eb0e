#include "clients/sheetserver/error_text.h"

#include <algorithm>

namespace quorvane::sheetserver {

std::string clean_error_text(std::string text) {
    std::erase(text, '\r');
    std::ranges::replace(text, '\n', ' ');
    // Only at the very start: the core library's texts begin "class <name>: ", and a later
    // "class " belongs to the message.
    if (text.starts_with("class ")) {
        text.erase(0, 6);
    }
    return text;
}

}  // namespace quorvane::sheetserver
