#include "clients/sheetserver/calc/picture_cells.h"

#include <algorithm>
#include <cctype>

namespace quorvane::sheetserver {

namespace {

// Where the call's arguments begin, after the function's name and its parenthesis; npos
// when the formula has no such call. The name may carry the add-in's prefix and any case.
std::size_t arguments_start(const std::string& formula) {
    static const std::string name = "VANTREL_IMAGE(";
    const auto found = std::search(
        formula.begin(), formula.end(), name.begin(), name.end(),
        [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
    return found == formula.end() ? std::string::npos
                                  : static_cast<std::size_t>(found - formula.begin()) + name.size();
}

}  // namespace

std::optional<PictureArgument> picture_argument(const std::string& formula) {
    std::size_t at = arguments_start(formula);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    at = formula.find_first_not_of(" \t", at);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    if (formula[at] == '"') {
        // A text: up to the quote that is not doubled.
        std::string text;
        for (++at; at < formula.size(); ++at) {
            if (formula[at] == '"') {
                if (at + 1 >= formula.size() || formula[at + 1] != '"') {
                    return PictureArgument{true, text};
                }
                ++at;
            }
            text += formula[at];
        }
        return std::nullopt;
    }
    const std::size_t end = formula.find_first_of(";,)", at);
    std::string reference = formula.substr(at, end == std::string::npos ? end : end - at);
    reference.erase(reference.find_last_not_of(" \t") + 1);
    reference.erase(std::remove(reference.begin(), reference.end(), '$'), reference.end());
    if (reference.empty()) {
        return std::nullopt;
    }
    return PictureArgument{false, reference};
}

std::string picture_name(const std::string& argument) {
    return argument.substr(0, argument.find('|'));
}

std::string picture_options(const std::string& argument) {
    const std::size_t bar = argument.find('|');
    return bar == std::string::npos ? "" : argument.substr(bar + 1);
}

BoxSize fitted(BoxSize cell, BoxSize picture) {
    const double scale = std::min(static_cast<double>(cell.width) / std::max(picture.width, 1L),
                                  static_cast<double>(cell.height) / std::max(picture.height, 1L));
    return {std::max(static_cast<long>(picture.width * scale), 1L),
            std::max(static_cast<long>(picture.height * scale), 1L)};
}

}  // namespace quorvane::sheetserver
