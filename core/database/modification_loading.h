#pragma once
// Fills the process-wide modification registry (default_translator) from the modification
// database with what a request needs, and finds the modification that a new structure would
// duplicate. Every operation opens the database completely first when it is not open yet.
// Values travel into SQL as bound parameters only.

#include <set>
#include <string>
#include <vector>

namespace quorvane {

// Registers the enabled modifications that the names lead to (matched ignoring case, by
// primary, alternative, UniProt, GPMAW or UniProt terminal name, at any terminal), then their
// enabled alternative names and UniProt terminal names. The residue modifications that those
// UniProt terminal names combine with are loaded too. A failing row stops the load; rows
// registered before it stay registered. A modification that shares a name with another enabled
// one (check_stored_names) is such a failing row.
void load_modifications_by_names(const std::vector<std::string>& names);

// Registers every enabled modification whose structure key and terminal endpoint equal a pair
// of the lists (paired by position; endpoint " " for residue modifications, "N" or "C"), or,
// for a residue modification and endpoint " ", whose D-form structure key equals the key.
// Alternative and UniProt terminal names are not loaded. A modification that shares a name with
// another enabled one is refused as by load_modifications_by_names.
void load_modifications_by_keys(const std::vector<std::string>& terminal_endpoints,
                                const std::vector<std::string>& structure_keys);

// For each pair of the lists (as load_modifications_by_keys pairs them), the primary name of the
// enabled modification that the database chooses for the key, or the empty text when none has
// it. The choice depends on the database alone: a structure-key match before a D-form key
// match (residue modifications), then a modification without a unique extra key ("-", empty or
// NULL) before one with, then the lowest record id. Each chosen modification is registered in
// the default registry like a row of load_modifications_by_keys, unless a modification of that
// name is registered there already (a record in use is never replaced). A chosen modification
// that shares a name with another enabled one is refused (ModificationDataError naming both),
// since its name would not lead back to it.
std::vector<std::string> choose_modifications_by_keys(
    const std::vector<std::string>& terminal_endpoints,
    const std::vector<std::string>& structure_keys);

// Empties `known_names`, then fills it with those of the names that the database holds as
// modification names (UniProt terminal names do not count). Each name is given with its
// namespace character in front: ' ' residue, 'N' or 'C' terminal (either case); the results
// are upper case, namespace character first.
void find_known_modification_names(const std::vector<std::string>& names,
                                   std::set<std::string>& known_names);

struct DuplicateKeyMatch {
    // The modification (or standard residue or terminal group) the structure duplicates.
    std::string matching_name;
    // The modification (or standard residue) whose D form the structure is.
    std::string d_form_matching_name;

    bool operator==(const DuplicateKeyMatch&) const = default;
};

// The existing modification that a structure would duplicate, leaving out the record `id`
// itself (empty for a new record). terminal_endpoint is ' ', 'N' or 'C'. Without a unique
// extra key (empty or "-") the standard residues and terminal groups are tried first, and the
// database is not asked when one matches.
DuplicateKeyMatch check_duplicate_keys(const std::string& id, const std::string& structure_key,
                                       const std::string& structure_key_dform,
                                       const std::string& unique_extra_key, char terminal_endpoint);

// The structure key of the structure a molfile text holds.
std::string molfile_structure_key(const std::string& molfile);

// The structure key of the structure a molfile text holds and the key of its mirror image
// (every stereo bond flipped). A structure without bonds is its own mirror image.
void molfile_structure_keys(const std::string& molfile, std::string& key,
                            std::string& mirrored_key);

}  // namespace quorvane
