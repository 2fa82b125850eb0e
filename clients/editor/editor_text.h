#pragma once
// What the editor makes of its text apart from any widget: the text as it is saved and handed
// to the core library, the caret label, which buttons apply to the caret item, and what Modify
// and Revert put in its place.

#include <string>
#include <string_view>

#include "clients/editor/caret_analysis.h"

namespace quorvane::client {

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

}  // namespace quorvane::client
