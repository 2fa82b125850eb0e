// What a client cannot reach through the C interface alone: failures of every kind at the
// boundary, the database change check with a real change monitor, and the statement table.
// client_test.c drives the exports themselves through the shared library.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>

#include "core/api/database_changes.h"
#include "core/api/export_boundary.h"
#include "core/api/library_state.h"
#include "core/api/library_test_support.h"
#include "core/api/vantrel_desktop.h"
#include "core/database/modification_database.h"
#include "core/protein/errors.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/expect_error.h"
#include "testlib/process_threads.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

struct NotAStandardError {};

class ApiTest : public test::LibraryFixture {
  protected:
    static std::string latest_error() { return VntlDsk_latest_error_message(); }

    static void register_acetyl() {
        default_translator().register_modification("Acetyl", "", "", 'K', test::acetyl_lysine(), "",
                                                   "");
    }
    static bool acetyl_registered() {
        return default_translator().try_name2modification("Acetyl") != nullptr;
    }
};

TEST_F(ApiTest, EveryFailureBecomesTheStatusAndAClassText) {
    struct Case {
        void (*fail)();
        const char* text;
    };
    const Case cases[] = {
        {[] { throw ProteinError("Chain 2 is empty."); },
         "class quorvane::ProteinError: Chain 2 is empty."},
        {[] { throw sqlite3x::database_error("database is locked"); },
         "class sqlite3x::database_error: database is locked"},
        {[] { throw std::runtime_error("plain"); }, "class std::runtime_error: plain"},
        {[] { throw std::out_of_range("invalid vector<T> subscript"); },
         "class std::out_of_range: invalid vector<T> subscript"},
        {[] { throw std::bad_alloc(); }, "class std::bad_alloc: bad allocation"},
        {[] { throw 42; },
         "class int: The call failed with an exception not derived from std::exception."},
        {[] { throw NotAStandardError(); },
         "class quorvane::(anonymous namespace)::NotAStandardError: The call failed with an "
         "exception not derived from std::exception."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run_export([&](LibraryState&) { c.fail(); }), kExportFailure) << c.text;
        EXPECT_EQ(latest_error(), c.text);
    }
    // A success leaves the text of the last failure.
    EXPECT_EQ(run_export([](LibraryState&) {}), kExportSuccess);
    EXPECT_EQ(latest_error(), cases[std::size(cases) - 1].text);
    VntlDsk_reset();
    EXPECT_EQ(latest_error(), "");
}

TEST_F(ApiTest, ResetEmptiesTheRegistryButKeepsStatementsAndDatabase) {
    ASSERT_EQ(VntlDsk_sql_prepare_statement(0, "select count(*) from modifications;"), 0);
    register_acetyl();
    VntlDsk_reset();
    EXPECT_FALSE(acetyl_registered());
    EXPECT_EQ(VntlDsk_sql_exec_select(0), 0) << latest_error();
    EXPECT_EQ(modification_database().file_name, database_file());
}

TEST_F(ApiTest, StatementTableGrowsToTheHandleAndNoFurther) {
    LibraryState& state = library_state();
    EXPECT_EQ(VntlDsk_sql_close_select(100), 0);
    EXPECT_EQ(state.sql_statements.size(), 101u);
    EXPECT_EQ(VntlDsk_sql_close_select(4096), -1);
    EXPECT_EQ(VntlDsk_sql_close_select(-1), -1);
    EXPECT_EQ(latest_error(), "class std::out_of_range: invalid vector<T> subscript");
    EXPECT_EQ(state.sql_statements.size(), 101u);
    EXPECT_EQ(VntlDsk_sql_close_select(kMaxSqlHandle), 0);
    EXPECT_EQ(state.sql_statements.size(), 4096u);
    // Lower handles never shrink it.
    EXPECT_EQ(VntlDsk_sql_close_select(3), 0);
    EXPECT_EQ(state.sql_statements.size(), 4096u);
}

// A folder given as the database is named, and called a folder, wherever the library meets it
// (SQLite's own reason, "unable to open database", told neither).
TEST_F(ApiTest, AFolderGivenAsTheDatabaseIsNamedAsAFolderForEveryUse) {
    const std::string folder = folder_.file("folder.database");
    std::filesystem::create_directory(folder);
    ASSERT_EQ(VntlDsk_set_db_filename(folder.c_str(), 0), 0) << latest_error();
    const std::string refused = "class sqlite3x::database_error: The modification database \"" +
                                folder +
                                "\" cannot be opened: it is a folder, not a database file.";
    const char* result = nullptr;
    int length = 0;
    EXPECT_EQ(VntlDsk_unary_protein_func("H-A[Foo]G-OH", VNTLDSK_SUM_FORMULA, "", &result, &length),
              -1);
    EXPECT_EQ(latest_error(), refused);
    EXPECT_EQ(VntlDsk_sql_prepare_statement(0, "select version_string from database_version;"), -1);
    EXPECT_EQ(latest_error(), refused);
    const std::string sd = folder_.file("out.sdf");
    EXPECT_EQ(VntlDsk_export_database_to_file(folder.c_str(), sd.c_str(), nullptr, nullptr), -1);
    EXPECT_EQ(latest_error(), refused);
    EXPECT_FALSE(std::filesystem::exists(sd));
}

// SQLite takes an empty file for an empty database. Here it is a database file cut short,
// damaged as one cut anywhere else, wherever the library meets it: a protein that needs the
// database, the SQL pass-through and the export; so is a file of other bytes. The failure
// names the file and calls it damaged, with SQLite's reason. The file stays as it was.
TEST_F(ApiTest, AnEmptyOrDamagedDatabaseFileIsNamedAsDamagedForEveryUse) {
    const struct {
        const char* name;
        std::string content;
        const char* reason;
    } cases[] = {
        {"empty.database", "", "database disk image is malformed (the file is empty)"},
        {"text.database", std::string(4096, 'x'), "file is not a database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder_.file(c.name);
        std::ofstream(file, std::ios::binary) << c.content;
        ASSERT_EQ(VntlDsk_set_db_filename(file.c_str(), 0), 0) << latest_error();
        const std::string damaged = "class sqlite3x::database_error: The modification database \"" +
                                    file +
                                    "\" cannot be read: it is damaged, or it is no database of "
                                    "this program. SQLite's reason: " +
                                    c.reason;
        const char* result = nullptr;
        int length = 0;
        EXPECT_EQ(
            VntlDsk_unary_protein_func("H-A[Foo]G-OH", VNTLDSK_SUM_FORMULA, "", &result, &length),
            -1);
        EXPECT_EQ(latest_error(), damaged);
        EXPECT_EQ(VntlDsk_sql_prepare_statement(0, "select version_string from database_version;"),
                  -1);
        EXPECT_EQ(latest_error(), damaged);
        const std::string sd = folder_.file("out.sdf");
        EXPECT_EQ(VntlDsk_export_database_to_file(file.c_str(), sd.c_str(), nullptr, nullptr), -1);
        EXPECT_EQ(latest_error(), damaged);
        EXPECT_FALSE(std::filesystem::exists(sd));
        EXPECT_EQ(std::filesystem::file_size(file), c.content.size());
    }
    // A statement that fails on a sound database is no damage.
    ASSERT_EQ(VntlDsk_set_db_filename(database_file().c_str(), 0), 0) << latest_error();
    EXPECT_EQ(VntlDsk_sql_prepare_statement(0, "select x from no_such_table;"), -1);
    EXPECT_EQ(latest_error(), "class sqlite3x::database_error: no such table: no_such_table");
}

class MonitoredApiTest : public ApiTest {
  protected:
    void SetUp() override {
        ApiTest::SetUp();
        std::filesystem::create_directory(watched_folder());
        test::make_modification_database(watched_database());
        use_database(watched_database(), true);
        open_modification_database(true);
        ASSERT_NE(modification_database().monitor, nullptr);
    }

    std::string watched_folder() const { return folder_.file("watched"); }
    std::string watched_database() const { return watched_folder() + "/mods.database"; }
    void write_beside_the_database() const {
        std::ofstream(watched_folder() + "/note.txt") << "written by another program\n";
    }
};

TEST_F(MonitoredApiTest, WriteInTheFolderClearsTheRegistryOnce) {
    register_acetyl();
    check_database_changes();  // nothing written yet
    EXPECT_TRUE(acetyl_registered());

    write_beside_the_database();
    ASSERT_TRUE(test::wait_for(modification_database().changed));
    check_database_changes();
    EXPECT_FALSE(acetyl_registered());
    EXPECT_FALSE(modification_database().changed.load());

    register_acetyl();
    check_database_changes();
    EXPECT_TRUE(acetyl_registered());
}

TEST_F(MonitoredApiTest, CrashedMonitorFailsTheNextCheckOnceAfterTakingNoteOfChanges) {
    register_acetyl();
    write_beside_the_database();
    ASSERT_TRUE(test::wait_for(modification_database().changed));
    // Moved, not removed: the open database file keeps a removed folder in existence.
    std::filesystem::rename(watched_folder(), folder_.file("moved"));
    ASSERT_TRUE(test::wait_for(modification_database().monitor_crashed));

    EXPECT_ERROR(check_database_changes(), std::runtime_error,
                 "Change event monitor has crashed with the following error message:The watched "
                 "folder '" +
                     watched_folder() +
                     "/' was moved. Please report this incident to support@quorvane.example.");
    EXPECT_FALSE(acetyl_registered());
    register_acetyl();
    check_database_changes();  // reported once; later calls go on without change detection
    EXPECT_TRUE(acetyl_registered());
}

// A folder left behind may go away: the crash of its monitor is no news about the file that
// took its place, whose next check goes on without a failure.
TEST_F(MonitoredApiTest, TheCrashOfTheMonitorOfAFileLeftIsNotReportedForTheNextFile) {
    std::filesystem::rename(watched_folder(), folder_.file("moved"));
    ASSERT_TRUE(test::wait_for(modification_database().monitor_crashed));
    EXPECT_EQ(VntlDsk_set_db_filename(database_file().c_str(), 1), 0) << latest_error();
    EXPECT_NO_THROW(check_database_changes());
}

TEST_F(MonitoredApiTest, SwitchingFilesStopsTheMonitorAndClosesTheDatabase) {
    const std::size_t threads_with_monitor = test::thread_count();
    EXPECT_EQ(VntlDsk_set_db_filename(watched_database().c_str(), 1), 0) << latest_error();
    EXPECT_TRUE(modification_database().open);  // the same name and flag: nothing happens

    ASSERT_EQ(VntlDsk_sql_exec_dml(-1), -1);
    register_acetyl();
    EXPECT_EQ(VntlDsk_set_db_filename(database_file().c_str(), 1), 0) << latest_error();
    EXPECT_EQ(latest_error(), "");
    EXPECT_FALSE(acetyl_registered());
    EXPECT_EQ(modification_database().connection, nullptr);
    EXPECT_FALSE(modification_database().open);
    EXPECT_EQ(test::threads_settling_at(threads_with_monitor - 1), threads_with_monitor - 1);
    EXPECT_EQ(modification_database().file_name, database_file());

    // The next complete open watches the new folder.
    open_modification_database(true);
    EXPECT_EQ(test::threads_settling_at(threads_with_monitor), threads_with_monitor);
    EXPECT_EQ(modification_database().monitor->directory(), folder_.path().string() + "/");
}

}  // namespace
}  // namespace quorvane
