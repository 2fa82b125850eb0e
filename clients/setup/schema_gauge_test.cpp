// schema_gauge run as the install runs it: a process with an argument list.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "clients/setup/database_version_probe.h"
#include "clients/setup/setup_database_support.h"
#include "clients/shared/client_test_support.h"
#include "clients/shared/shell_utils.h"

namespace quorvane::setup {
namespace {

using client::test::ensure_application;
using client::test::file_text;
using client::test::TempFolder;
using client::test::write_file;
using test::Connection;
using test::copy_database;

// Runs the gauge as the install does, as its own process given an argument list, and returns its
// exit code, waiting up to kPatience.
int gauge(const std::string& version, const std::string& database) {
    return static_cast<int>(
        client::RunCommandLine(SCHEMA_GAUGE, {version, database}, true, client::test::kPatience));
}

TEST(SchemaGauge, ExitCodesTellSameOtherAndCannotTell) {
    ensure_application();
    client::test::TempFolder folder;
    const std::string v5 = copy_database(folder, test::kShippedDatabase, "v5.database");
    // The name holds spaces, an ampersand and quotes; it still reaches the gauge as one argument.
    const std::string v4 = copy_database(folder, test::kVersion4Database, "v4 & 'quoted'.database");
    const std::string text = folder / "notes.database";
    // A text file is not taken for a database by SQLite, which gives exit code 1 rather than 2.
    write_file(text, "These are my notes, not a database.\n");
    const std::string foreign = folder / "foreign.database";
    // A real SQLite database without the version table is definitely not ours, so it gives 1.
    Connection(foreign).execute("create table t (x); insert into t values (1);");
    const std::string empty_version = copy_database(folder, test::kShippedDatabase, "e.database");
    // An empty version table cannot be told apart, so it gives 2 and not 1.
    Connection(empty_version).execute("delete from database_version;");
    const std::string v5_blank = copy_database(folder, test::kShippedDatabase, "b.database");
    // The stored "5 " differs from "5" only by a trailing space; the exact comparison makes that
    // another version, exit code 1.
    Connection(v5_blank).execute("update database_version set version_string = '5 ';");

    struct Case {
        std::string version;
        std::string database;
        int exit_code;
    };
    const Case cases[] = {
        {"5", v5, 0},
        {"4", v5, 1},
        {"4", v4, 0},
        {"5", v4, 1},
        {"5", v5_blank, 1},
        {"5", text, 1},
        {"5", foreign, 1},
        {"5", empty_version, 2},
        {"5", folder / "missing.database", 2},
        {"5", folder.path(), 2},
    };
    // For each case that is a regular file, its bytes are compared before and after the run,
    // showing that the gauge only reads.
    for (const Case& c : cases) {
        const bool file = std::filesystem::is_regular_file(c.database);
        const std::string before = file ? file_text(c.database) : "";
        EXPECT_EQ(gauge(c.version, c.database), c.exit_code) << c.version << " " << c.database;
        if (file) {
            EXPECT_EQ(file_text(c.database), before) << "read-only";
        }
    }
    // A single argument is wrong usage, which gives 2.
    EXPECT_EQ(client::RunCommandLine(SCHEMA_GAUGE, {"5"}, true, client::test::kPatience), 2);
}

// Names SQLite would read as a URI or as the in-memory database are the files of that name.
TEST(SchemaGauge, DatabaseNamesAreFileNames) {
    ensure_application();
    client::test::TempFolder folder;
    // x.db holds version 4. If "file:x.db" or "x.db?mode=ro" were read as URIs they would open
    // x.db and answer 1, and ":memory:" would open an empty database; exit 0 shows that each
    // literal file name was read.
    copy_database(folder, test::kVersion4Database, "x.db");
    const std::filesystem::path here = std::filesystem::current_path();
    // The names are relative, so the working directory is moved to the folder and restored at the
    // end.
    std::filesystem::current_path(folder.path());
    for (const std::string name : {"file:x.db", "x.db?mode=ro", ":memory:"}) {
        copy_database(folder, test::kShippedDatabase, name);
        EXPECT_EQ(gauge("5", name), 0) << name;
    }
    std::filesystem::current_path(here);
}

TEST(SchemaGauge, ALockedDatabaseIsNoOtherVersion) {
    ensure_application();
    client::test::TempFolder folder;
    const std::string v5 = copy_database(folder, test::kShippedDatabase);
    Connection holder(v5);
    // The exclusive transaction keeps the lock, so the gauge gives up after its busy wait with 2
    // and never sees the uncommitted '6'.
    holder.execute("begin exclusive; update database_version set version_string = '6';");
    EXPECT_EQ(gauge("5", v5), 2);
    const VersionProbe probe = ProbeDatabaseVersion(SCHEMA_GAUGE, "4", v5);
    EXPECT_EQ(probe.answer, VersionAnswer::unknown);
    EXPECT_EQ(probe.message,
              "Failed to do a database version check on database file \"" + v5 + "\".");
    holder.execute("rollback;");
    // After the rollback the file's version 5 shows again: asking for 4 gives other, asking for 5
    // gives same.
    EXPECT_EQ(ProbeDatabaseVersion(SCHEMA_GAUGE, "4", v5).answer, VersionAnswer::other);
    EXPECT_EQ(ProbeDatabaseVersion(SCHEMA_GAUGE, "5", v5).answer, VersionAnswer::same);
}

TEST(SchemaGauge, AMissingProberIsNoOtherVersion) {
    ensure_application();
    client::test::TempFolder folder;
    const std::string v4 = copy_database(folder, test::kVersion4Database);
    // No program exists at this path, so the probe answers unknown instead of claiming another
    // version.
    const VersionProbe probe = ProbeDatabaseVersion(folder / "schema_gauge", "5", v4);
    EXPECT_EQ(probe.answer, VersionAnswer::unknown);
    EXPECT_EQ(probe.message.rfind("Failed to do a database version check", 0), 0u);
}

}  // namespace
}  // namespace quorvane::setup
