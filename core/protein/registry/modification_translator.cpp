// The registry as a whole and its residue side; the terminal side is in
// terminal_modifications.cpp.

#include "core/protein/registry/modification_translator.h"

#include <stdexcept>
#include <utility>

#include "core/base/text_utils.h"
#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/mdl/mdl_reader.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/errors.h"
#include "core/protein/residues/residue_definitions.h"
#include "core/protein/residues/residue_table.h"

namespace quorvane {
namespace {

// Put before the name of a record that is replaced while something still holds it, so its name
// differs from that of the record registered in its place.
const std::string kExpiredPrefix = "<expired>";
const std::string kOutOfSync = ": Upper- and lowercase name maps out of sync ('";
const std::string kOutOfSyncEnd = "').";
const std::string kNotRegisteredModification = "' is not a registered modification.";

// For operation "register_alt_name" and name "Foo" this gives "register_alt_name: Upper- and
// lowercase name maps out of sync ('Foo').".
std::string out_of_sync(std::string_view operation, std::string_view name) {
    return std::string(operation) + kOutOfSync + std::string(name) + kOutOfSyncEnd;
}

// Both slots filled: a gap would leave the builder without one of the two joins.
bool has_two_attachment_points(const std::shared_ptr<const Molecule>& structure) {
    return structure && structure->attachment_points.size() == 2 &&
           structure->attachment_points[0] != nullptr && structure->attachment_points[1] != nullptr;
}

}  // namespace

// The checks and the record's construction come before any map changes. A name already registered
// in exactly this case is replaced: the old record is unregistered and, if still in use, renamed
// with the expired prefix. A name that differs only in case is kept beside the new one.
ResidueModificationPtr ModificationTranslator::register_modification(
    const std::string& name_argument, const std::string& uniprot_name,
    const std::string& uniprot_name_dform, char residue_letter,
    std::shared_ptr<const Molecule> structure, const std::string& structure_key,
    const std::string& structure_key_mirrored) {
    // A copy: the caller may pass the name of the very record this call renames.
    const std::string name = name_argument;
    if (name.empty()) {
        throw ModificationTranslatorError("register_modification: name cannot be empty.", name);
    }
    // Either form may lack a UniProt name, but one shared non-empty name would lead to both forms.
    if (!uniprot_name.empty() && uniprot_name == uniprot_name_dform) {
        throw ModificationTranslatorError(
            "register_modification: Uniprot names cannot be identical for the L- and D-form of "
            "a residue.",
            name);
    }
    const int residue_number = letter2residue_number(residue_letter);
    if (!has_two_attachment_points(structure)) {
        throw ModificationTranslatorError(
            "register_modification: The residue structure is invalid. It must have exactly two "
            "attachment points.",
            name);
    }
    // Made before anything changes: computing its formula may fail.
    auto record = std::make_shared<ResidueModification>(
        this, name, std::move(structure), uniprot_name, uniprot_name_dform, residue_number);
    if (residue_names_.find_exact(name) != nullptr) {
        unregister_residue_modification(name, "register_modification", true);
    }
    // insert never replaces, and the exact name was removed just above, so a false result here
    // means the maps disagree.
    if (!residue_names_.insert(name, record)) {
        throw std::runtime_error(
            "Internal logic error: Residue modification map insert failed even though a "
            "duplicate check was performed.");
    }
    // These come after the insert because register_alt_name refuses a primary name that is not
    // registered. The D form's UniProt name is filed with the D-form transform.
    if (!uniprot_name.empty()) {
        register_alt_name(uniprot_name, name, kNoTransform);
    }
    if (!uniprot_name_dform.empty()) {
        register_alt_name(uniprot_name_dform, name, kDForm);
    }
    // An empty key would make every look-up of "" find this record.
    for (const std::string* key : {&structure_key, &structure_key_mirrored}) {
        // The mirrored key is filed only beside a non-empty plain key. Each filed key is
        // remembered on the record so that unregistering removes exactly these entries.
        if (!structure_key.empty() && !key->empty()) {
            residue_keys_.emplace(*key, record);
            record->registered_keys_.push_back(*key);
        }
    }
    return record;
}

ResidueModificationPtr ModificationTranslator::register_modification_molfile(
    const std::string& name, const std::string& uniprot_name, const std::string& uniprot_name_dform,
    char residue_letter, std::istream& molfile, const std::string& structure_key,
    const std::string& structure_key_mirrored) {
    // Reads the MDL molfile into a fresh molecule and registers it as register_modification does.
    auto structure = std::make_shared<Molecule>("", default_periodic_table());
    MdlReader::instance().read(molfile, *structure);
    return register_modification(name, uniprot_name, uniprot_name_dform, residue_letter,
                                 std::move(structure), structure_key, structure_key_mirrored);
}

void ModificationTranslator::unregister_residue_modification(const std::string& name,
                                                             const char* operation,
                                                             bool expire_if_used) {
    // Every exact entry must have its upper-case entry; a missing one is an internal
    // inconsistency, reported as std::runtime_error.
    if (!residue_names_.has_upper_entry(name)) {
        throw std::runtime_error(out_of_sync(operation, name));
    }
    ResidueModificationPtr record = *residue_names_.find_exact(name);
    // Held here and by the name map; any further holder is a user.
    if (expire_if_used && record.use_count() > 2) {
        record->name = kExpiredPrefix + name;
    }
    for (const std::string& key : record->registered_keys_) {
        auto entry = residue_keys_.find(key);
        // Only entries that still point to this record are erased, so a key that maps to another
        // record is left to that record.
        if (entry != residue_keys_.end() && entry->second.lock() == record) {
            residue_keys_.erase(entry);
        }
    }
    record->registered_keys_.clear();
    // Alternative and GPMAW names leading to this name are not removed; a later look-up through
    // them finds no record under it.
    residue_names_.erase(name);
    terminal_complex_key_cache_.clear();
}

void ModificationTranslator::delete_residue_modification(const std::string& name_argument) {
    const std::string name = name_argument;
    const ResidueModificationPtr* record = residue_names_.find_exact(name);
    if (record == nullptr) {
        throw ModificationTranslatorParameterError("Cannot delete residue modification '" + name +
                                                   "'. It is not registered.");
    }
    // record points into the map and adds no count, so a count above one means a holder outside
    // the registry. Unlike a replacement, a deletion refuses such a record rather than expiring
    // it.
    if (record->use_count() > 1) {
        throw ModificationTranslatorParameterError("Cannot delete residue modification '" + name +
                                                   "'. It is in use.");
    }
    unregister_residue_modification(name, "delete_residue_modification", false);
}

void ModificationTranslator::rename_residue_modification(const std::string& name_argument,
                                                         const std::string& new_name_argument) {
    const std::string name = name_argument;
    const std::string new_name = new_name_argument;
    const ResidueModificationPtr* found = residue_names_.find_exact(name);
    if (found == nullptr) {
        throw ModificationTranslatorParameterError("Cannot rename residue modification '" + name +
                                                   "'. It is not registered.");
    }
    // The new name must be free in exactly this case; a name that differs only in case may exist
    // already and is kept.
    if (new_name.empty() || residue_names_.find_exact(new_name) != nullptr) {
        throw ModificationTranslatorParameterError(
            "Cannot rename residue modification '" + name + "' to '" + new_name +
            "'. The new name is empty or registered already.");
    }
    if (!residue_names_.has_upper_entry(name)) {
        throw std::runtime_error(out_of_sync("rename_residue_modification", name));
    }
    // Copied before the erase, which destroys the map entry that found points to.
    const ResidueModificationPtr record = *found;
    residue_names_.erase(name);
    residue_names_.insert(new_name, record);
    record->name = new_name;
    // Alternative and GPMAW names store the primary name as text, so each one is rewritten. The
    // key map holds the record itself and needs no change.
    alt_names_.for_each_value([&](AltName& alt) {
        if (alt.primary == name) {
            alt.primary = new_name;
        }
    });
    gpmaw_names_.for_each_value([&](std::string& primary) {
        if (primary == name) {
            primary = new_name;
        }
    });
    // Passes the rename on to the terminal complexes, then empties their key cache.
    rename_in_terminal_complexes(name, new_name, -1);
    terminal_complex_key_cache_.clear();
}

void ModificationTranslator::register_alt_name(const std::string& alt_name,
                                               const std::string& primary_name, char transform) {
    if (alt_name.empty()) {
        throw ModificationTranslatorParameterError("register_alt_name: alt_name cannot be empty.");
    }
    if (primary_name.empty()) {
        throw ModificationTranslatorParameterError(
            "register_alt_name: primary_mod_name cannot be empty.");
    }
    if (transform != kDForm && transform != kNoTransform) {
        throw ModificationTranslatorParameterError(
            "register_alt_name: Unsupported mod. transform. Only 'd' (D-form) or empty transform "
            "allowed.");
    }
    if (residue_names_.find_exact(primary_name) == nullptr) {
        throw ModificationTranslatorError("The name '" + primary_name + kNotRegisteredModification,
                                          primary_name);
    }
    // An existing entry for this exact alternative name is replaced unless that would take away a
    // UniProt name. For the same primary, registering its L UniProt name with the D transform, or
    // its D name without a transform, is refused. For another primary that is still registered,
    // taking either of its UniProt names is refused.
    if (const AltName* existing = alt_names_.find_exact(alt_name)) {
        const std::string registered_primary = existing->primary;
        // An entry whose modification was deleted since holds no UniProt name any more.
        if (const ResidueModificationPtr* found = find_residue(registered_primary)) {
            const ResidueModification& owner_record = **found;
            if (registered_primary == primary_name) {
                if ((transform == kDForm && alt_name == owner_record.uniprot_name) ||
                    (transform == kNoTransform && alt_name == owner_record.uniprot_name_dform)) {
                    // The plain transform is shown as an empty text in the message.
                    const std::string shown =
                        transform == kNoTransform ? "" : std::string(1, transform);
                    throw ModificationTranslatorError(
                        "'" + alt_name + "' alternative name with transform '" + shown +
                            "' conflicts with Uniprot name configuration for '" +
                            owner_record.name + "'.",
                        alt_name);
                }
            } else if (alt_name == owner_record.uniprot_name ||
                       alt_name == owner_record.uniprot_name_dform) {
                throw ModificationTranslatorError(
                    "You cannot register '" + alt_name + "' as an alternative name for '" +
                        primary_name + "'. It is already registered as a Uniprot name for '" +
                        registered_primary + "'.",
                    alt_name);
            }
        }
        if (!alt_names_.has_upper_entry(alt_name)) {
            throw std::runtime_error(out_of_sync("register_alt_name", alt_name));
        }
        // Erased first because insert never replaces.
        alt_names_.erase(alt_name);
    }
    alt_names_.insert(alt_name, AltName{primary_name, transform});
}

void ModificationTranslator::register_gpmaw_name(const std::string& gpmaw_name,
                                                 const std::string& primary_name) {
    if (gpmaw_name.empty()) {
        throw ModificationTranslatorParameterError(
            "register_gpmaw_name: gpmaw_name cannot be empty.");
    }
    if (primary_name.empty()) {
        throw ModificationTranslatorParameterError(
            "register_gpmaw_name: primary_mod_name cannot be empty.");
    }
    const ResidueModificationPtr* record = residue_names_.find_exact(primary_name);
    if (record == nullptr) {
        throw ModificationTranslatorError("The name '" + primary_name + kNotRegisteredModification,
                                          primary_name);
    }
    // The key is the base residue's letter followed by the GPMAW name, so one GPMAW name can lead
    // to different records on different residues. With letter K and name "Ac" the key is "KAc".
    const std::string key = residue_letter((*record)->residue_number) + gpmaw_name;
    // A key already present in exactly this case is replaced by the new primary name.
    if (gpmaw_names_.find_exact(key) != nullptr) {
        if (!gpmaw_names_.has_upper_entry(key)) {
            throw std::runtime_error(out_of_sync("register_gpmaw_name", key));
        }
        gpmaw_names_.erase(key);
    }
    gpmaw_names_.insert(key, primary_name);
}

// Exact case first, then the first registered name with the same upper-case form.
const ResidueModificationPtr* ModificationTranslator::find_residue(std::string_view name) const {
    return residue_names_.find_any_case(name,
                                        [&] { return out_of_sync("name2modification", name); });
}

const ModificationTranslator::AltName* ModificationTranslator::find_alt_name(
    std::string_view name) const {
    return alt_names_.find_any_case(name,
                                    [&] { return out_of_sync("any_name2modification", name); });
}

ResidueModificationPtr ModificationTranslator::name2modification(std::string_view name) const {
    if (const ResidueModificationPtr* record = find_residue(name)) {
        return *record;
    }
    throw ModificationTranslatorError(
        "No modification named '" + std::string(name) + "' registered.", std::string(name));
}

ResidueModificationPtr ModificationTranslator::try_name2modification(std::string_view name) const {
    if (const ResidueModificationPtr* record = find_residue(name)) {
        return *record;
    }
    return null_residue_modification();
}

// Primary names win over alternative names, and the transform tells the caller which form the name
// meant. An alternative name whose primary is no longer registered ends in name2modification's
// ModificationTranslatorError.
ResidueModificationPtr ModificationTranslator::any_name2modification(std::string_view name,
                                                                     char& transform) const {
    if (const ResidueModificationPtr* record = find_residue(name)) {
        transform = kNoTransform;
        return *record;
    }
    const AltName* alt = find_alt_name(name);
    if (alt == nullptr) {
        throw ModificationTranslatorError(
            "'" + std::string(name) + "' cannot be mapped to a residue modification.",
            std::string(name));
    }
    transform = alt->transform;
    return name2modification(alt->primary);
}

ResidueModificationPtr ModificationTranslator::try_any_name2modification(
    std::string_view name, char& transform, const ModificationTranslator* second) const {
    // The second registry is asked first and wins when it finds the name; it is asked without a
    // further registry of its own.
    if (second != nullptr) {
        ResidueModificationPtr record = second->try_any_name2modification(name, transform);
        if (record) {
            return record;
        }
    }
    if (const ResidueModificationPtr* record = find_residue(name)) {
        transform = kNoTransform;
        return *record;
    }
    // An alternative name whose primary is gone is passed over rather than thrown on.
    if (const AltName* alt = find_alt_name(name)) {
        if (const ResidueModificationPtr* record = find_residue(alt->primary)) {
            transform = alt->transform;
            return *record;
        }
    }
    // kNotFound tells the caller that neither registry knows the name.
    transform = kNotFound;
    return null_residue_modification();
}

ResidueModificationPtr ModificationTranslator::gpmaw_name2modification(std::string_view gpmaw_name,
                                                                       char residue_letter) const {
    // Built the same way register_gpmaw_name builds it, then looked up in any case.
    const std::string key = residue_letter + std::string(gpmaw_name);
    const std::string* primary = gpmaw_names_.find_any_case(
        key, [&] { return out_of_sync("gpmaw_name2modification", key); });
    if (primary == nullptr) {
        throw ModificationTranslatorError("No GPMAW translation for modification name '" +
                                              std::string(gpmaw_name) + "' on residue '" +
                                              char_for_message(residue_letter) + "' registered.",
                                          std::string(gpmaw_name));
    }
    return name2modification(*primary);
}

std::weak_ptr<ResidueModification> ModificationTranslator::key2modification(
    std::string_view key) const {
    auto found = residue_keys_.find(key);
    // An empty weak pointer when no record is filed under the key. The map only observes records,
    // so the caller locks the result to use it.
    return found == residue_keys_.end() ? std::weak_ptr<ResidueModification>() : found->second;
}

// Records still held elsewhere live on with their owner pointer unchanged, so one that came from
// the default registry still reports it.
void ModificationTranslator::clear() {
    residue_names_.clear();
    residue_keys_.clear();
    alt_names_.clear();
    gpmaw_names_.clear();
    // Each of the two terminal slots has its own maps.
    for (int terminal = 0; terminal < 2; ++terminal) {
        terminal_names_[terminal].clear();
        terminal_keys_[terminal].clear();
        alt_terminal_names_[terminal].clear();
        terminal_complexes_[terminal].clear();
        complex_composite_keys_[terminal].clear();
        gpmaw_terminal_names_[terminal].clear();
    }
    terminal_complex_key_cache_.clear();
}

ModificationTranslator& default_translator() {
    // A function-local static, made on first use and shared by the whole process.
    static ModificationTranslator translator;
    return translator;
}

std::vector<std::string>& unmapped_modification_names() {
    // The same process-wide list on every call.
    static std::vector<std::string> names;
    return names;
}

// For example 'K' with "Ac" gives "KAc", and ' ' with empty text gives " ".
std::string prefix_char(char c, std::string_view text) {
    std::string result(1, c);
    result += text;
    return result;
}

}  // namespace quorvane
