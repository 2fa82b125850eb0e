#pragma once
// Test helper: a stand-in for the modification database behind ModificationDatabaseServices.
// It holds a few rows and answers the look-ups as the database would, counting the calls and
// keeping what they were given. Rows stand in the order of their record ids.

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
        // "-" for none, as the database writes it.
        std::string unique_extra_key = "-";
    };

    // The database's modifications; their names count as used names too.
    std::vector<Row> rows;
    // Further used names, namespace character first, any case.
    std::vector<std::string> other_names;

    int key_loads = 0;
    int choices = 0;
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
            const Keys keys = keys_of(row);
            bool wanted = false;
            for (std::size_t i = 0; i < structure_keys.size(); ++i) {
                wanted = wanted || match(row, keys, terminal_endpoints[i], structure_keys[i]) > 0;
            }
            if (wanted) {
                register_row(row, keys);
            }
        }
    }

    std::vector<std::string> choose_modifications_by_keys(
        const std::vector<std::string>& terminal_endpoints,
        const std::vector<std::string>& structure_keys) override {
        ++choices;
        endpoints_given = terminal_endpoints;
        keys_given = structure_keys;
        std::vector<std::string> names;
        for (std::size_t i = 0; i < structure_keys.size(); ++i) {
            // A key match before a D-form match, no unique extra key before one, then row order.
            const Row* best = nullptr;
            int best_rank = 0;
            for (const Row& row : rows) {
                const int found =
                    match(row, keys_of(row), terminal_endpoints[i], structure_keys[i]);
                const int rank = found == 0 ? 0 : found * 2 + (row.unique_extra_key == "-");
                if (rank > best_rank) {
                    best = &row;
                    best_rank = rank;
                }
            }
            names.push_back(best != nullptr ? best->name : "");
            if (best != nullptr && !registered(*best)) {
                register_row(*best, keys_of(*best));
            }
        }
        return names;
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

  private:
    struct Keys {
        std::string key;
        std::string mirrored;
    };

    static Keys keys_of(const Row& row) {
        Keys keys;
        quorvane::structure_keys(*row.structure, keys.key,
                                 row.endpoint == " " ? &keys.mirrored : nullptr);
        return keys;
    }

    // 2 for the row's key at its endpoint, 1 for a residue row's D-form key, else 0.
    static int match(const Row& row, const Keys& keys, const std::string& endpoint,
                     const std::string& key) {
        if (endpoint != row.endpoint) {
            return 0;
        }
        if (key == keys.key) {
            return 2;
        }
        return row.endpoint == " " && key == keys.mirrored ? 1 : 0;
    }

    static bool registered(const Row& row) {
        if (row.endpoint == " ") {
            const auto found = default_translator().try_name2modification(row.name);
            return found && found->name == row.name;
        }
        const auto found = default_translator().try_name2terminal_modification(
            row.name, row.endpoint == "N" ? 0 : 1);
        return found && found->name == row.name;
    }

    static void register_row(const Row& row, const Keys& keys) {
        if (row.endpoint == " ") {
            default_translator().register_modification(row.name, "", "", row.residue_letter,
                                                       row.structure, keys.key, keys.mirrored);
        } else {
            default_translator().register_terminal_modification(
                row.name, row.endpoint == "N" ? 0 : 1, row.structure, keys.key);
        }
    }
};

}  // namespace quorvane::test
