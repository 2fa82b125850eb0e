#pragma once
// What the editor makes of its text apart from any widget: the text as it is saved and handed
// to the core library, the caret item and its label, which buttons apply to it, and what Modify
// and Revert put in its place.

#include <cstddef>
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

// The text as lines, each ended by "\n": what is saved and what the core library reads. An
// empty text stays empty; a text that ends with a line break has an empty last line, which
// keeps its own "\n", so that reading the file again gives the text back.
std::string TextWithLineEnds(std::string_view text);

// A file's text for the editor: CR LF and CR become "\n", and the line break that ends the last
// line is dropped (it is written again on saving).
std::string TextOfFile(std::string_view file_text);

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
