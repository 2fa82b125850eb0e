#pragma once
// The modification database behind the look-up interface of the protein and structure layers.

#include <set>
#include <string>
#include <vector>

#include "core/protein/registry/modification_database_services.h"

namespace quorvane {

// Forwards to load_modifications_by_keys, choose_modifications_by_keys and
// find_known_modification_names of the process-wide modification database, which opens on the
// first look-up.
class DatabaseModificationServices final : public ModificationDatabaseServices {
  public:
    void load_modifications_by_keys(const std::vector<std::string>& terminal_endpoints,
                                    const std::vector<std::string>& structure_keys) override;
    std::vector<std::string> choose_modifications_by_keys(
        const std::vector<std::string>& terminal_endpoints,
        const std::vector<std::string>& structure_keys) override;
    void find_known_modification_names(const std::vector<std::string>& names,
                                       std::set<std::string>& known_names) override;
};

// The process-wide instance; it holds no state of its own.
DatabaseModificationServices& database_modification_services();

}  // namespace quorvane
