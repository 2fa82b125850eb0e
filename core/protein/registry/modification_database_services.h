#pragma once
// The look-ups of the modification database that the protein and structure layers need.
// The database sits above these layers, so its callers here receive the look-ups through this
// interface: the database layer implements it (DatabaseModificationServices), tests pass a
// double of their own.

#include <set>
#include <string>
#include <vector>

namespace quorvane {

class ModificationDatabaseServices {
  public:
    virtual ~ModificationDatabaseServices() = default;

    // Registers in the default registry every enabled modification whose structure key and
    // terminal endpoint equal a pair of the lists (paired by position; endpoint " " for a
    // residue modification, "N" or "C"), or, for a residue modification and endpoint " ",
    // whose D-form structure key equals the key. Empty lists register nothing.
    virtual void load_modifications_by_keys(const std::vector<std::string>& terminal_endpoints,
                                            const std::vector<std::string>& structure_keys) = 0;

    // For each pair of the lists (as above), the primary name of the enabled modification that
    // the database stands behind for the key, or the empty text when it has none. Several
    // modifications may share a structure (one drawn from two residues, told apart by a unique
    // extra key); the choice never depends on what the registry holds: a structure-key match
    // before a D-form key match, then a modification without a unique extra key before one
    // with, then the lowest record id. Each chosen modification is registered in the default
    // registry unless a modification of that name is registered there already, so that records
    // in use are never replaced.
    virtual std::vector<std::string> choose_modifications_by_keys(
        const std::vector<std::string>& terminal_endpoints,
        const std::vector<std::string>& structure_keys) = 0;

    // Empties `known_names`, then puts into it, in upper case, those of the names (each a
    // namespace character ' ', 'N' or 'C' followed by the name) that the database holds as
    // modification names in that namespace.
    virtual void find_known_modification_names(const std::vector<std::string>& names,
                                               std::set<std::string>& known_names) = 0;
};

}  // namespace quorvane
