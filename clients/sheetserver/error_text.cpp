#include "clients/sheetserver/error_text.h"

#include <algorithm>

#include "clients/shared/client_error.h"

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

std::string shown_error_text(const std::string& text) {
    // A number cell's error has lost its leading "class " (clean_error_text), not its class.
    std::string shown = client::WithoutErrorClass("class " + text);
    if (shown.starts_with("class ")) {
        shown = client::WithoutErrorClass(text);
    }
    return clean_error_text(shown);
}

}  // namespace quorvane::sheetserver
