#pragma once
// Test helper: a stand-in for the modification database behind ModificationDatabaseServices.
// It holds a few rows and answers the two look-ups as the database would, counting the calls
// and keeping what they were given.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/base/text_utils.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/registry/modification.h"
#include "core/protein/registry/modification_database_services.h"
#include "core/protein/registry/modification_translator.h"

namespace quorvane::test {

class FakeModificationDatabase : public ModificationDatabaseServices {
  public:
    struct Row {
        std::string endpoint;  // " ", "N" or "C"
        std::string name;
        char residue_letter = ' ';  // residue modifications only
        std::shared_ptr<const Molecule> structure;
    };

    // The database's modifications; their names count as used names too.
    std::vector<Row> rows;
    // Further used names, namespace character first, any case.
    std::vector<std::string> other_names;

    int key_loads = 0;
    int name_look_ups = 0;
    std::vector<std::string> endpoints_given;
    std::vector<std::string> keys_given;
    std::vector<std::string> names_given;

    void load_modifications_by_keys(const std::vector<std::string>& terminal_endpoints,
                                    const std::vector<std::string>& structure_keys) override {
        ++key_loads;
        endpoints_given = terminal_endpoints;
        keys_given = structure_keys;
        for (const Row& row : rows) {
            std::string key;
            std::string mirrored;
            quorvane::structure_keys(*row.structure, key,
                                     row.endpoint == " " ? &mirrored : nullptr);
            bool wanted = false;
            for (std::size_t i = 0; i < structure_keys.size(); ++i) {
                wanted = wanted || (terminal_endpoints[i] == row.endpoint &&
                                    (structure_keys[i] == key ||
                                     (row.endpoint == " " && structure_keys[i] == mirrored)));
            }
            if (!wanted) {
                continue;
            }
            if (row.endpoint == " ") {
                default_translator().register_modification(row.name, "", "", row.residue_letter,
                                                           row.structure, key, mirrored);
            } else {
                default_translator().register_terminal_modification(
                    row.name, row.endpoint == "N" ? 0 : 1, row.structure, key);
            }
        }
    }

    void find_known_modification_names(const std::vector<std::string>& names,
                                       std::set<std::string>& known_names) override {
        ++name_look_ups;
        names_given = names;
        known_names.clear();
        std::set<std::string> used;
        for (const Row& row : rows) {
            used.insert(to_upper(row.endpoint + row.name));
        }
        for (const std::string& name : other_names) {
            used.insert(to_upper(name));
        }
        for (const std::string& name : names) {
            if (used.contains(to_upper(name))) {
                known_names.insert(to_upper(name));
            }
        }
    }
};

}  // namespace quorvane::test
