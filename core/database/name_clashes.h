#pragma once
// Names that would lead protein texts to two modifications. The registry finds a residue
// modification by its primary name, then by its alternative names (UniProt names among them),
// exact case first, then ignoring case; a terminal modification the same way at its own end;
// for GPMAW texts after those, by GPMAW name per residue letter or per end; and for UniProt
// texts, after the residue modifications' names, by UniProt terminal name (a terminal
// modification with its residue) at either end. Two enabled records that share such a name
// would make a text mean whichever the registry happened to load last, so every path that
// stores a name asks here first, and the registry fill refuses a stored pair.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvane {

// How a name belongs to its modification.
enum class NameRole { kPrimary, kAlternative, kUniprot, kUniprotDForm, kGpmaw, kUniprotTerminal };

struct ModificationName {
    ModificationName(std::string name, NameRole name_role, std::string row_id = {})
        : text(std::move(name)), role(name_role), uniprot_terminal_name_id(std::move(row_id)) {}

    std::string text;
    NameRole role = NameRole::kPrimary;
    // The row of a UniProt terminal name, which does not clash with itself.
    std::string uniprot_terminal_name_id;
};

// The names by which protein texts would reach one modification.
struct ModificationNames {
    std::string id;  // its row; empty for a modification not stored yet
    char residue_code = ' ';
    char terminal_endpoint = ' ';         // ' ' residue modification, 'N' or 'C'
    std::vector<ModificationName> names;  // primary, alternative and UniProt names
    std::string gpmaw_name;               // may be empty
    // Whether the enabled alternative names stored for `id` count as names too.
    bool with_stored_alternative_names = false;
    // Whether the enabled UniProt terminal names stored with `id` as their terminal or residue
    // modification count too: they come into use with the modification.
    bool with_stored_uniprot_terminal_names = false;
    // An alternative-name row that is about to be given to this modification: it no longer
    // names the modification it belongs to now.
    std::string moving_alternative_name_id;
};

// A stored modification, as a message names it.
struct NamedModification {
    std::string id;
    std::string primary_name;
    std::string formula;
    char residue_code = ' ';
    char terminal_endpoint = ' ';
    NameRole role = NameRole::kPrimary;  // how the shared name belongs to it
    // For a UniProt terminal name: the residue it names with the terminal modification, its
    // three-letter code or a residue modification's name, "D-" before it for the D form.
    std::string residue;
};

// Why a name cannot be stored in use.
enum class ClashKind {
    kSameName,     // another record has the name
    kSameMeaning,  // another UniProt terminal name names the same terminal modification with the
                   // same residue: UniProt texts read and write one name for that, the first
    kOtherReading  // UniProt texts read the name as something else before they try it
};

struct NameClash {
    std::string name;         // as the checked modification gives it
    NameRole own_role;        // how it belongs to the checked modification
    NamedModification other;  // the record that has the name or the meaning
    ClashKind kind = ClashKind::kSameName;
    std::string other_name;  // kSameMeaning: the other UniProt terminal name
    std::string reading;     // kOtherReading: what UniProt texts read the name as
};

// The first enabled stored modification besides `names.id` that one of the names also names,
// compared ignoring case as the registry compares; nothing when there is none. A name meets the
// other modifications' names of every kind, the GPMAW name their names and the GPMAW names of
// its own residue (or end). Only enabled alternative names count.
std::optional<NameClash> find_name_clash(const ModificationNames& names);

// A UniProt terminal name about to be stored enabled.
struct UniprotTerminalName {
    std::string id;  // its row; empty for one not stored yet
    std::string name;
    std::string terminal_mod_id;
    std::string residue_mod_id;     // empty when it names a plain residue
    std::string residue_code;       // empty when it names a residue modification
    std::string residue_transform;  // "d" for the D form, else empty
    // False for a caller that gives the rows of its modifications alone: what the name means
    // is then not compared.
    bool with_residue = true;
};

// Why a UniProt text could not read the UniProt terminal name as the terminal modification
// with its residue: the name of another enabled record that a UniProt text would confuse with
// it (another UniProt terminal name in use, at either end, since a one-residue chain has both,
// or a name of a residue modification, which UniProt texts try first), the D form of a residue
// that UniProt texts read it as before that ("D-alanine"), or another UniProt terminal name in
// use for the same terminal modification with the same residue, which UniProt texts read
// instead. Nothing when there is none, or when the name is not in use: its terminal or
// residue modification disabled.
std::optional<NameClash> find_uniprot_terminal_name_clash(const UniprotTerminalName& name);

// "The name 'X' already names the Ser residue modification 'Y' (formula; its primary name)."
// and the like for the other kinds of clash.
std::string name_clash_message(const NameClash& clash);

// Refuses a stored modification that shares a name with another enabled one, naming both:
// ModificationDataError. The registry fill runs it for every row it registers.
void check_stored_names(const std::string& id);

// The same for a stored UniProt terminal name in use, which another enabled record shares; the
// registry fill runs it for every UniProt terminal name it registers.
void check_stored_uniprot_terminal_name(const std::string& id);

}  // namespace quorvane
