#include "clients/editor/editor_text.h"

namespace quorvane::client {

std::string TextWithLineEnds(std::string_view text) {
    std::string lines(text);
    if (!lines.empty()) {
        lines += '\n';
    }
    return lines;
}

std::string TextOfFile(std::string_view file_text) {
    std::string text;
    text.reserve(file_text.size());
    for (std::size_t i = 0; i < file_text.size(); ++i) {
        if (file_text[i] != '\r') {
            text += file_text[i];
        } else if (i + 1 >= file_text.size() || file_text[i + 1] != '\n') {
            text += '\n';
        }
    }
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

std::string CaretItemLabel(const TCaretInfo& info, std::string_view item) {
    const std::string chain(1, info.ChainLetter);
    if (info.InPropertySection) {
        return "In property section";
    }
    if (item == ".") {
        return chain + " chain starts";
    }
    if (info.TerminalKind == 'N' || info.TerminalKind == 'C') {
        return chain + "," + info.TerminalKind + "-terminal";
    }
    return "Residue " + chain + std::to_string(info.ResidueNumber) + (item == "-" ? "+" : "");
}

bool CanModify(const TCaretInfo& info, std::string_view item) {
    return item != "." && item != "-" && !info.InPropertySection;
}

bool CanRevert(std::string_view item) {
    return !item.empty() && item.front() == '[';
}

std::string ModificationReplacement(std::string_view name, bool after_d_prefix) {
    return (after_d_prefix ? "{d}[" : "[") + std::string(name) + "]";
}

std::string TerminalReplacement(char terminal_kind) {
    switch (terminal_kind) {
        case 'N':
            return "H";
        case 'C':
            return "OH";
        default:
            return {};
    }
}

std::string BracketedName(std::string_view item) {
    if (item.size() < 2) {
        return {};
    }
    return std::string(item.substr(1, item.size() - 2));
}

}  // namespace quorvane::client
