#pragma once
// The three operations behind the "inline-mods" option of the protein functions that write a
// protein: they decide which modifications travel with the protein as inline definitions.
//   "remove-unused"    remove_unused_inline_mods
//   "include-all"      include_all_inline_mods
//   "resolve-to-known" resolve_inline_mods_to_known
// A modification is inline when it belongs to the protein's own registry, known when it
// belongs to the default registry. The operations change the protein in place and are not
// transactional: what changed before a failure stays changed.

#include <string>

namespace quorvane {

class ModificationDatabaseServices;
class ModificationTranslator;
class Protein;

// Deletes the inline modifications that no residue and no chain end uses: N-terminal ones,
// then C-terminal ones, then residue ones. Nothing without an inline registry.
void remove_unused_inline_mods(Protein& protein);

// Copies every known modification the protein uses into its inline registry (made when
// missing) and lets its residues and chain ends use the copies. An inline modification of the
// same name and structure is used as it is; one of the same name but another structure is
// renamed (inline_rename) so that the copy keeps the known name.
void include_all_inline_mods(Protein& protein);

// Replaces inline modifications whose structure the default registry knows, or the database
// knows (loaded by structure key into the default registry), by the known modification; a
// residue whose inline modification is the mirror image of the known one changes between its L
// and D form. Deletes the replaced inline modifications, then renames (inline_rename) those
// left whose names the database uses at the same end. Errors of the look-ups, the registry and
// the structure keys pass on.
void resolve_inline_mods_to_known(Protein& protein, ModificationDatabaseServices& database);

// The first free name "._inline_" + name, "._inline_(2)_" + name, "._inline_(3)_" + name ...
// among the residue modifications (terminal < 0) or at the given end of the registry.
std::string inline_rename(const ModificationTranslator& registry, const std::string& name,
                          int terminal);

}  // namespace quorvane
