#include "clients/editor/editor_text.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "clients/editor/utf16_offsets.h"
#include "clients/shared/client_error.h"

namespace quorvane::editor {

bool IsDebugConsoleSwitch(std::string_view argument) {
    constexpr std::string_view kSwitch = "/show_debug_console";
    return std::equal(
        argument.begin(), argument.end(), kSwitch.begin(), kSwitch.end(),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

std::string FileNameArgument(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments.front().empty() || IsDebugConsoleSwitch(arguments.front())) {
        return {};
    }
    std::error_code ignored;
    return std::filesystem::is_directory(arguments.front(), ignored) ? std::string()
                                                                     : arguments.front();
}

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

TextPos CaretTarget(std::string_view utf8_text, std::size_t selection_start_utf16) {
    return static_cast<TextPos>(Utf8OffsetOfUtf16(utf8_text, selection_start_utf16)) + 1;
}

TextEdit ModifyEdit(std::string_view text, const TCaretInfo& item, std::string_view name) {
    // StartPos is 1-based: the character before the item is at the zero-based StartPos - 2.
    const auto before = static_cast<std::size_t>(item.StartPos - 2);
    const bool after_d = item.StartPos > 1 && before < text.size() && text[before] == 'd';
    TCaretInfo replaced = item;
    if (after_d) {
        replaced.StartPos -= 1;
    }
    return {CaretItemRange(text, replaced), ModificationReplacement(name, after_d)};
}

TextEdit RevertEdit(std::string_view text, const TCaretInfo& item,
                    const std::function<std::string(const std::string& name)>& residue_of) {
    const TextRange range = CaretItemRange(text, item);
    std::string replacement = TerminalReplacement(item.TerminalKind);
    if (replacement.empty()) {
        const std::string name = BracketedName(text.substr(range.offset, range.length));
        replacement = residue_of(name);
        if (replacement.empty()) {
            throw client::ClientError("Cannot revert \"" + name +
                                      "\" modification to its unmodified state.");
        }
    }
    return {range, replacement};
}

std::string RevertQuestion(std::string_view item, std::string_view replacement) {
    return "Change \"" + std::string(item) + "\" to \"" + std::string(replacement) + "\" ?";
}

}  // namespace quorvane::editor
