#include "core/database/modification_database.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "testlib/expect_error.h"
#include "testlib/modification_database_files.h"
#include "testlib/modification_database_fixture.h"
#include "testlib/process_threads.h"

namespace quorvane {
namespace {

using sqlite3x::database_error;
using sqlite3x::SqlCommand;
using sqlite3x::SqlReader;
using test::make_modification_database;
using test::run_sql;

// This mirrors check_version's refusal text with "5" as the required version, so a change to that
// message must also be made here.
std::string version_message(const std::string& version) {
    return "The database is version '" + version +
           "'. This version of Vantrel requires a database that is version '5'. However, if you "
           "only need to export data, this version of Vantrel can export data from databases "
           "of version '3', '4', and '5' via the export API.";
}

// The first column of every row of the select, on the library's connection.
std::vector<std::string> column(const std::string& sql) {
    // The command and reader are local, so no statement stays prepared after the call to block a
    // later close, which would fail as CloseRefusedWhileStatementsArePrepared shows.
    SqlCommand select(modification_database().connection, sql);
    std::vector<std::string> values;
    for (SqlReader reader = select.open_reader(); reader.read();) {
        values.push_back(reader.get_text(0));
    }
    return values;
}

// The objects are listed in the order kTemporaryObjects creates them, the order temporary_objects
// reads back by rowid.
const std::vector<std::string> kTemporaryObjects{"temp_names", "temp_ids",   "temp_keys", "mods_v",
                                                 "altnames_v", "uniterms_v", "keymap_v"};

std::vector<std::string> temporary_objects() {
    return column(
        "select name from sqlite_temp_master where type in ('table', 'view') "
        "order by rowid;");
}

class ModificationDatabaseTest : public test::ModificationDatabaseFixture {};

// The fixture leaves monitoring off, so a complete open sets up the connection and the temporary
// objects but starts no thread.
TEST_F(ModificationDatabaseTest, CompleteOpenPreparesTheConnection) {
    open_modification_database(true);
    const ModificationDatabase& database = modification_database();
    EXPECT_TRUE(database.open);
    EXPECT_EQ(database.monitor, nullptr);  // monitoring off: no thread
    EXPECT_EQ(temporary_objects(), kTemporaryObjects);
    EXPECT_EQ(column("pragma foreign_keys;"), std::vector<std::string>{"1"});
    EXPECT_EQ(column("pragma temp_store;"), std::vector<std::string>{"2"});
    // A negative cache size is in KiB: -32768 asks for 32768 KiB, that is 32 MiB.
    EXPECT_EQ(column("pragma cache_size;"), std::vector<std::string>{"-32768"});
    // The temporary objects are in memory, not in the file.
    EXPECT_EQ(column("select count(*) from sqlite_master where name like 'temp%' or name like "
                     "'%\\_v' escape '\\';"),
              std::vector<std::string>{"0"});
    // The open flag returns before any SQL runs; creating the objects a second time would fail
    // because they already exist.
    open_modification_database(true);  // open already: nothing happens
    EXPECT_EQ(temporary_objects(), kTemporaryObjects);
}

// The temporary objects die with the connection, so this second open succeeds only by making all
// seven again.
TEST_F(ModificationDatabaseTest, ReopeningAfterCloseMakesTheTemporaryObjectsAgain) {
    open_modification_database(true);
    close_modification_database();
    EXPECT_EQ(modification_database().connection, nullptr);
    EXPECT_FALSE(modification_database().open);
    open_modification_database(true);
    EXPECT_TRUE(modification_database().open);
    EXPECT_EQ(temporary_objects(), kTemporaryObjects);
}

TEST_F(ModificationDatabaseTest, MissingFileIsNamed) {
    const std::string missing = folder_.file("none.database");
    use_database(missing, false);
    // connect checks that the file exists before opening; otherwise SQLITE_OPEN_CREATE would
    // create an empty file at this path.
    EXPECT_ERROR(open_modification_database(false), std::runtime_error,
                 "Vantrel Desktop database file '" + missing + "' does not exist.");
    EXPECT_EQ(modification_database().connection, nullptr);
    EXPECT_FALSE(std::filesystem::exists(missing));  // not created by the attempt
}

// A connect-only open skips check_version, so a version "4" file can be read. A complete open
// fails in check_version, before any temporary object is made.
TEST_F(ModificationDatabaseTest, OlderVersionIsReadableButRefusedForCompleteOpen) {
    const std::string old = folder_.file("old.database");
    make_modification_database(old, "4");
    run_sql(old, "insert into modifications (id, primary_name) values ('A1', 'Acetyl');");
    use_database(old, false);
    open_modification_database(false);
    EXPECT_EQ(column("select primary_name from modifications where id <> '';"),
              std::vector<std::string>{"Acetyl"});
    EXPECT_ERROR(open_modification_database(true), std::runtime_error, version_message("4"));
    // The refusal keeps the connection, and it still reads.
    EXPECT_NE(modification_database().connection, nullptr);
    EXPECT_FALSE(modification_database().open);
    EXPECT_EQ(column("select version_string from database_version;"),
              std::vector<std::string>{"4"});
    // The kept connection means connect is skipped, and the same version check refuses again with
    // the same text.
    EXPECT_ERROR(open_modification_database(true), std::runtime_error, version_message("4"));
}

// The version is compared as exact text, so surrounding spaces, "5.0", an empty string or quotes
// all fail.
TEST_F(ModificationDatabaseTest, VersionTextMustBeExactlyFive) {
    for (const std::string version : {"5 ", " 5", "5.0", "", "'5'"}) {
        // Each case gets its own file name from the version's length and its first character's
        // code: "5 " gives "v253", " 5" gives "v232", "5.0" gives "v353", "'5'" gives "v339", and
        // "" gives "v00".
        const std::string file = folder_.file("v" + std::to_string(version.size()) +
                                              std::to_string(static_cast<int>(version[0])));
        make_modification_database(file, version);
        use_database(file, false);
        EXPECT_ERROR(open_modification_database(true), std::runtime_error,
                     version_message(version));
    }
    // With no row, reader.read() is false and the empty-table message is thrown before any
    // comparison.
    run_sql(database_file(), "delete from database_version;");
    use_database(database_file(), false);
    EXPECT_ERROR(open_modification_database(true), std::runtime_error,
                 "No data in version table DATABASE_VERSION.");
}

TEST_F(ModificationDatabaseTest, FileThatIsNotADatabase) {
    const std::string text = folder_.file("notes.database");
    std::ofstream(text) << "These are not the modifications you are looking for.\n";
    use_database(text, false);
    EXPECT_ERROR(open_modification_database(true), database_error,
                 "The modification database \"" + text +
                     "\" cannot be read: it is damaged, or it is no database of this program. "
                     "SQLite's reason: file is not a database");
    EXPECT_FALSE(modification_database().open);
    // The file is left as it was.
    std::ifstream in(text);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "These are not the modifications you are looking for.");
}

TEST_F(ModificationDatabaseTest, FolderInPlaceOfTheFileCannotBeOpened) {
    const std::string folder = folder_.file("folder.database");
    std::filesystem::create_directory(folder);
    use_database(folder, false);
    EXPECT_ERROR(open_modification_database(false), database_error,
                 "The modification database \"" + folder +
                     "\" cannot be opened: it is a folder, not a database file.");
    // The failed open leaves no connection, so the next open connects anew.
    EXPECT_EQ(modification_database().connection, nullptr);
}

// The other connection's exclusive transaction holds the lock. The busy timeout makes the open
// wait, then check_version's read fails outside the try, so SQLite's text comes through unwrapped.
TEST_F(ModificationDatabaseTest, LockedDatabaseWaitsThenReportsSqlite) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(database_file().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin exclusive transaction;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_ERROR(open_modification_database(true), database_error, "database is locked");
    EXPECT_FALSE(modification_database().open);
    sqlite3_exec(other, "commit;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The connection survived the refusal, so connect is skipped and only the version check and
    // the object creation run.
    open_modification_database(true);  // continues on the kept connection
    EXPECT_TRUE(modification_database().open);
}

TEST_F(ModificationDatabaseTest, ReadOnlyFileOpensForReadingAndRefusesWrites) {
    // Inside the child, exit code 4 signals that the version could not be read. stderr must hold
    // exactly the write refusal. The complete open succeeds because the temporary objects go to
    // the in-memory temp schema, not to the read-only file.
    test::make_read_only(database_file(), folder_.path());
    // Root writes read-only files; the check runs in a child process as an ordinary user.
    EXPECT_EXIT(
        {
            test::become_ordinary_user();
            open_modification_database(true);
            if (column("select version_string from database_version;") !=
                std::vector<std::string>{"5"}) {
                std::_Exit(4);
            }
            std::fputs(test::message_of<database_error>([] {
                           execute_sql(
                               "insert into modifications (id, primary_name) "
                               "values ('B', 'b');");
                       }).c_str(),
                       stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "^attempt to write a readonly database$");
}

TEST_F(ModificationDatabaseTest, FailedCompleteOpenStartsCleanNextTime) {
    // With xlation_ids renamed, the statement that creates temp_ids fails after temp_names already
    // exists. abandon_open can then close the connection because nothing else holds it.
    run_sql(database_file(), "alter table xlation_ids rename to xlation_ids_away;");
    EXPECT_ERROR(open_modification_database(true), std::runtime_error,
                 "Opening modification database: no such table: xlation_ids");
    EXPECT_EQ(modification_database().connection, nullptr);
    run_sql(database_file(), "alter table xlation_ids_away rename to xlation_ids;");
    open_modification_database(true);
    EXPECT_EQ(temporary_objects(), kTemporaryObjects);
}

// The connect-only open comes first so that a statement can be prepared on the connection before
// the failing complete open.
TEST_F(ModificationDatabaseTest, FailedOpenKeptByPreparedStatementsDropsTheTemporaryObjects) {
    run_sql(database_file(), "alter table xlation_ids rename to xlation_ids_away;");
    open_modification_database(false);
    {
        // A statement of another user of the connection (the SQL pass-through) keeps it open.
        SqlCommand pending(modification_database().connection, "select 1;");
        EXPECT_ERROR(open_modification_database(true), std::runtime_error,
                     "Opening modification database: no such table: xlation_ids");
        EXPECT_NE(modification_database().connection, nullptr);
        // sqlite3_close refused because of the pending statement, so abandon_open dropped the
        // objects instead. That lets the next complete open on this same connection create them
        // without an "already exists" error.
        EXPECT_TRUE(temporary_objects().empty());
        execute_sql("alter table xlation_ids_away rename to xlation_ids;");
        open_modification_database(true);
        EXPECT_EQ(temporary_objects(), kTemporaryObjects);
    }
}

// close_modification_database throws sqlite3_errmsg's text before changing anything, so both the
// open flag and the connection stay as they were.
TEST_F(ModificationDatabaseTest, CloseRefusedWhileStatementsArePrepared) {
    open_modification_database(true);
    {
        SqlCommand pending(modification_database().connection, "select 1;");
        EXPECT_ERROR(close_modification_database(), database_error,
                     "unable to close due to unfinalized statements or unfinished backups");
        EXPECT_TRUE(modification_database().open);
        EXPECT_NE(modification_database().connection, nullptr);
    }
    // Once the pending statement's scope has ended, nothing is prepared and the close succeeds.
    close_modification_database();
    EXPECT_EQ(modification_database().connection, nullptr);
}

TEST_F(ModificationDatabaseTest, ExecuteSqlNeedsAConnection) {
    // With no connection, the command fails before any SQL is prepared.
    EXPECT_ERROR(execute_sql("select 1;"), database_error, "database is not open");
    open_modification_database(false);
    EXPECT_ERROR(execute_sql("select name from nowhere;"), database_error,
                 "no such table: nowhere");
}

// Foreign keys are enforced only because connect turns them on. Deleting M1 fails because U1
// refers to it.
TEST_F(ModificationDatabaseTest, SchemaKeepsTheUsersData) {
    open_modification_database(true);
    // The import does not set the flags; the defaults make its rows enabled, not local edits.
    execute_sql("insert into modifications (id, primary_name) values ('M1', 'Acetyl');");
    EXPECT_EQ(column("select is_enabled || is_local_edit from modifications where id = 'M1';"),
              std::vector<std::string>{"YN"});
    // A reference to no modification is the empty id, which the schema provides.
    execute_sql(
        "insert into uniprot_terminal_names (id, name, terminal_mod_id, residue_mod_id) "
        "values ('U1', 'N-acetylalanine', 'M1', '');");
    EXPECT_ERROR(execute_sql("insert into alt_mod_names (id, alternative_name, modification_id) "
                             "values ('A1', 'Ac', 'missing');"),
                 database_error, "FOREIGN KEY constraint failed");
    // The CHECK is case-sensitive: lower-case 'y' is refused.
    EXPECT_ERROR(execute_sql("update modifications set is_enabled = 'y' where id = 'M1';"),
                 database_error, "CHECK constraint failed: is_enabled in ('Y', 'N')");
    EXPECT_ERROR(execute_sql("insert into modifications (id, primary_name) values ('M1', 'x');"),
                 database_error, "UNIQUE constraint failed: MODIFICATIONS.id");
    EXPECT_ERROR(execute_sql("delete from modifications where id = 'M1';"), database_error,
                 "FOREIGN KEY constraint failed");
    // The names the upgrade and the administration program rely on.
    EXPECT_EQ(column("select name from sqlite_master where sql like '%\"STRUCTURE\"%';"),
              std::vector<std::string>{"MODIFICATIONS"});
    EXPECT_EQ(column("select name from pragma_table_info('alt_mod_names') order by cid;"),
              (std::vector<std::string>{"id", "alternative_name", "modification_id", "transform",
                                        "comments", "is_local_edit", "is_enabled"}));
}

// The monitor watches the database's folder, which has a trailing '/', and not only the file. A
// new, unrelated file there still raises changed, while monitor_crashed stays low.
TEST_F(ModificationDatabaseTest, MonitoredOpenWatchesTheDatabaseFolder) {
    use_database(database_file(), true);
    open_modification_database(true);
    ModificationDatabase& database = modification_database();
    ASSERT_NE(database.monitor, nullptr);
    EXPECT_EQ(database.monitor->directory(), folder_.path().string() + "/");
    EXPECT_EQ(database.monitor->file_name(), "mods.database");
    std::ofstream(folder_.file("backup.txt")) << "written by another program\n";
    EXPECT_TRUE(test::wait_for(database.changed));
    EXPECT_FALSE(database.monitor_crashed.load());
}

// For a name without '/', split_file_name gives "./" as the folder. The working folder is restored
// at the end so that later tests resolve paths as before.
TEST_F(ModificationDatabaseTest, BareFileNameIsWatchedInTheCurrentFolder) {
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path());
    use_database("mods.database", true);
    open_modification_database(true);
    ModificationDatabase& database = modification_database();
    ASSERT_NE(database.monitor, nullptr);
    EXPECT_EQ(database.monitor->directory(), "./");
    EXPECT_EQ(database.monitor->file_name(), "mods.database");
    execute_sql("insert into modifications (id, primary_name) values ('M2', 'Amide');");
    EXPECT_TRUE(test::wait_for(database.changed));
    std::filesystem::current_path(previous);
}

using test::thread_count;
using test::threads_settling_at;

// A monitored open adds exactly one thread, and close stops and joins it. After open, close and
// open again, only one monitor runs. Once monitoring is switched off, the count settles back at
// its starting value and the new open adds no thread.
TEST_F(ModificationDatabaseTest, NoMonitorOutlivesItsOpen) {
    const std::size_t alone = thread_count();
    use_database(database_file(), true);
    open_modification_database(true);
    EXPECT_EQ(threads_settling_at(alone + 1), alone + 1);
    close_modification_database();
    EXPECT_EQ(threads_settling_at(alone), alone);
    open_modification_database(true);
    close_modification_database();
    open_modification_database(true);
    EXPECT_EQ(threads_settling_at(alone + 1), alone + 1);
    // Switched off, a new open starts none.
    use_database(database_file(), false);
    open_modification_database(true);
    EXPECT_EQ(threads_settling_at(alone), alone);
}

}  // namespace
}  // namespace quorvane
