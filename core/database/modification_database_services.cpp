/*
 * Each member of DatabaseModificationServices passes its arguments unchanged to the free function
 * of the same name from modification_loading, and hands back any result. The protein and structure
 * layers thus reach the modification database only through the ModificationDatabaseServices
 * interface. database_modification_services returns one function-local static instance.
 */
#include "core/database/modification_database_services.h"

#include "core/database/modification_loading.h"

namespace quorvane {

void DatabaseModificationServices::load_modifications_by_keys(
    const std::vector<std::string>& terminal_endpoints,
    const std::vector<std::string>& structure_keys) {
    // The quorvane:: qualification picks the free function; unqualified, lookup would find this
    // member first and the call would recurse.
    quorvane::load_modifications_by_keys(terminal_endpoints, structure_keys);
}

std::vector<std::string> DatabaseModificationServices::choose_modifications_by_keys(
    const std::vector<std::string>& terminal_endpoints,
    const std::vector<std::string>& structure_keys) {
    return quorvane::choose_modifications_by_keys(terminal_endpoints, structure_keys);
}

void DatabaseModificationServices::find_known_modification_names(
    const std::vector<std::string>& names, std::set<std::string>& known_names) {
    quorvane::find_known_modification_names(names, known_names);
}

DatabaseModificationServices& database_modification_services() {
    static DatabaseModificationServices services;
    return services;
}

}  // namespace quorvane
