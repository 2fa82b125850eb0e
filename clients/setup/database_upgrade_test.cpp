/*
 * Tests the upgrade and the terminal-name correction on fixture databases copied into temporary
 * folders. The fixture holds a ScopedVariable for VANTREL_DESKTOP_5_HOME, one CoreLibrary and a
 * ProgressReport that records each text. Each test copies a version-4 or shipped database and,
 * where needed, alters it through a separate Connection. It then runs the code and compares rows
 * with the shipped database, the fixture or the file's own earlier text. Failure cases compare the
 * whole file text before and after the call, to show that nothing was written.
 */
#include "clients/setup/database_upgrade.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "clients/setup/setup_database_support.h"
#include "clients/shared/client_test_support.h"
#include "clients/shared/core_library.h"

namespace quorvane::setup {
namespace {

using client::test::client_error_of;
using client::test::file_text;
using client::test::ScopedVariable;
using client::test::TempFolder;
using test::Connection;
using test::copy_database;

// Has no where or order clause, so each use appends its own, and rows from both databases come out
// in the same order.
const std::string kModifications =
    "select id, primary_name, structure, structure_key, structure_key_dform, residue_code, "
    "terminal_endpoint from modifications";
// Compares the stored CREATE TABLE text, so the rename must yield exactly the shipped table
// definition.
const char* const kTableSql = "select sql from sqlite_master where name = 'MODIFICATIONS';";

class DatabaseUpgrade : public ::testing::Test {
  protected:
    // Copies the version-4 fixture into this test's temporary folder and returns the copy's path.
    std::string version4() { return copy_database(folder, test::kVersion4Database); }

    client::test::ScopedVariable home{"VANTREL_DESKTOP_5_HOME", VANTREL_CLIENT_TEST_HOME};
    client::test::TempFolder folder;
    client::CoreLibrary core;
    std::vector<std::string> progress;
    ProgressReport report = [this](const std::string& text) { progress.push_back(text); };
};

TEST_F(DatabaseUpgrade, BackupNameCarriesTheLocalTime) {
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 2;
    time.tm_mday = 4;
    time.tm_hour = 5;
    time.tm_min = 6;
    time.tm_sec = 7;
    EXPECT_EQ(UpgradeBackupFileName("/home/u/db/vantrel_desktop_mod_db.database", time),
              "/home/u/db/BackupBeforeUpgrade_2026-03-04_05-06-07_vantrel_desktop_mod_db.database");
}

TEST_F(DatabaseUpgrade, Version4BecomesTheShippedVersion5) {
    const std::string database = version4();
    const std::string original = file_text(database);
    // now takes its default, the current time, so the backup name is not predicted here.
    const UpgradeResult result = UpgradeDatabase(core, database, report);
    EXPECT_TRUE(result.warnings.empty());
    // All five texts must come, exactly and in this order.
    EXPECT_EQ(progress,
              (std::vector<std::string>{
                  "Upgrading your database...", "DB upgrade: Calculating new structure keys...",
                  "DB upgrade: Saving new structure keys...", "Finalizing DB upgrade...",
                  "Database upgraded successfully."}));

    Connection upgraded(database);
    Connection shipped(test::kShippedDatabase);
    EXPECT_EQ(upgraded.rows("select version_string from database_version;"), "5\n");
    EXPECT_EQ(upgraded.rows(kTableSql), shipped.rows(kTableSql));
    // Same records, and the keys that the default database's import computed.
    const std::string ids =
        " where id in ('', '094D5CF9496DD6F5136D1419020B100A', "
        "'310E289924DEC3ECBC665FE1756C77AB', '753634EC903A501C774201A1460905D6') order by id;";
    // Four rows, the empty-id row among them, so the id list below covers every record.
    EXPECT_EQ(upgraded.rows("select count(*) from modifications;"), "4\n");
    EXPECT_EQ(upgraded.rows(kModifications + ids), shipped.rows(kModifications + ids));
    EXPECT_EQ(upgraded.rows("select count(*) from alt_mod_names;"), "4\n");
    EXPECT_EQ(upgraded.rows("select count(*) from \"idx$upper_names\" where id_ref <> '';"),
              shipped.rows("select count(*) from \"idx$upper_names\" "
                           "where id_ref in (select id from modifications where primary_name in "
                           "('3Hyp', 'Ac', 'Arg(Me)'));"));
    EXPECT_EQ(upgraded.rows("pragma integrity_check;"), "ok\n");

    // The backup beside it is the version-4 database as it was.
    ASSERT_EQ(result.backup_file.rfind(folder / "BackupBeforeUpgrade_", 0), 0u);
    // The last 32 characters are the underscore plus the database's own 31-character file name.
    EXPECT_EQ(result.backup_file.substr(result.backup_file.size() - 32),
              "_vantrel_desktop_mod_db.database");
    Connection backup(result.backup_file);
    Connection fixture(test::kVersion4Database);
    EXPECT_EQ(backup.rows("select version_string from database_version;"), "4\n");
    const char* const old_rows = "select id, molfile, structure_key from modifications;";
    // The backup still has the old molfile column and the old keys, so it holds the state from
    // before the transaction.
    EXPECT_EQ(backup.rows(old_rows), fixture.rows(old_rows));
    EXPECT_EQ(backup.rows("pragma integrity_check;"), "ok\n");
    EXPECT_NE(file_text(database), original);
}

TEST_F(DatabaseUpgrade, ViewsOnTheOldColumnFollowTheRename) {
    const std::string database = version4();
    // The view names molfile; after the upgrade it must read the renamed column, or the select
    // below fails.
    Connection(database).execute(
        "create view my_structures as select primary_name, molfile from modifications "
        "where id <> '' order by primary_name;");
    UpgradeDatabase(core, database, report);
    Connection upgraded(database);
    // The length test only shows that each structure value came through.
    EXPECT_EQ(upgraded.rows("select primary_name, length(structure) > 100 from my_structures;"),
              "3Hyp|1\nAc|1\nArg(Me)|1\n");
}

// A failure before any write (a structure without a key) and one after the keys and the
// column have changed (a trigger that refuses the new version): both leave the file as it was.
TEST_F(DatabaseUpgrade, AFailedUpgradeLeavesTheDatabaseUntouched) {
    struct Case {
        std::string change;
        std::string message_start;
    };
    const Case cases[] = {
        {"update modifications set molfile = 'not a molfile' where primary_name = 'Ac';",
         "Your database could not be upgraded: The structure key of the modification \"Ac\" "
         "(id 310E289924DEC3ECBC665FE1756C77AB) cannot be computed: "},
        {"create trigger keep_version before update on database_version "
         "begin select raise(abort, 'the version is kept'); end;",
         "Your database could not be upgraded: class sqlite3x::database_error: the version is "
         "kept"},
    };
    for (const Case& c : cases) {
        client::test::TempFolder cell;
        const std::string database = copy_database(cell, test::kVersion4Database);
        Connection(database).execute(c.change);
        // The snapshot is taken after the test's own change, so it is the upgrade alone that must
        // leave the file equal.
        const std::string before = file_text(database);
        const std::string message =
            client::test::client_error_of([&] { UpgradeDatabase(core, database, report); });
        EXPECT_EQ(message.rfind(c.message_start, 0), 0u) << message;
        EXPECT_NE(message.find("The database was left unchanged; a backup copy is in \"" +
                               cell.path() + "/BackupBeforeUpgrade_"),
                  std::string::npos)
            << message;
        EXPECT_EQ(file_text(database), before);
        // No leftover rollback journal: the transaction was finished by the rollback, not
        // abandoned.
        EXPECT_FALSE(std::filesystem::exists(database + "-journal"));
        Connection after(database);
        EXPECT_EQ(after.rows("select version_string from database_version;"), "4\n");
        // The column is still named MOLFILE, so the rename was undone too.
        EXPECT_EQ(after.rows("select count(*) from pragma_table_info('modifications') "
                             "where name = 'MOLFILE';"),
                  "1\n");
    }
}

TEST_F(DatabaseUpgrade, ATakenBackupNameStopsBeforeAnyChange) {
    const std::string database = version4();
    // The same now is passed to the naming and to the upgrade, so both fall in the same second and
    // the name surely collides.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    client::test::write_file(UpgradeBackupFileName(database, local), "an earlier backup");
    const std::string before = file_text(database);
    const std::string message =
        client::test::client_error_of([&] { UpgradeDatabase(core, database, report, now); });
    EXPECT_EQ(
        message.rfind("Unable to create backup copy of your database - cannot upgrade it.", 0), 0u)
        << message;
    EXPECT_EQ(file_text(database), before);
    // The earlier file at that name keeps its content.
    EXPECT_EQ(file_text(UpgradeBackupFileName(database, local)), "an earlier backup");
}

TEST_F(DatabaseUpgrade, TerminalNameCorrectionOnlyOfTheShippedWrongState) {
    struct Case {
        std::string name;
        std::string residue_code;
        std::string local_edit;
        bool due;
        std::string after;  // residue code afterwards
    };
    // Only the first case matches the shipped state; a changed residue code, a local edit or a
    // different name each rule the correction out.
    const Case cases[] = {
        {"Asparagine amide", "D", "N", true, "N"},
        {"Asparagine amide", "N", "N", false, "N"},
        {"Asparagine amide", "N", "Y", false, "N"},
        {"Asparagine amide", "D", "Y", false, "D"},
        {"Asparagine amide (mine)", "D", "N", false, "D"},
        {"", "", "", false, ""},  // no such record
    };
    for (const Case& c : cases) {
        client::test::TempFolder cell;
        const std::string database = copy_database(cell, test::kShippedDatabase);
        Connection connection(database);
        // Adds the modification whose id the terminal-name row below uses as terminal_mod_id.
        connection.execute(
            "insert into modifications (id, primary_name, terminal_endpoint) values "
            "('6AB9D0A0EB4A41A1B369B2454DB6DF2F', 'NH2 test', 'C');");
        if (!c.name.empty()) {
            connection.execute(
                "insert into uniprot_terminal_names (id, name, terminal_mod_id, residue_code, "
                "residue_mod_id, residue_transform, is_local_edit) values "
                "('48AE9F53CCE8492D8D58186110F6A96F', '" +
                c.name + "', '6AB9D0A0EB4A41A1B369B2454DB6DF2F', '" + c.residue_code +
                "', '', '', '" + c.local_edit + "');");
        }
        const char* const residue =
            "select residue_code from uniprot_terminal_names "
            "where id = '48AE9F53CCE8492D8D58186110F6A96F';";
        core.CoreSetDbFilename(database);
        // The check only reads, so the correction that follows still finds the same state.
        EXPECT_EQ(CheckTerminalNameRecord(core), c.due) << c.name << c.residue_code;
        EXPECT_EQ(CorrectTerminalNameRecord(core), c.due);
        // Read through the separate connection after the core library's commit; with no record
        // there are no rows at all.
        EXPECT_EQ(connection.rows(residue), c.name.empty() ? "" : c.after + "\n");
        EXPECT_FALSE(CorrectTerminalNameRecord(core));  // a second install changes nothing
    }
}

}  // namespace
}  // namespace quorvane::setup
