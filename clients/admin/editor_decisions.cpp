/*
 * Decides, without widgets, what the administration program's record editors store and say. It
 * converts comments between their stored form and the memo's text, builds the residue chooser's
 * items and finds an item by its code, and derives the standard residue names from those items. It
 * also maps a modification kind to its database codes and structure check word. It turns the
 * duplicate check's result into a finding and a full message; DuplicateMessage recognises a
 * standard duplicate by the finding's opening words.
 */
#include "clients/admin/editor_decisions.h"

#include <algorithm>
#include <cctype>

namespace quorvane::admin {
namespace {

// The opening words of every standard-duplicate finding; DuplicateMessage uses this prefix to
// choose the stronger advice, so both must keep the same text.
constexpr std::string_view kStandardFinding = "Your structure is identical to a standard";

// The four-iterator std::equal returns false when the lengths differ, so "Al" never matches "Ala".
// The cast to unsigned char keeps std::tolower defined for bytes above 127.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::string quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

// The checks run in a fixed order, and each applies to one kind only. "Ala" is standard only for
// kResidue, "H" only for kNTerminal and "OH" only for kCTerminal; any other pairing falls through
// to the plain database wording.
std::string finding_of_name(const std::string& name, ModificationKind kind,
                            const std::vector<std::string>& standard_residues) {
    const std::string standard(kStandardFinding);
    if (kind == ModificationKind::kResidue && IsStandardResidueName(standard_residues, name)) {
        return standard + " " + quoted(name) + " residue.";
    }
    if (kind == ModificationKind::kNTerminal && name == "H") {
        return standard + " N-terminal.";
    }
    if (kind == ModificationKind::kCTerminal && name == "OH") {
        return standard + " C-terminal.";
    }
    // The name keeps the case the database gave it; only the standard check ignores case.
    return "The " + quoted(name) + " modification in the database is identical to this structure.";
}

// A D-form duplicate of a standard residue is named as standard only for kResidue. Every other
// D-form match also gets the advice about the "{d}" operator on a line of its own.
std::string finding_of_dform_name(const std::string& name, ModificationKind kind,
                                  const std::vector<std::string>& standard_residues) {
    if (kind == ModificationKind::kResidue && IsStandardResidueName(standard_residues, name)) {
        return std::string(kStandardFinding) + " " + quoted(name) + " D-form residue.";
    }
    return "The D-form of the " + quoted(name) +
           " modification in the database is identical to this structure.\nYou should not "
           "register D-form structures directly, since any L-form residue can be transformed "
           "into its D-form via the \"{d}\" operator.";
}

}  // namespace

// Each CR LF becomes one "\n", and a lone CR becomes "\n". For example, "a\r\nb\rc" becomes
// "a\nb\nc": the CR before LF is dropped and the LF is copied.
std::string ShownComments(std::string_view stored) {
    std::string shown;
    shown.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] != '\r') {
            shown += stored[i];
        } else if (i + 1 >= stored.size() || stored[i + 1] != '\n') {
            shown += '\n';
        }
    }
    return shown;
}

std::string StoredComments(std::string_view stored, std::string_view memo) {
    // If the memo still shows exactly what the stored text would show, the stored bytes are
    // returned. A stored "a\rb" shown as "a\nb" therefore stays "a\rb".
    if (memo == ShownComments(stored)) {
        return std::string(stored);
    }
    std::string text;
    text.reserve(memo.size());
    // Any CR the memo holds is dropped and each LF becomes CR LF, so "a\nb\nc" is stored as
    // "a\r\nb\r\nc". Nothing is appended after the last line.
    for (const char c : memo) {
        if (c == '\n') {
            text += "\r\n";
        } else if (c != '\r') {
            text += c;
        }
    }
    return text;
}

// Items are in this order, so "Y / Tyr" is index 20, and the two optional items are 21 and 22.
std::vector<std::string> ResidueChooserItems(bool with_pyl_and_xaa) {
    std::vector<std::string> items = {
        "A / Ala", "C / Cys", "D / Asp", "E / Glu", "F / Phe", "G / Gly", "H / His",
        "I / Ile", "K / Lys", "L / Leu", "M / Met", "N / Asn", "P / Pro", "Q / Gln",
        "R / Arg", "S / Ser", "T / Thr", "U / Sec", "V / Val", "W / Trp", "Y / Tyr"};
    if (with_pyl_and_xaa) {
        items.insert(items.end(), {"O / Pyl", "X / Xaa"});
    }
    return items;
}

// Only the code's first character is compared, case-sensitively: "Sx" finds "S / Ser" (15), while
// "a" and " " find nothing. The first matching item wins.
int ChooserItemOfCode(const std::vector<std::string>& items, std::string_view code) {
    if (code.empty()) {
        return -1;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i].empty() && items[i].front() == code.front()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Each item contributes its last three characters, so "A / Ala" gives "Ala". An item shorter than
// three characters is kept whole.
std::vector<std::string> StandardResidueNames(const std::vector<std::string>& items) {
    std::vector<std::string> names;
    for (const std::string& item : items) {
        names.push_back(item.size() < 3 ? item : item.substr(item.size() - 3));
    }
    return names;
}

bool IsStandardResidueName(const std::vector<std::string>& standard_residues,
                           std::string_view name) {
    return std::any_of(
        standard_residues.begin(), standard_residues.end(),
        [&](const std::string& standard) { return equal_ignoring_case(standard, name); });
}

// An empty chooser item gives an empty residue code, because substr(0, 1) of an empty view is
// empty.
ModificationCodes CodesOfKind(ModificationKind kind, std::string_view chooser_item) {
    switch (kind) {
        case ModificationKind::kResidue:
            return {std::string(chooser_item.substr(0, 1)), " "};
        case ModificationKind::kNTerminal:
            return {" ", "N"};
        case ModificationKind::kCTerminal:
            return {" ", "C"};
        case ModificationKind::kNone:
            break;
    }
    // kNone returns the default codes, " " for both.
    return {};
}

std::string StructureCheckWord(ModificationKind kind) {
    switch (kind) {
        case ModificationKind::kResidue:
            return "MOD";
        case ModificationKind::kNTerminal:
        case ModificationKind::kCTerminal:
            return "TRM";
        case ModificationKind::kNone:
            break;
    }
    return {};
}

// A match under the name itself takes precedence over a D-form match; both empty means no finding.
std::string DuplicateFinding(const client::DuplicateNames& found, ModificationKind kind,
                             const std::vector<std::string>& standard_residues) {
    if (!found.matching_name.empty()) {
        return finding_of_name(found.matching_name, kind, standard_residues);
    }
    if (!found.dform_matching_name.empty()) {
        return finding_of_dform_name(found.dform_matching_name, kind, standard_residues);
    }
    return {};
}

// The choice rests only on the finding's prefix, so any text that starts with kStandardFinding
// gets the stronger advice.
std::string DuplicateMessage(std::string_view finding) {
    const std::string advice =
        finding.starts_with(kStandardFinding)
            ? "Registering duplicates of standard residues or terminals is strongly discouraged. "
              "If you however still wish to force registration of this duplicate structure, "
              "enter a value (e.g. a reason) in the \"Unique key\" field to make the entry "
              "unique."
            : "To force registration of this duplicate structure anyway, enter a value (e.g. a "
              "reason) in the \"Unique key\" field to make the entry unique.";
    return std::string(finding) + "\n\n" + advice;
}

}  // namespace quorvane::admin
