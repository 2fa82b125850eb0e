// The terminal side of the registry: terminal modifications with their alternative and GPMAW
// names, and the terminal complexes under which UniProt names modified chain ends.

#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/base/text_utils.h"
#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/mdl/mdl_reader.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/errors.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/residues/residue_definitions.h"

namespace quorvane {
namespace {

// When a record is replaced while still held elsewhere, holders keep it, but its name gets this
// prefix, e.g. "X" becomes "<expired>X".
const std::string kExpiredPrefix = "<expired>";

// "N" for the N-terminal end, "C" for the C-terminal end.
std::string terminal_letter(int terminal) {
    // Any value other than 0 gives "C"; callers check the range 0..1 before calling it.
    return terminal == 0 ? "N" : "C";
}

// Refuses a terminal index outside 0..1 through check_range with a
// ModificationTranslatorParameterError, naming the operation; every per-end array is indexed only
// after this check.
void check_terminal_index(int terminal, const char* operation) {
    check_range<ModificationTranslatorParameterError>(terminal, 0, 1,
                                                      std::string(operation) + ": terminal index");
}

// Text for a std::runtime_error raised when an exact-case entry has no matching case-folded entry
// in a CaseFoldedMap.
std::string out_of_sync(std::string_view operation, std::string_view name) {
    return std::string(operation) + ": Upper- and lowercase name maps out of sync ('" +
           std::string(name) + "').";
}

// As out_of_sync, but naming the chain end, e.g. "(N-terminal 'X')".
std::string out_of_sync_at(std::string_view operation, int terminal, std::string_view name) {
    return std::string(operation) + ": Upper- and lowercase name maps out of sync (" +
           terminal_letter(terminal) + "-terminal '" + std::string(name) + "').";
}

// E.g. terminal 1 and "X" give "No C-terminal modification named 'X' registered."
std::string unknown_terminal_modification(std::string_view name, int terminal) {
    return "No " + terminal_letter(terminal) + "-terminal modification named '" +
           std::string(name) + "' registered.";
}

// Identifies a complex by its content, with fields joined by '|' and the form as 1 or 0: e.g.
// ("X", 0, "Y", true) gives "X|0|Y|1". Registering the same content twice yields the same key.
std::string composite_key(const std::string& terminal_mod_name, int residue_no,
                          const std::string& residue_mod_name, bool d_form) {
    return terminal_mod_name + "|" + to_string(residue_no) + "|" + residue_mod_name + "|" +
           (d_form ? "1" : "0");
}

}  // namespace

// Checks the end, name and structure, builds the record, removes any record filed under the exact
// same name, then files the new one by name and, if given, by structure key.
TerminalModificationPtr ModificationTranslator::register_terminal_modification(
    const std::string& name_argument, int terminal, std::shared_ptr<const Molecule> structure,
    const std::string& structure_key) {
    // A copy: the caller may pass the name of the very record this call renames.
    const std::string name = name_argument;
    // Checked first, since terminal indexes the per-end maps below.
    check_terminal_index(terminal, "register_terminal_modification");
    if (name.empty()) {
        throw ModificationTranslatorParameterError(
            "register_terminal_modification: name cannot be empty.");
    }
    // The structure needs exactly one R-group atom; a null structure is refused with the same
    // message.
    if (!structure || structure->rgroup_atoms.size() != 1) {
        throw ModificationTranslatorParameterError(
            "register_terminal_modification: Invalid terminal structure. It must have exactly "
            "one R-group atom.");
    }
    // Made before anything changes: computing its formula may fail.
    auto record = std::make_shared<TerminalModification>(this, name, std::move(structure));
    // Only an exact-case match is replaced; a name differing in case is filed beside it as a
    // separate record. Passing true gives the old record the expired prefix if anyone still holds
    // it.
    if (terminal_names_[terminal].find_exact(name) != nullptr) {
        unregister_terminal_modification(name, terminal, "register_terminal_modification", true);
    }
    // The old entry was just removed, so a failed insert can only mean the map's own bookkeeping
    // disagrees.
    if (!terminal_names_[terminal].insert(name, record)) {
        throw std::runtime_error(
            "Internal logic error: Terminal modification map insert failed even though a "
            "duplicate check was performed.");
    }
    // An empty key is never filed, so a key look-up for "" finds nothing.
    if (!structure_key.empty()) {
        terminal_keys_[terminal].emplace(structure_key, record);
        // The record lists its keys so that unregistering can remove exactly those entries.
        record->registered_keys_.push_back(structure_key);
    }
    return record;
}

TerminalModificationPtr ModificationTranslator::register_terminal_modification_molfile(
    const std::string& name, int terminal, std::istream& molfile,
    const std::string& structure_key) {
    // Parsed into a fresh molecule with the default periodic table, then validated like any other
    // structure; a read failure leaves the registry unchanged.
    auto structure = std::make_shared<Molecule>("", default_periodic_table());
    MdlReader::instance().read(molfile, *structure);
    return register_terminal_modification(name, terminal, std::move(structure), structure_key);
}

// Removes the record filed under the exact name: optionally marks it expired, drops its key
// entries, erases the name and clears the complex key cache. The name must be registered; a
// missing case-folded entry throws std::runtime_error before anything changes.
void ModificationTranslator::unregister_terminal_modification(const std::string& name, int terminal,
                                                              const char* operation,
                                                              bool expire_if_used) {
    CaseFoldedMap<TerminalModificationPtr>& names = terminal_names_[terminal];
    if (!names.has_upper_entry(name)) {
        throw std::runtime_error(out_of_sync(operation, name));
    }
    TerminalModificationPtr record = *names.find_exact(name);
    // Held here and by the name map; any further holder is a user.
    if (expire_if_used && record.use_count() > 2) {
        record->name = kExpiredPrefix + name;
    }
    auto& keys = terminal_keys_[terminal];
    for (const std::string& key : record->registered_keys_) {
        auto entry = keys.find(key);
        // Only entries that still point at this record are erased; an entry pointing elsewhere is
        // left.
        if (entry != keys.end() && entry->second.lock() == record) {
            keys.erase(entry);
        }
    }
    record->registered_keys_.clear();
    names.erase(name);
    // Cleared whenever a terminal name goes away, so nothing cached outlives the change.
    terminal_complex_key_cache_.clear();
}

// Refuses unknown names (exact case) and records still held outside the registry, and only then
// unregisters.
void ModificationTranslator::delete_terminal_modification(const std::string& name_argument,
                                                          int terminal) {
    // A copy, for the same reason as in register_terminal_modification.
    const std::string name = name_argument;
    check_terminal_index(terminal, "delete_terminal_modification");
    const TerminalModificationPtr* record = terminal_names_[terminal].find_exact(name);
    const std::string refusal =
        "Cannot delete " + terminal_letter(terminal) + "-terminal modification '" + name + "'. ";
    if (record == nullptr) {
        throw ModificationTranslatorParameterError(refusal + "It is not registered.");
    }
    // Here the pointer points into the map with no local copy, so one use is the map's own;
    // anything above one is an outside holder.
    if (record->use_count() > 1) {
        throw ModificationTranslatorParameterError(refusal + "It is in use.");
    }
    // The record is known to be unused, so there is nothing to mark expired.
    unregister_terminal_modification(name, terminal, "delete_terminal_modification", false);
}

// Moves the same record object to the new name and rewrites every alternative name, GPMAW name and
// complex that named it, so existing holders see the new name.
void ModificationTranslator::rename_terminal_modification(const std::string& name_argument,
                                                          const std::string& new_name_argument,
                                                          int terminal) {
    const std::string name = name_argument;
    const std::string new_name = new_name_argument;
    check_terminal_index(terminal, "rename_terminal_modification");
    CaseFoldedMap<TerminalModificationPtr>& names = terminal_names_[terminal];
    const TerminalModificationPtr* found = names.find_exact(name);
    const std::string refusal =
        "Cannot rename " + terminal_letter(terminal) + "-terminal modification '" + name + "'";
    if (found == nullptr) {
        throw ModificationTranslatorParameterError(refusal + ". It is not registered.");
    }
    // The new name is checked exactly: renaming to the current name is refused as registered,
    // while a name differing only in case is accepted.
    if (new_name.empty() || names.find_exact(new_name) != nullptr) {
        throw ModificationTranslatorParameterError(
            refusal + " to '" + new_name + "'. The new name is empty or registered already.");
    }
    // Checked before anything changes, so an out-of-sync map leaves the registry as it was.
    if (!names.has_upper_entry(name)) {
        throw std::runtime_error(out_of_sync("rename_terminal_modification", name));
    }
    // Copied before erase, since found points into the entry that erase removes.
    const TerminalModificationPtr record = *found;
    names.erase(name);
    names.insert(new_name, record);
    record->name = new_name;
    // These maps store primary names rather than records, so they are rewritten; only exact-case
    // matches are changed.
    for (auto* primaries : {&alt_terminal_names_[terminal], &gpmaw_terminal_names_[terminal]}) {
        primaries->for_each_value([&](std::string& primary) {
            if (primary == name) {
                primary = new_name;
            }
        });
    }
    // A terminal index of 0 or 1 renames the terminal modification name in that end's complexes
    // only.
    rename_in_terminal_complexes(name, new_name, terminal);
    terminal_complex_key_cache_.clear();
}

// With terminal 0 or 1 it renames the terminal modification name in that end's complexes; with a
// negative terminal it renames the residue modification name in both ends. Each end whose
// complexes changed has its composite keys rebuilt.
void ModificationTranslator::rename_in_terminal_complexes(const std::string& name,
                                                          const std::string& new_name,
                                                          int terminal) {
    for (int end = 0; end < 2; ++end) {
        // A negative terminal visits both ends.
        if (terminal >= 0 && end != terminal) {
            continue;
        }
        bool renamed = false;
        terminal_complexes_[end].for_each_value([&](TerminalComplex& complex) {
            // Picks the field to compare and rename from the sign of terminal.
            std::string& named = terminal < 0 ? complex.residue_modification_name
                                              : complex.terminal_modification_name;
            if (named == name) {
                named = new_name;
                renamed = true;
            }
        });
        // Without a change the existing keys are still right.
        if (!renamed) {
            continue;
        }
        // The composite keys hold the names: file every complex anew under the name it had.
        std::map<std::string, std::string, std::less<>> keys;
        // Each key is recomputed from the complex it names; an entry whose complex name is not
        // found keeps its old key.
        for (const auto& [key, complex_name] : complex_composite_keys_[end]) {
            const TerminalComplex* complex = terminal_complexes_[end].find_exact(complex_name);
            if (complex == nullptr) {
                keys.emplace(key, complex_name);
                continue;
            }
            // Rebuilt from the current fields, which now hold the new name.
            keys.emplace(composite_key(complex->terminal_modification_name, complex->residue_number,
                                       complex->residue_modification_name, complex->d_form),
                         complex_name);
        }
        // Swapped in whole, so no stale key remains beside the new one.
        complex_composite_keys_[end] = std::move(keys);
    }
}

// Binds an alternative name to a primary name of one end; the primary must be registered in exact
// case, and an existing alternative name in exact case is replaced.
void ModificationTranslator::register_alt_terminal_name(const std::string& alt_name,
                                                        const std::string& primary_name,
                                                        int terminal) {
    check_terminal_index(terminal, "register_alt_terminal_name");
    if (alt_name.empty()) {
        throw ModificationTranslatorParameterError(
            "register_alt_terminal_name: alt_name cannot be empty.");
    }
    if (primary_name.empty()) {
        throw ModificationTranslatorParameterError(
            "register_alt_terminal_name: primary_term_name cannot be empty.");
    }
    // This refusal is a ModificationTranslatorError carrying the primary name, not a parameter
    // error.
    if (terminal_names_[terminal].find_exact(primary_name) == nullptr) {
        throw ModificationTranslatorError("The name '" + primary_name + "' is not a registered " +
                                              terminal_letter(terminal) + "-terminal modification.",
                                          primary_name);
    }
    CaseFoldedMap<std::string>& alt_names = alt_terminal_names_[terminal];
    // Erased and inserted again, so registering an existing alternative name moves it to the new
    // primary.
    if (alt_names.find_exact(alt_name) != nullptr) {
        if (!alt_names.has_upper_entry(alt_name)) {
            throw std::runtime_error(out_of_sync("register_alt_terminal_name", alt_name));
        }
        alt_names.erase(alt_name);
    }
    // Look-ups try primary names before alternative ones, so an alternative name equal to a
    // primary name is never reached through any_name2terminal_modification.
    alt_names.insert(alt_name, primary_name);
}

// Works like register_alt_terminal_name on the GPMAW map; unlike residue GPMAW names, these are
// keyed by end only, not by residue.
void ModificationTranslator::register_gpmaw_terminal_name(const std::string& gpmaw_name,
                                                          const std::string& primary_name,
                                                          int terminal) {
    check_terminal_index(terminal, "register_gpmaw_terminal_name");
    if (gpmaw_name.empty()) {
        throw ModificationTranslatorParameterError(
            "register_gpmaw_terminal_name: gpmaw_term_name cannot be empty.");
    }
    if (primary_name.empty()) {
        throw ModificationTranslatorParameterError(
            "register_gpmaw_terminal_name: primary_term_name cannot be empty.");
    }
    // Unlike the alternative-name refusal, this message does not name the end.
    if (terminal_names_[terminal].find_exact(primary_name) == nullptr) {
        throw ModificationTranslatorError(
            "The name '" + primary_name + "' is not a registered terminal modification.",
            primary_name);
    }
    CaseFoldedMap<std::string>& gpmaw_names = gpmaw_terminal_names_[terminal];
    if (gpmaw_names.find_exact(gpmaw_name) != nullptr) {
        if (!gpmaw_names.has_upper_entry(gpmaw_name)) {
            throw std::runtime_error(
                out_of_sync_at("register_gpmaw_terminal_name", terminal, gpmaw_name));
        }
        gpmaw_names.erase(gpmaw_name);
    }
    gpmaw_names.insert(gpmaw_name, primary_name);
}

// Any-case look-up; the out-of-sync message is passed as a lambda, so it is built only if
// find_any_case calls it.
const TerminalModificationPtr* ModificationTranslator::find_terminal(std::string_view name,
                                                                     int terminal) const {
    // The message names name2terminal_modification whichever public method calls this.
    return terminal_names_[terminal].find_any_case(
        name, [&] { return out_of_sync_at("name2terminal_modification", terminal, name); });
}

const std::string* ModificationTranslator::find_alt_terminal_name(std::string_view name,
                                                                  int terminal) const {
    return alt_terminal_names_[terminal].find_any_case(
        name, [&] { return out_of_sync_at("any_name2terminal_modification", terminal, name); });
}

// Resolves primary names in any case; an unknown name throws with the name attached.
TerminalModificationPtr ModificationTranslator::name2terminal_modification(std::string_view name,
                                                                           int terminal) const {
    check_terminal_index(terminal, "name2terminal_modification");
    if (const TerminalModificationPtr* record = find_terminal(name, terminal)) {
        return *record;
    }
    throw ModificationTranslatorError(unknown_terminal_modification(name, terminal),
                                      std::string(name));
}

TerminalModificationPtr ModificationTranslator::try_name2terminal_modification(
    std::string_view name, int terminal) const {
    // Range errors name the throwing form's operation.
    check_terminal_index(terminal, "name2terminal_modification");
    if (const TerminalModificationPtr* record = find_terminal(name, terminal)) {
        return *record;
    }
    return null_terminal_modification();
}

// Primary names first, then alternative names; the alternative name's primary goes through
// name2terminal_modification, so a dangling primary throws with the primary's name, not the one
// asked for.
TerminalModificationPtr ModificationTranslator::any_name2terminal_modification(
    std::string_view name, int terminal) const {
    check_terminal_index(terminal, "any_name2terminal_modification");
    if (const TerminalModificationPtr* record = find_terminal(name, terminal)) {
        return *record;
    }
    const std::string* primary = find_alt_terminal_name(name, terminal);
    if (primary == nullptr) {
        throw ModificationTranslatorError(unknown_terminal_modification(name, terminal),
                                          std::string(name));
    }
    return name2terminal_modification(*primary, terminal);
}

// Asks the second translator first and returns its record if non-null; otherwise resolves here
// like the throwing form but returns the null record instead of failing. The second translator
// runs before this range check, so a bad index is first met there.
TerminalModificationPtr ModificationTranslator::try_any_name2terminal_modification(
    std::string_view name, int terminal, const ModificationTranslator* second) const {
    if (second != nullptr) {
        TerminalModificationPtr record = second->try_any_name2terminal_modification(name, terminal);
        if (record) {
            return record;
        }
    }
    check_terminal_index(terminal, "any_name2terminal_modification");
    if (const TerminalModificationPtr* record = find_terminal(name, terminal)) {
        return *record;
    }
    // A dangling primary yields the null record rather than throwing.
    if (const std::string* primary = find_alt_terminal_name(name, terminal)) {
        if (const TerminalModificationPtr* record = find_terminal(*primary, terminal)) {
            return *record;
        }
    }
    return null_terminal_modification();
}

// Resolves GPMAW name to primary name to record; the name matches in any case, and a GPMAW name
// whose primary was deleted throws from name2terminal_modification.
TerminalModificationPtr ModificationTranslator::gpmaw_name2terminal_modification(
    std::string_view gpmaw_name, int terminal) const {
    check_terminal_index(terminal, "gpmaw_name2terminal_modification");
    const std::string* primary = gpmaw_terminal_names_[terminal].find_any_case(gpmaw_name, [&] {
        return out_of_sync_at("gpmaw_name2terminal_modification", terminal, gpmaw_name);
    });
    if (primary == nullptr) {
        throw ModificationTranslatorError("No GPMAW translation for " + terminal_letter(terminal) +
                                              "-terminal name '" + std::string(gpmaw_name) +
                                              "' registered.",
                                          std::string(gpmaw_name));
    }
    return name2terminal_modification(*primary, terminal);
}

// Exact key match; an unknown key gives an empty weak pointer, and a found one still has to be
// locked.
std::weak_ptr<TerminalModification> ModificationTranslator::key2terminal_modification(
    std::string_view key, int terminal) const {
    check_terminal_index(terminal, "key2terminal_modification");
    const auto& keys = terminal_keys_[terminal];
    auto found = keys.find(key);
    return found == keys.end() ? std::weak_ptr<TerminalModification>() : found->second;
}

// No check_terminal_index here: .at() throws std::out_of_range for a bad index, and a negative one
// becomes a huge size_t that also fails.
const ModificationTranslator::TerminalNames& ModificationTranslator::terminal_modifications(
    int terminal) const {
    return terminal_names_.at(static_cast<std::size_t>(terminal)).entries();
}

// Files a complex under complex_name with the terminal modification's primary name and either a
// residue modification name with residue_no 0 or no name with residue_no in 1..kResidueCount, plus
// the form.
void ModificationTranslator::register_terminal_mod_complex(const std::string& complex_name,
                                                           const std::string& terminal_mod_name,
                                                           int terminal, int residue_no,
                                                           const std::string& residue_mod_name,
                                                           bool d_form) {
    check_terminal_index(terminal, "register_terminal_mod_complex");
    // Filed under the record's own primary name, so that chain ends find it by that name.
    const std::string primary = name2terminal_modification(terminal_mod_name, terminal)->name;
    if (!residue_mod_name.empty()) {
        if (residue_no != 0) {
            throw ModificationTranslatorParameterError(
                "register_terminal_mod_complex: If you specify a residue modification name, "
                "residue_no must be 0.");
        }
        // The residue modification name must match exactly.
        if (residue_names_.find_exact(residue_mod_name) == nullptr) {
            throw ModificationTranslatorError(
                "register_terminal_mod_complex: The residue "
                "modification name '" +
                    residue_mod_name + "' is not registered.",
                residue_mod_name);
        }
    } else {
        check_range<ModificationTranslatorParameterError>(
            residue_no, 1, kResidueCount, "register_terminal_mod_complex: residue_no");
    }
    const std::string key = composite_key(primary, residue_no, residue_mod_name, d_form);
    auto& composite_keys = complex_composite_keys_[terminal];
    // Content already registered under some name: the call returns without effect, so a second
    // complex name for the same content is never filed.
    if (composite_keys.contains(key)) {
        return;
    }
    // The complex is stored by name and the key maps its content back to that name.
    terminal_complexes_[terminal].insert(
        complex_name, TerminalComplex{primary, residue_no, residue_mod_name, d_form});
    composite_keys.emplace(key, complex_name);
}

// Any-case look-up by complex name, returning a copy of the complex.
TerminalComplex ModificationTranslator::name2terminal_mod_complex(std::string_view complex_name,
                                                                  int terminal) const {
    check_terminal_index(terminal, "name2terminal_mod_complex");
    const TerminalComplex* complex = terminal_complexes_[terminal].find_any_case(complex_name, [&] {
        return out_of_sync_at("name2terminal_mod_complex", terminal, complex_name);
    });
    if (complex == nullptr) {
        throw ModificationTranslatorError(
            "No terminal complex named '" + std::string(complex_name) + "' registered.",
            std::string(complex_name));
    }
    return *complex;
}

// Reverse look-up from content to complex name; terminal_mod_name is not resolved here, so it must
// equal the stored primary exactly, e.g. "x" does not find a complex filed under "X".
std::string ModificationTranslator::terminal_complex_uniprot_name(
    int terminal, const std::string& terminal_mod_name, int residue_no,
    const std::string& residue_mod_name, bool d_form) const {
    check_terminal_index(terminal, "terminal_complex_uniprot_name");
    const std::string key = composite_key(terminal_mod_name, residue_no, residue_mod_name, d_form);
    const auto& composite_keys = complex_composite_keys_[terminal];
    auto found = composite_keys.find(key);
    if (found == composite_keys.end()) {
        throw ModificationTranslatorError("No terminal complex matching '" + key + "' registered.",
                                          terminal_mod_name);
    }
    // The complex name filed at registration.
    return found->second;
}

}  // namespace quorvane
