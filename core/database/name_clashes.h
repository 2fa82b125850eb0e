#pragma once
// Names that would lead protein texts to two modifications. The registry finds a residue
// modification by its primary name, then by its alternative names (UniProt names among them),
// exact case first, then ignoring case; a terminal modification the same way at its own end;
// and, for GPMAW texts after those, by GPMAW name per residue letter or per end. Two enabled
// records that share such a name would make a text mean whichever the registry happened to
// load last, so every path that stores a name asks here first, and the registry fill refuses a
// stored pair.

#include <optional>
#include <string>
#include <vector>

namespace quorvane {

// How a name belongs to its modification.
enum class NameRole { kPrimary, kAlternative, kUniprot, kUniprotDForm, kGpmaw };

struct ModificationName {
    std::string text;
    NameRole role = NameRole::kPrimary;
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
};

struct NameClash {
    std::string name;   // as the checked modification gives it
    NameRole own_role;  // how it belongs to the checked modification
    NamedModification other;
};

// The first enabled stored modification besides `names.id` that one of the names also names,
// compared ignoring case as the registry compares; nothing when there is none. A name meets the
// other modifications' names of every kind, the GPMAW name their names and the GPMAW names of
// its own residue (or end). Only enabled alternative names count.
std::optional<NameClash> find_name_clash(const ModificationNames& names);

// "The name 'X' already names the Ser residue modification 'Y' (formula; its primary name)."
std::string name_clash_message(const NameClash& clash);

// Refuses a stored modification that shares a name with another enabled one, naming both:
// ModificationDataError. The registry fill runs it for every row it registers.
void check_stored_names(const std::string& id);

}  // namespace quorvane
