/*
 * Text handling for the editor: it sorts the command-line argument into a file, a folder or the
 * debug switch, turns a file's bytes into one text joined by "\n" while keeping its form
 * (encoding, byte order mark, each line's end), and writes edited text back in that form. The
 * caret helpers turn a TCaretInfo into the caret label, decide whether Modify and Revert apply,
 * and build their edits as a range and a replacement. FileBytesOf needs the TextFileForm that
 * FileTextOf or NewFileForm made; ModifyEdit and RevertEdit take an item that AnalyseCaretPosition
 * found in the same text.
 */
#include "clients/editor/editor_text.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "clients/editor/utf16_offsets.h"
#include "clients/shared/client_error.h"
#include "clients/shared/utf8_text.h"

namespace quorvane::editor {

bool IsDebugConsoleSwitch(std::string_view argument) {
    constexpr std::string_view kSwitch = "/show_debug_console";
    // The four-iterator std::equal also requires equal lengths, and only the argument is lowered,
    // so "/SHOW_Debug_Console" matches but a prefix or a longer argument does not.
    return std::equal(
        argument.begin(), argument.end(), kSwitch.begin(), kSwitch.end(),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

namespace {

// The first argument when it may name a file or a folder.
std::string path_argument(const std::vector<std::string>& arguments) {
    if (arguments.empty() || IsDebugConsoleSwitch(arguments.front())) {
        return {};
    }
    return arguments.front();
}

bool is_folder(const std::string& path) {
    std::error_code ignored;
    // The error_code form reports a path that cannot be checked as no folder instead of throwing.
    return !path.empty() && std::filesystem::is_directory(path, ignored);
}

}  // namespace

std::string FileNameArgument(const std::vector<std::string>& arguments) {
    const std::string path = path_argument(arguments);
    return is_folder(path) ? std::string() : path;
}

std::string FolderArgument(const std::vector<std::string>& arguments) {
    const std::string path = path_argument(arguments);
    return is_folder(path) ? path : std::string();
}

std::string TextWithLineEnds(std::string_view text) {
    std::string lines(text);
    // Empty text stays empty; "ACD" becomes "ACD\n".
    if (!lines.empty()) {
        lines += '\n';
    }
    return lines;
}

bool IsBlankText(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The lines of the text, split at "\n"; at least one.
std::vector<std::string_view> text_lines(std::string_view text) {
    // "a\nb\n" gives "a", "b" and an empty last line; empty text gives one empty line.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos;
         start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

}  // namespace

FileText FileTextOf(std::string_view bytes, const std::string& file_name) {
    if (bytes.find('\0') != std::string_view::npos) {
        throw client::ClientError("The file \"" + file_name +
                                  "\" is no text file: it holds a NUL byte.");
    }
    FileText file;
    TextFileForm& form = file.form;
    // A file that is not valid UTF-8 as a whole is read as Windows-1252, and a byte order mark
    // counts only in a UTF-8 file.
    form.windows_1252 = !client::is_utf8(bytes);
    form.byte_order_mark = !form.windows_1252 && bytes.starts_with(kByteOrderMark);
    if (form.byte_order_mark) {
        bytes.remove_prefix(kByteOrderMark.size());
    }
    std::size_t start = 0;
    for (;;) {
        // The line ends at the next CR or LF, or at the end of the bytes; after skips two bytes
        // for CR LF, one for a lone CR or LF, none at the end.
        const std::size_t end = std::min(bytes.find_first_of("\r\n", start), bytes.size());
        const std::size_t after = end + (bytes.substr(end, 2) == "\r\n" ? 2 : end < bytes.size());
        const std::string_view line = bytes.substr(start, end - start);
        form.lines.push_back(form.windows_1252 ? client::windows_1252_to_utf8(line)
                                               : std::string(line));
        form.line_ends.emplace_back(bytes.substr(end, after - end));
        start = after;
        // A final line break therefore adds no empty line: "a\r\nb\r\n" gives lines "a" and "b",
        // both ended by "\r\n", and the text "a\nb".
        if (start >= bytes.size()) {
            break;
        }
    }
    for (std::size_t k = 0; k < form.lines.size(); ++k) {
        file.text += (k == 0 ? "" : "\n") + form.lines[k];
    }
    return file;
}

TextFileForm NewFileForm() {
    // One empty line ended by "\n", with no byte order mark.
    return FileTextOf("\n", "").form;
}

bool FileBytesOf(std::string_view text, const TextFileForm& form, std::string& bytes,
                 std::string& missing) {
    const std::vector<std::string_view> lines = text_lines(text);
    const std::size_t old_count = form.lines.size();
    // Unchanged lines are matched from the front and then from the back, and the two matches never
    // overlap within the shorter line count; those lines keep their old ends.
    const std::size_t shared = std::min(lines.size(), old_count);
    std::size_t same_start = 0;
    while (same_start < shared && lines[same_start] == form.lines[same_start]) {
        ++same_start;
    }
    std::size_t same_end = 0;
    while (same_start + same_end < shared &&
           lines[lines.size() - 1 - same_end] == form.lines[old_count - 1 - same_end]) {
        ++same_end;
    }
    // Changed or new lines take the first non-empty line end of the old file, or "\n" when it had
    // none.
    std::string_view new_line_end = "\n";
    for (const std::string& end : form.line_ends) {
        if (!end.empty()) {
            new_line_end = end;
            break;
        }
    }
    std::string utf8 = form.byte_order_mark ? std::string(kByteOrderMark) : std::string();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::string_view end = new_line_end;
        if (k + 1 == lines.size()) {
            // The last line always takes the old file's last end. Old "a\r\nb\r\n" and new text
            // "a\nx\nb" give "a\r\nx\r\nb\r\n".
            end = form.line_ends.back();
        } else if (k < same_start) {
            end = form.line_ends[k];
        } else if (k >= lines.size() - same_end) {
            // Counting from the back, new line k matches old line k + old_count - lines.size().
            end = form.line_ends[k + old_count - lines.size()];
        }
        // Only the last line may end without a line break, and not an empty one after others,
        // which a break ends so that it reads back as a line.
        if (end.empty() && (k + 1 < lines.size() || (k > 0 && lines[k].empty()))) {
            end = new_line_end;
        }
        // A CR that lines of different ends brought before an empty line's LF would make one
        // CR LF of two line ends.
        if (lines[k].empty() && end.starts_with('\n') && utf8.ends_with('\r')) {
            utf8 += '\n';
        }
        utf8.append(lines[k]).append(end);
    }
    // A UTF-8 file takes the bytes as built and always succeeds; for a Windows-1252 file the
    // result is that of converting the whole text back.
    if (!form.windows_1252) {
        bytes = std::move(utf8);
        return true;
    }
    return client::utf8_to_windows_1252(utf8, bytes, missing);
}

std::string CaretItemLabel(const TCaretInfo& info, std::string_view item) {
    const std::string chain(1, info.ChainLetter);
    // The property section is checked first, ahead of the chain and the terminal kind.
    if (info.InPropertySection) {
        return "In property section";
    }
    // This check comes before the terminal one because the separator "." is scanned as part of the
    // next chain's N-terminal group: "H-A-OH.H-K-OH" at 7 gives "B chain starts".
    if (item == ".") {
        return chain + " chain starts";
    }
    if (info.TerminalKind == 'N' || info.TerminalKind == 'C') {
        return chain + "," + info.TerminalKind + "-terminal";
    }
    // A separator after a residue gets a "+": the "-" after K in "H-A-OH.H-K-OH" gives "Residue
    // B1+".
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
    // "[pS]" gives "pS"; an item shorter than two characters gives an empty name.
    return std::string(item.substr(1, item.size() - 2));
}

TextPos CaretTarget(std::string_view utf8_text, std::size_t selection_start_utf16) {
    // Adding 1 gives the 1-based position of the character right after the caret, the target that
    // AnalyseCaretPosition expects.
    return static_cast<TextPos>(Utf8OffsetOfUtf16(utf8_text, selection_start_utf16)) + 1;
}

TextEdit ModifyEdit(std::string_view text, const TCaretInfo& item, std::string_view name) {
    // StartPos is 1-based: the character before the item is at the zero-based StartPos - 2.
    const auto before = static_cast<std::size_t>(item.StartPos - 2);
    // The StartPos > 1 test comes first, so the wrapped value of before at StartPos 1 is never
    // used. In "H-A-dK-G-OH" the item K at 6 has "d" at zero-based 4, so the range takes the "d"
    // too and "dK" becomes "{d}[name]".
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
    // Terminal groups revert to "H" or "OH"; any other item's bracketed name goes to residue_of,
    // and an empty answer throws instead of making an edit.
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
    // For example: Change "[Ac]" to "H" ?
    return "Change \"" + std::string(item) + "\" to \"" + std::string(replacement) + "\" ?";
}

}  // namespace quorvane::editor
