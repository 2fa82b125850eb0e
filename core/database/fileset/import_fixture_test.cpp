// The import of a fixed file set (testdata/import_fixture.*, made by
// tools/make_import_fixture.py), twice, with rows changed in between by another connection as
// a user or another program would change them: edited and renamed locally, stored under
// identifiers and structure keys in lower or mixed case, a second row whose identifier
// differs from another's only in case, rows deleted. The log of both imports and every stored row,
// read afterwards through a connection of the test's own, must be what
// testdata/import_fixture.expected holds: the import as it was before it was made to take the same
// time for every record.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "core/database/fileset/modification_import.h"
#include "testlib/file_text.h"
#include "testlib/modification_database_fixture.h"

namespace quorvane {
namespace {

const char* const kFixture = "fileset/testdata/import_fixture";

// What a user or another program changes between the two imports.
const char* const kChangesBetween = R"(
update modifications set primary_name = 'Hyp4', is_local_edit = 'Y' where primary_name = 'Hyp';
update modifications set id = lower(id) where primary_name = 'Palm';
update alt_mod_names set modification_id = lower(modification_id)
 where modification_id = '2774B1D95B9CDF1B931804A7BEAE0950';
update uniprot_terminal_names set terminal_mod_id = lower(terminal_mod_id)
 where terminal_mod_id = '2774B1D95B9CDF1B931804A7BEAE0950';
update alt_mod_names set id = 'c1A00000000000000000000000000004'
 where id = 'C1A00000000000000000000000000004';
update uniprot_terminal_names set id = lower(id) where name = 'Serine amide';
insert into alt_mod_names
       (id, alternative_name, modification_id, transform, comments, is_local_edit, is_enabled)
select lower(id), 'Kac-copy', modification_id, null, 'copy', 'N', 'Y'
  from alt_mod_names where alternative_name = 'Kac';
update alt_mod_names set alternative_name = 'Carboxamide', is_local_edit = 'Y'
 where alternative_name = 'Amide';
update uniprot_terminal_names set is_local_edit = 'Y' where name = 'N-acetylserine';
delete from alt_mod_names where alternative_name = 'pY';
delete from modifications where primary_name = 'OMe';
update modifications set structure_key = lower(structure_key) where primary_name = 'Lys(Me)';
update modifications set structure_key = lower(substr(structure_key, 1, 3)) || substr(structure_key, 4)
 where primary_name = 'Lys(Ac)';
)";

// A stored value on one line: NULL, a number as SQLite holds it, or the text with its line
// breaks and tabs spelled out.
std::string value_text(sqlite3_stmt* row, int column) {
    switch (sqlite3_column_type(row, column)) {
        case SQLITE_NULL:
            return "NULL";
        case SQLITE_INTEGER:
            return std::to_string(sqlite3_column_int64(row, column));
        case SQLITE_FLOAT: {
            char text[40];
            std::snprintf(text, sizeof text, "%.17g", sqlite3_column_double(row, column));
            return text;
        }
        default:
            break;
    }
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    std::string text = "'";
    for (const char* c = bytes; *c != '\0'; ++c) {
        text += *c == '\r'   ? std::string("\\r")
                : *c == '\n' ? std::string("\\n")
                : *c == '\t' ? std::string("\\t")
                             : std::string(1, *c);
    }
    return text + "'";
}

// Every row of the tables in rowid order, read through a connection of its own.
std::string stored_rows(const std::string& file) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::string text;
    for (const char* table :
         {"modifications", "alt_mod_names", "uniprot_terminal_names", "database_version"}) {
        text += std::string("table ") + table + "\n";
        sqlite3_stmt* row = nullptr;
        const std::string select = std::string("select rowid, * from ") + table + " order by rowid";
        EXPECT_EQ(sqlite3_prepare_v2(db, select.c_str(), -1, &row, nullptr), SQLITE_OK);
        while (sqlite3_step(row) == SQLITE_ROW) {
            for (int column = 0; column < sqlite3_column_count(row); ++column) {
                text += (column > 0 ? "|" : "") + value_text(row, column);
            }
            text += "\n";
        }
        sqlite3_finalize(row);
    }
    sqlite3_close(db);
    return text;
}

class ImportFixtureTest : public test::ModificationDatabaseFixture {
  protected:
    void TearDown() override {
        modification_import().end(false);
        ModificationDatabaseFixture::TearDown();
    }

    // The log of one whole import of the fixture, accepted: a line per record.
    static std::string import_log() {
        const std::string sd = std::string(kFixture) + ".sdf";
        const std::string alt_names = std::string(kFixture) + ".altnames.tsv";
        const std::string uniterms = std::string(kFixture) + ".uniterms.tsv";
        ModificationImport& import = modification_import();
        import.begin(sd.c_str(), alt_names.c_str(), uniterms.c_str());
        std::string log;
        do {
            import.import_record();
            if (!import.message().empty()) {
                log += std::string(1, import.data_type()) + " " + import.action() + " " +
                       import.message() + "\n";
            }
        } while (import.more() != 0);
        import.end(true);
        return log;
    }
};

TEST_F(ImportFixtureTest, LogAndStoredRowsAreAsBefore) {
    std::string actual = "first import\n" + import_log();
    test::run_sql(database_file(), kChangesBetween);
    actual += "second import\n" + import_log();
    actual += stored_rows(database_file());
    EXPECT_EQ(actual, test::file_text(std::string(kFixture) + ".expected"));
}

}  // namespace
}  // namespace quorvane
