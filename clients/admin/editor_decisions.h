#pragma once
// What the record editors of the administration program decide without widgets: the comments
// they store, the residue chooser's items, the kind and codes of a modification and the
// finding that a structure duplicates a standard residue, a terminal or a stored
// modification. The dialogs gather the inputs and show the results.

#include <string>
#include <string_view>
#include <vector>

#include "clients/shared/core_library.h"

namespace quorvane::admin {

// Stored comments as the memo shows them: every line break (CR LF, CR or LF) as "\n".
std::string ShownComments(std::string_view stored);

// The comments to store from the memo's text. While the memo shows the stored comments
// unchanged, they are stored again byte for byte. Otherwise the memo's lines with CR LF between
// them, the line break that the modification file set carries (its export writes each one as
// "\n" and its import reads that back as CR LF), and nothing added at the end.
std::string StoredComments(std::string_view stored, std::string_view memo);

// The items of a residue chooser, "A / Ala" to "Y / Tyr", then "O / Pyl" and "X / Xaa" when
// asked.
std::vector<std::string> ResidueChooserItems(bool with_pyl_and_xaa);

// The item whose first character is the residue code; -1 for an empty code or none.
int ChooserItemOfCode(const std::vector<std::string>& items, std::string_view code);

// The three-letter names of the items ("Ala", ...): the standard residues.
std::vector<std::string> StandardResidueNames(const std::vector<std::string>& items);

// True when one of the names equals the name in any letter case.
bool IsStandardResidueName(const std::vector<std::string>& standard_residues,
                           std::string_view name);

// What a modification modifies: a residue, the N-terminus or the C-terminus; kNone before the
// user chose.
enum class ModificationKind { kNone, kResidue, kNTerminal, kCTerminal };

// The residue code and terminal endpoint that the database stores for the kind: a residue
// modification has the chooser item's first character (empty without a selection) and the
// endpoint " ", a terminal one the residue code " " and the endpoint "N" or "C".
struct ModificationCodes {
    std::string residue_code = " ";
    std::string terminal_endpoint = " ";
    bool operator==(const ModificationCodes&) const = default;
};
ModificationCodes CodesOfKind(ModificationKind kind, std::string_view chooser_item);

// The core's structure check word of the kind: "MOD" for a residue modification, "TRM" for a
// terminal one, empty before the user chose.
std::string StructureCheckWord(ModificationKind kind);

// What the duplicate check found, as the first part of the message the user reads; empty when
// the structure is no duplicate. A standard residue is named as such only for a residue
// modification, the terminals "H" and "OH" only for their own kind.
std::string DuplicateFinding(const client::DuplicateNames& found, ModificationKind kind,
                             const std::vector<std::string>& standard_residues);

// The whole message for a finding: the finding and the advice to fill in the unique key, more
// urgent for duplicates of standard residues and terminals.
std::string DuplicateMessage(std::string_view finding);

}  // namespace quorvane::admin
