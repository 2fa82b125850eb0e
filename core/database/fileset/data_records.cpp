/*
 * Each record type registers its string members by lower-case name in the base class's field
 * table. set_field fills members through those pointers, and clear empties them the same way
 * before the subclass applies its defaults. Registration runs in the constructors, so a record's
 * table points into that record.
 */
#include "core/database/fileset/data_records.h"

#include <cctype>

namespace quorvane {

void DataRecord::clear() {
    for (auto& [name, member] : fields_) {
        member->clear();
    }
    apply_defaults();
}

void DataRecord::set_field(const std::string& name, const std::string& value) {
    std::string key = name;
    // Lower-cased because every name is registered in lower case, so "PRIMARY_NAME" finds
    // "primary_name".
    for (char& c : key) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const auto found = fields_.find(key);
    if (found != fields_.end()) {
        *found->second = value;
    }
}

// Registering the same name again would replace the earlier pointer.
void DataRecord::add_field(const std::string& name, std::string& member) {
    fields_[name] = &member;
}

ModRecord::ModRecord() {
    add_field("id", id);
    add_field("primary_name", primary_name);
    add_field("type", type);
    add_field("unique_extra_key", unique_extra_key);
    add_field("uniprot_name", uniprot_name);
    add_field("uniprot_name_dform", uniprot_name_dform);
    add_field("gpmaw_name", gpmaw_name);
    add_field("comments", comments);
    add_field("flags", flags);
}

// A new record keeps empty fields until clear() calls this.
void ModRecord::apply_defaults() {
    type = "X-residue";
    unique_extra_key = "-";
    flags = "NY";
}

AltNameRecord::AltNameRecord() {
    add_field("id", id);
    add_field("alt_name", alt_name);
    add_field("primary_name", primary_name);
    add_field("primary_name_terminal", primary_name_terminal);
    add_field("transform", transform);
    add_field("comments", comments);
    add_field("flags", flags);
}

void AltNameRecord::apply_defaults() {
    flags = "NY";
}

UniTermRecord::UniTermRecord() {
    add_field("id", id);
    add_field("name", name);
    add_field("terminal", terminal);
    add_field("terminal_mod_name", terminal_mod_name);
    add_field("residue_code", residue_code);
    add_field("residue_mod_name", residue_mod_name);
    add_field("residue_transform", residue_transform);
    add_field("comments", comments);
    add_field("flags", flags);
}

void UniTermRecord::apply_defaults() {
    flags = "NY";
}

}  // namespace quorvane
