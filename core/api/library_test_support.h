#pragma once
// The fixture of the tests that call the library's exports: a new modification database, and
// the library as a new process has it before and after each test, so that no test sees what an
// earlier one registered, prepared or limited.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "core/api/library_state.h"
#include "core/api/vantrel_desktop.h"
#include "core/database/modification_loading.h"
#include "core/structure/modification_tools/modification_tools.h"
#include "testlib/modification_database_fixture.h"

namespace quorvane::test {

// A row as the import or the administration program would have written it: a residue
// modification of the residue, or with residue ' ' a terminal modification at the endpoint.
inline std::string modification_insert_sql(const std::string& id, const std::string& name,
                                           char residue, const std::string& molfile,
                                           char endpoint = ' ') {
    std::string key;
    std::string dform_key;
    molfile_structure_keys(molfile, key, dform_key);
    const StructureCheckResult check = endpoint == ' '
                                           ? run_structure_check(molfile, "MOD", residue)
                                           : run_structure_check(molfile, "TRM", endpoint);
    std::string quoted;
    for (const char c : molfile) {
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    }
    return "insert into modifications (id, primary_name, structure, mw, fmla, structure_key, "
           "structure_key_dform, residue_code, terminal_endpoint) values ('" +
           id + "', '" + name + "', '" + quoted + "', " + std::to_string(check.average_mass) +
           ", '" + check.formula + "', '" + key + "', '" + dform_key + "', '" + residue + "', '" +
           endpoint + "');";
}

// RDKit's formula of the row `name` of a table "name<TAB>formula" that a generator under tools/
// wrote, as the library writes formulas: "C16H23N3O4" becomes "C16 H23 N3 O4".
inline std::string rdkit_formula(const std::string& table_path, const std::string& name) {
    std::ifstream table(table_path);
    for (std::string row, formula; std::getline(table, row, '\t') && table >> formula;
         table.ignore()) {
        if (row != name) {
            continue;
        }
        std::string spaced;
        for (const char c : formula) {
            if (std::isupper(static_cast<unsigned char>(c)) && !spaced.empty()) {
                spaced += ' ';
            }
            spaced += c;
        }
        return spaced;
    }
    return "(" + name + " not in " + table_path + ")";
}

// One record of an import as VntlDsk_import_record reports it.
struct ImportedRecord {
    char data_type;
    char action;
    std::string message;
};

class LibraryFixture : public ModificationDatabaseFixture {
  public:
    // The text of a unary protein function, or "error: " and the library's error text.
    static std::string protein_function(const std::string& protein, int code) {
        const char* result = nullptr;
        int length = 0;
        if (VntlDsk_unary_protein_func(protein.c_str(), code, nullptr, &result, &length) != 0) {
            return std::string("error: ") + VntlDsk_latest_error_message();
        }
        return std::string(result, static_cast<std::size_t>(length));
    }

    // The text of a unary protein function with options (null for none); a failure fails the
    // test and gives an empty text.
    static std::string result_of(const std::string& protein, int code, const char* options) {
        const char* result = nullptr;
        int length = 0;
        EXPECT_EQ(VntlDsk_unary_protein_func(protein.c_str(), code, options, &result, &length), 0)
            << VntlDsk_latest_error_message();
        return result == nullptr ? std::string()
                                 : std::string(result, static_cast<std::size_t>(length));
    }

    // Imports the file set (an empty name: no such file) into the database in use through the
    // library's exports, and accepts it; the records the import reported on.
    static std::vector<ImportedRecord> import_file_set(const std::string& sd,
                                                       const std::string& alt_names,
                                                       const std::string& uniterms) {
        const auto name = [](const std::string& file) {
            return file.empty() ? nullptr : file.c_str();
        };
        std::vector<ImportedRecord> records;
        if (VntlDsk_begin_import(name(sd), name(alt_names), name(uniterms)) != 0) {
            ADD_FAILURE() << VntlDsk_latest_error_message();
            return records;
        }
        unsigned char more = 1;
        while (more != 0) {
            char data_type = 0;
            char action = 0;
            const char* message = nullptr;
            if (VntlDsk_import_record(&more, &data_type, &action, &message) != 0) {
                ADD_FAILURE() << VntlDsk_latest_error_message();
                break;
            }
            if (message != nullptr && *message != '\0') {
                records.push_back({data_type, action, message == nullptr ? "" : message});
            }
        }
        EXPECT_EQ(VntlDsk_end_import(1), 0) << VntlDsk_latest_error_message();
        return records;
    }

  protected:
    void SetUp() override {
        ModificationDatabaseFixture::SetUp();
        VntlDsk_reset();
    }
    void TearDown() override {
        // Statements prepared on the connection would keep it from closing.
        library_state().sql_statements.clear();
        VntlDsk_set_result_limit(0);
        VntlDsk_reset();
        ModificationDatabaseFixture::TearDown();
    }
};

}  // namespace quorvane::test
