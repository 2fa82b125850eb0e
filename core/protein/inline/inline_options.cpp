/*
 * Moves a protein's modifications between its own inline registry and the default registry, using
 * structure keys to decide when two records describe the same structure. include_all_inline_mods
 * copies every default-registry modification used by a chain end or residue into the inline
 * registry and points the user at the copy. resolve_inline_mods_to_known goes the other way in a
 * fixed order: it drops unused inline records, has the database register what it knows of the
 * remaining structures, matches inline records to known ones by key, repoints users (flipping the
 * D-form on mirror matches), deletes the matched records, and renames inline names the database
 * uses. inline_rename supplies free "._inline_" names whenever an inline record must give up its
 * name.
 */
#include "core/protein/inline/inline_options.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/base/text_utils.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_database_services.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/residues/residue_definitions.h"

namespace quorvane {
namespace {

// Also used as indices into two-element arrays such as KnownMatches::terminals and terminal_names,
// so kN and kC serve as 0 and 1.
constexpr int kEnds[] = {ChainTerminal::kN, ChainTerminal::kC};

// Any value other than kN gives "C".
const char* endpoint_text(int terminal) {
    return terminal == ChainTerminal::kN ? "N" : "C";
}

template <class Map>
std::vector<std::string> names_of(const Map& entries) {
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const auto& [name, record] : entries) {
        names.push_back(name);
    }
    return names;
}

// The inline copy of a known terminal modification at one end.
TerminalModificationPtr inline_terminal_copy(ModificationTranslator& own,
                                             const TerminalModification& known, int terminal) {
    // Several users of one known modification share a single inline copy: a record with the same
    // name and key is reused. The known key is passed to the registration, so it is not computed
    // again.
    const std::string& key = known.structure_key();
    TerminalModificationPtr found = own.try_name2terminal_modification(known.name, terminal);
    if (found && found->structure_key() == key) {
        return found;
    }
    if (found) {
        // Same name, another structure: the inline one yields its name to the known one.
        own.rename_terminal_modification(found->name, inline_rename(own, found->name, terminal),
                                         terminal);
    }
    return own.register_terminal_modification(known.name, terminal, known.structure, key);
}

// Follows the same reuse and rename rule as the terminal copy. The letter is looked up 1-based, so
// a residue number n picks residue_alphabet[n - 1].
ResidueModificationPtr inline_residue_copy(ModificationTranslator& own,
                                           const ResidueModification& known) {
    const std::string& key = known.structure_key();
    const std::string& mirrored = known.structure_key_mirrored();
    ResidueModificationPtr found = own.try_name2modification(known.name);
    if (found && found->structure_key() == key) {
        return found;
    }
    // The number is checked before any rename, so the registry is changed only after the index
    // into residue_alphabet is known to be valid.
    check_residue_number(known.residue_number);
    if (found) {
        own.rename_residue_modification(found->name, inline_rename(own, found->name, -1));
    }
    return own.register_modification(
        known.name, known.uniprot_name, known.uniprot_name_dform,
        residue_alphabet[static_cast<std::size_t>(known.residue_number - 1)], known.structure, key,
        mirrored);
}

// The known records that inline records of the protein's own registry turned out to be.
struct KnownMatches {
    // The maps are keyed by the inline record's address, which repoint_users looks up with
    // modification().get(). The mapped pointer holds the known record.
    std::map<const TerminalModification*, TerminalModificationPtr> terminals[2];
    // The flag: the inline structure is the mirror image of the known one.
    std::map<const ResidueModification*, std::pair<ResidueModificationPtr, bool>> residues;
};

// Has the database register whatever it knows of the structures the default registry lacks.
void load_unknown_structures(const ModificationTranslator& own,
                             ModificationDatabaseServices& database) {
    ModificationTranslator& known = default_translator();
    std::vector<std::string> endpoints;
    std::vector<std::string> keys;
    for (const int terminal : kEnds) {
        for (const auto& [name, record] : own.terminal_modifications(terminal)) {
            const std::string& key = record->structure_key();
            // An empty lock() result counts as unknown, whether no record was found or the record
            // has expired.
            if (!known.key2terminal_modification(key, terminal).lock()) {
                endpoints.emplace_back(endpoint_text(terminal));
                keys.push_back(key);
            }
        }
    }
    for (const auto& [name, record] : own.residue_modifications()) {
        // Computes the mirrored key too, which the match below compares.
        const std::string& key = record->structure_key();
        if (!known.key2modification(key).lock()) {
            endpoints.emplace_back(" ");
            keys.push_back(key);
        }
    }
    // Called even with nothing to look up, so that the database is opened in every case.
    database.load_modifications_by_keys(endpoints, keys);
}

// Runs after load_unknown_structures, so records that the database has just added to the default
// registry are matched as well.
KnownMatches match_known(const ModificationTranslator& own) {
    ModificationTranslator& known = default_translator();
    KnownMatches matches;
    for (const int terminal : kEnds) {
        for (const auto& [name, record] : own.terminal_modifications(terminal)) {
            if (TerminalModificationPtr match =
                    known.key2terminal_modification(record->structure_key(), terminal).lock()) {
                matches.terminals[terminal].emplace(record.get(), std::move(match));
            }
        }
    }
    for (const auto& [name, record] : own.residue_modifications()) {
        const std::string& key = record->structure_key();
        if (ResidueModificationPtr match = known.key2modification(key).lock()) {
            // Found under the known record's mirrored key: the inline structure is its mirror
            // image.
            const bool mirror =
                key != match->structure_key() && key == match->structure_key_mirrored();
            matches.residues.emplace(record.get(), std::make_pair(std::move(match), mirror));
        }
    }
    return matches;
}

// Only users of inline records are repointed; users of default-registry records are left as they
// are. A mirror match toggles the residue's D-form, because the known record describes the other
// enantiomer.
void repoint_users(Protein& protein, const KnownMatches& matches) {
    for (const auto& chain : protein.chains()) {
        for (const int terminal : kEnds) {
            ChainTerminal& end = *chain->terminal(terminal);
            const auto& modification = end.modification();
            if (modification && !modification->is_default_translator()) {
                auto match = matches.terminals[terminal].find(modification.get());
                if (match != matches.terminals[terminal].end()) {
                    end.set_modification(match->second);
                }
            }
        }
        for (const auto& residue : chain->residues()) {
            const auto& modification = residue->modification();
            if (!modification || modification->is_default_translator()) {
                continue;
            }
            auto match = matches.residues.find(modification.get());
            if (match == matches.residues.end()) {
                continue;
            }
            const auto [record, mirror] = match->second;
            residue->set_modification(record);
            if (mirror) {
                residue->set_dform(!residue->dform());
            }
        }
    }
}

// The names are collected before deleting, so that the loops never modify a map they are walking.
// This runs after repoint_users, so no chain end or residue still refers to a record that leaves
// the registry.
void delete_matched(ModificationTranslator& own, const KnownMatches& matches) {
    for (const int terminal : kEnds) {
        std::vector<std::string> matched;
        for (const auto& [record, match] : matches.terminals[terminal]) {
            matched.push_back(record->name);
        }
        for (const std::string& name : matched) {
            own.delete_terminal_modification(name, terminal);
        }
    }
    std::vector<std::string> matched;
    for (const auto& [record, match] : matches.residues) {
        matched.push_back(record->name);
    }
    for (const std::string& name : matched) {
        own.delete_residue_modification(name);
    }
}

// The database prefixes a name with its end: "N", "C", or a blank for residue modifications.
char end_prefix(int terminal) {
    // A negative terminal stands for residue modifications.
    return terminal < 0 ? ' ' : endpoint_text(terminal)[0];
}

// Inline names that the database uses for modifications of its own at the same end get names
// of their own, so that the written text does not name the database's modification.
void rename_names_the_database_uses(ModificationTranslator& own,
                                    ModificationDatabaseServices& database) {
    // Every inline name is sent with its end prefix, for example "Ac" at the N end as "NAc". The
    // lookup compares upper-cased, so "NAC" in `used` marks that name.
    std::vector<std::string> terminal_names[2];
    std::vector<std::string> prefixed;
    for (const int terminal : kEnds) {
        terminal_names[terminal] = names_of(own.terminal_modifications(terminal));
        for (const std::string& name : terminal_names[terminal]) {
            prefixed.push_back(prefix_char(end_prefix(terminal), name));
        }
    }
    const std::vector<std::string> residue_names = names_of(own.residue_modifications());
    for (const std::string& name : residue_names) {
        prefixed.push_back(prefix_char(end_prefix(-1), name));
    }
    std::set<std::string> used;
    database.find_known_modification_names(prefixed, used);
    auto is_used = [&](const std::string& name, int terminal) {
        return used.contains(to_upper(prefix_char(end_prefix(terminal), name)));
    };
    for (const int terminal : kEnds) {
        for (const std::string& name : terminal_names[terminal]) {
            if (is_used(name, terminal)) {
                // Only the inline record is renamed; the database's modification keeps the name.
                own.rename_terminal_modification(name, inline_rename(own, name, terminal),
                                                 terminal);
            }
        }
    }
    for (const std::string& name : residue_names) {
        if (is_used(name, -1)) {
            own.rename_residue_modification(name, inline_rename(own, name, -1));
        }
    }
}

}  // namespace

// Returns "._inline_" + name, or "._inline_(k)_" + name for the first k from 2 that is free in the
// given registry. For example, "Ac" becomes "._inline_(2)_Ac" when "._inline_Ac" is taken. A
// negative terminal checks the residue names; otherwise the names at that end are checked.
std::string inline_rename(const ModificationTranslator& registry, const std::string& name,
                          int terminal) {
    auto taken = [&](const std::string& candidate) {
        return terminal < 0
                   ? registry.try_name2modification(candidate) != nullptr
                   : registry.try_name2terminal_modification(candidate, terminal) != nullptr;
    };
    std::string candidate = "._inline_" + name;
    for (int k = 2; taken(candidate); ++k) {
        candidate = "._inline_(" + to_string(k) + ")_" + name;
    }
    return candidate;
}

void remove_unused_inline_mods(Protein& protein) {
    ModificationTranslator* own = protein.inline_translator();
    if (own == nullptr) {
        return;
    }
    // The registry's name map holds the only reference to an unused record.
    for (const int terminal : kEnds) {
        std::vector<std::string> unused;
        for (const auto& [name, record] : own->terminal_modifications(terminal)) {
            // A use count of 1 means that no chain end or residue holds the record. Names are
            // gathered first and deleted afterwards, outside the loop over the map.
            if (record.use_count() == 1) {
                unused.push_back(name);
            }
        }
        for (const std::string& name : unused) {
            own->delete_terminal_modification(name, terminal);
        }
    }
    std::vector<std::string> unused;
    for (const auto& [name, record] : own->residue_modifications()) {
        if (record.use_count() == 1) {
            unused.push_back(name);
        }
    }
    for (const std::string& name : unused) {
        own->delete_residue_modification(name);
    }
}

void include_all_inline_mods(Protein& protein) {
    // Creates the registry if missing. Only users of default-registry records get copies; users of
    // inline records are left as they are.
    ModificationTranslator& own = protein.make_inline_translator();
    for (const auto& chain : protein.chains()) {
        for (const int terminal : kEnds) {
            ChainTerminal& end = *chain->terminal(terminal);
            const TerminalModificationPtr known = end.modification();
            if (known && known->is_default_translator()) {
                end.set_modification(inline_terminal_copy(own, *known, terminal));
            }
        }
        for (const auto& residue : chain->residues()) {
            const ResidueModificationPtr known = residue->modification();
            if (known && known->is_default_translator()) {
                residue->set_modification(inline_residue_copy(own, *known));
            }
        }
    }
}

// Unused records go first, so the database is neither asked about them nor are they renamed.
// Deleting comes after repointing, and renaming comes after deleting, so only records that stay
// inline get new names. The terminal key cache is cleared last, after terminal records have been
// repointed, deleted or renamed.
void resolve_inline_mods_to_known(Protein& protein, ModificationDatabaseServices& database) {
    ModificationTranslator* own = protein.inline_translator();
    if (own == nullptr) {
        return;
    }
    remove_unused_inline_mods(protein);
    load_unknown_structures(*own, database);
    const KnownMatches matches = match_known(*own);
    repoint_users(protein, matches);
    delete_matched(*own, matches);
    rename_names_the_database_uses(*own, database);
    own->terminal_complex_key_cache().clear();
}

}  // namespace quorvane
