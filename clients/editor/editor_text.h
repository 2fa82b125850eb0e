#pragma once
// What the editor makes of its text apart from any widget: the text as it is saved and handed
// to the core library, the caret item and its label, which buttons apply to it, and what Modify
// and Revert put in its place.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/editor/caret_analysis.h"

namespace quorvane::editor {

// The command-line switch that opens the debug console, in any letter case.
bool IsDebugConsoleSwitch(std::string_view argument);

// The file the text belongs to, from the command line: the first argument, unless it is the
// debug switch or names a folder; empty otherwise. The editor reads it when it exists; a file
// that does not exist yet is where Save puts the new text.
std::string FileNameArgument(const std::vector<std::string>& arguments);
// The folder that the first argument names in place of a file; empty when it names none.
std::string FolderArgument(const std::vector<std::string>& arguments);

// The text as lines, each ended by "\n": what the core library reads. An empty text stays
// empty; a text that ends with a line break has an empty last line, which keeps its own "\n".
std::string TextWithLineEnds(std::string_view text);

// Whether the text holds nothing but blanks, tabs and line ends, so no protein at all.
bool IsBlankText(std::string_view text);

// The most a file opened in the editor may hold: HVK texts are far smaller, and no file (a
// device that never ends, a log) may fill the memory.
inline constexpr std::uint64_t kMaxFileBytes = 10'000'000;

// How a file was written, so that saving writes back what the user did not edit as it was: its
// encoding, its byte order mark and the line end of each line.
struct TextFileForm {
    bool windows_1252 = false;           // not UTF-8: read as Windows-1252 and written back so
    bool byte_order_mark = false;        // a UTF-8 byte order mark came first
    std::vector<std::string> lines;      // as read, in UTF-8; at least one
    std::vector<std::string> line_ends;  // "\r\n", "\n", "\r", or "" after a last line without
};

// The editor's text of a file (UTF-8, lines joined by "\n") and its form.
struct FileText {
    std::string text;
    TextFileForm form;
};

// The form of a file that is new: UTF-8, every line ended by LF, the last one too.
TextFileForm NewFileForm();

// Reads a file's bytes: UTF-8 text as it is, any other as Windows-1252, as the SD reader reads
// text of Windows programs. A line ends at CR LF, LF or CR. Throws client::ClientError naming
// the file for bytes that are no text (a NUL).
FileText FileTextOf(std::string_view bytes, const std::string& file_name);

// The bytes that save the text in the file's form: lines that match the file's first and last
// lines keep their line ends, the text's last line ends as the file's last line did, and every
// other line takes the file's first line end (LF when it has none). False when a character has
// no byte in the file's encoding: `missing` then holds it.
bool FileBytesOf(std::string_view text, const TextFileForm& form, std::string& bytes,
                 std::string& missing);

// The label for the caret item: "In property section", "B chain starts", "A,N-terminal",
// "Residue A3", "Residue A3+" (on a separator).
std::string CaretItemLabel(const TCaretInfo& info, std::string_view item);

// Modify applies to every item but a chain start "." and a separator "-", outside the
// property section; Revert to a bracketed modification.
bool CanModify(const TCaretInfo& info, std::string_view item);
bool CanRevert(std::string_view item);

// Modify's replacement: "[name]", and "{d}[name]" when the item followed a D-form prefix "d",
// which the replacement takes in.
std::string ModificationReplacement(std::string_view name, bool after_d_prefix);

// Revert's replacement of a terminal group: "H" at the N-terminus, "OH" at the C-terminus;
// empty for an inner item, whose residue comes from the database.
std::string TerminalReplacement(char terminal_kind);

// The modification name inside a bracketed item: "[Ser(Ac)]" gives "Ser(Ac)".
std::string BracketedName(std::string_view item);

// The caret analysis's target for the text widget's selection, whose start is given in UTF-16
// units: the position of the character right after the caret. With a selection the caret counts
// at its start, so that a selected residue (as a click on an error selects the refused one) is
// the caret item rather than the residue after it.
TextPos CaretTarget(std::string_view utf8_text, std::size_t selection_start_utf16);

// What an edit puts where: the bytes of the text it replaces and the new text.
struct TextEdit {
    TextRange range;
    std::string replacement;
    bool operator==(const TextEdit&) const = default;
};

// Modify: the caret item becomes "[name]"; a D-form prefix "d" just before the item is taken in
// and becomes "{d}".
TextEdit ModifyEdit(std::string_view text, const TCaretInfo& item, std::string_view name);

// Revert: a terminal group becomes "H" or "OH", a bracketed modification the residue it
// modifies, which residue_of looks up by the modification's name (empty when the database has
// none). Throws client::ClientError "Cannot revert ..." when there is nothing to go back to.
TextEdit RevertEdit(std::string_view text, const TCaretInfo& item,
                    const std::function<std::string(const std::string& name)>& residue_of);

// The question Revert asks before it replaces the item.
std::string RevertQuestion(std::string_view item, std::string_view replacement);

}  // namespace quorvane::editor
