/*
 * Writes one residue modification row into the modifications table of an SQLite file so that tests
 * can set up database contents directly. ModificationRow carries the row's id, name, residue code
 * and structure, and insert_modification turns the structure into molfile text and two structure
 * keys, then binds all nine columns as text.
 */
#pragma once
// Modification rows written straight into a modification database file, for the tests of the
// registry fill and of everything that reads modifications from the database.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/molecule/mdl/mdl_writer.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/registry/modification.h"

namespace quorvane::test {

// The structure must be non-null, because insert_modification dereferences it.
struct ModificationRow {
    std::string id;
    std::string name;
    std::string residue_code;
    std::shared_ptr<Molecule> structure;
};

// Inserts an enabled residue modification with its structure keys.
inline void insert_modification(const std::string& file, const ModificationRow& row) {
    std::ostringstream molfile;
    MdlWriter::instance().write(*row.structure, molfile);
    std::string key;
    std::string mirrored;
    // Fills the plain key and the mirrored key, which goes into the structure_key_dform column.
    structure_keys(*row.structure, key, &mirrored);
    // The order must match the column list below; terminal endpoint, unique extra and enabled flag
    // get the fixed values " ", "-" and "Y".
    const std::vector<std::string> values{
        row.id, row.name, molfile.str(), row.residue_code, " ", key, mirrored, "-", "Y"};
    sqlite3* connection = nullptr;
    // A failed ASSERT returns only from this helper, so the calling test keeps running after it.
    ASSERT_EQ(sqlite3_open(file.c_str(), &connection), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(connection,
                                 "insert into modifications (id, primary_name, structure, "
                                 "residue_code, terminal_endpoint, structure_key, "
                                 "structure_key_dform, structure_key_unique_extra, is_enabled) "
                                 "values (?, ?, ?, ?, ?, ?, ?, ?, ?);",
                                 -1, &statement, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(connection);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // SQLite parameters are 1-based, and SQLITE_TRANSIENT makes SQLite keep its own copy of
        // each string.
        sqlite3_bind_text(statement, static_cast<int>(i + 1), values[i].c_str(),
                          static_cast<int>(values[i].size()), SQLITE_TRANSIENT);
    }
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(connection);
    sqlite3_finalize(statement);
    sqlite3_close(connection);
}

}  // namespace quorvane::test
