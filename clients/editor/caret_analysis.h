#pragma once
// Finds the item of HVK text at the caret without the core library: the N-terminal group of a
// chain, one residue, a bracketed modification, a separator or the C-terminal group, with its
// chain letter and residue number. The scan walks characters and brackets only; it does not
// validate the text. Its results decide the editor's caret label and what Modify and Revert
// replace.
//
// Positions are 1-based byte indexes into UTF-8 text. The editor feeds its text with "\n" line
// ends, so that for ASCII text the positions equal the cursor's; utf16_offsets.h maps them for
// any other text.

#include <cstddef>
#include <string_view>

namespace quorvane::editor {

using TextPos = std::ptrdiff_t;

struct TCaretInfo {
    // First and last character of the item. EndPos can be one past the end of the text and is
    // StartPos - 1 when the item is a lone "d" (the D-form prefix); CaretItemRange clamps both.
    TextPos StartPos = 1;
    TextPos EndPos = 0;
    // 'A' for the first chain, the next letter after each chain separator "." passed.
    char ChainLetter = 'A';
    // 'N': the chain's N-terminal group (or the caret before the chain's first item);
    // ' ': an inner item; 'C': the chain's last item.
    char TerminalKind = 'N';
    // Residues of the chain up to and including the item: 0 on the separator after the
    // N-terminal group, -1 in the first chain's N-terminal group, the previous chain's count
    // in a later chain's N-terminal group.
    TextPos ResidueNumber = -1;
    // A blank was passed outside brackets before the item.
    bool InPropertySection = false;
    // The item as the scan found it, before it was narrowed to one residue letter and before
    // a "d" prefix was dropped; the editor's debug console shows both.
    TextPos ScanStartPos = 1;
    TextPos ScanEndPos = 0;
};

// The item at the target position T, which is the caret's zero-based offset + 1 (the position
// of the character right after the caret). T is clamped to 1..length + 1.
TCaretInfo AnalyseCaretPosition(std::string_view text, TextPos target);

// The position of the bracket that closes the one at position p; "(", "[" and "{" open and
// ")", "]" and "}" close alike. The text's length when the text ends first.
TextPos SkipBrackets(std::string_view text, TextPos p);

// A part of a text as a zero-based offset and a length.
struct TextRange {
    std::size_t offset = 0;
    std::size_t length = 0;
    bool operator==(const TextRange&) const = default;
};

// The item's characters StartPos..EndPos as a range that lies inside the text: what the editor
// selects for Modify and Revert.
TextRange CaretItemRange(std::string_view text, const TCaretInfo& info);

}  // namespace quorvane::editor
