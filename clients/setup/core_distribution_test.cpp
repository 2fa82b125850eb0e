// The core distribution installed into temporary prefixes and removed again, checked through
// the installed library in a process of its own and by comparing the trees before and after.
#include "clients/setup/core_distribution.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "clients/setup/file_checksum.h"
#include "clients/setup/setup_database_support.h"
#include "clients/setup/setup_test_support.h"
#include "clients/setup/uninstall.h"
#include "clients/shared/core_library.h"
#include "testlib/small_file_system.h"

namespace quorvane::setup {
namespace {

namespace fs = std::filesystem;
using client::test::client_error_of;
using client::test::ensure_application;
using client::test::file_text;
using client::test::ScopedVariable;
using client::test::TempFolder;
using client::test::write_file;
using test::Connection;
using test::copy_database;
using test::removal_of;
using test::tree_of;

// An install set laid out as cmake --install stages it: the real core library and database of
// the build, two programs, a document and a library link.
struct InstallSet {
    client::test::TempFolder folder;
    InstallSource source;

    // Builds the bin, lib, db and doc folders the way the core install expects, filled from the
    // build's real library and database.
    InstallSet() {
        for (const char* sub : {"bin", "lib", "db", "doc"}) {
            fs::create_directories(folder / sub);
        }
        fs::copy_file(std::string(VANTREL_CLIENT_TEST_HOME) + "/lib/libvantrel_desktop.so.5",
                      folder / "lib/libvantrel_desktop.so.5");
        // A relative link, which the install has to reproduce as a link and not as a copy.
        fs::create_symlink("libvantrel_desktop.so.5", folder / "lib/libvantrel_desktop.so");
        copy_database(folder, test::kShippedDatabase, "db/vantrel_desktop_mod_db.database");
        write_file(folder / "bin/vantrel-admin", "administration program\n");
        write_file(folder / "bin/hvk-editor", "editor program\n");
        // Only vantrel-admin gets 0755, so that the test below can check that the mode survives
        // the install.
        fs::permissions(folder / "bin/vantrel-admin", fs::perms(0755));
        // A real program that exits with 0, later accepted and run as the previous uninstaller.
        fs::copy_file("/bin/true", folder / "bin/vantrel-setup");
        write_file(folder / "doc/Vantrel_UsersGuide.txt", "guide\n");
        // The hash is taken from this copy, so check_install_set passes until a test changes the
        // file; SCHEMA_GAUGE is the build's prober program.
        source = {folder.path(), GetFileSha256(folder / "db/vantrel_desktop_mod_db.database"),
                  SCHEMA_GAUGE};
    }
};

// Loads the installed core library with the installed home in a process of its own (the
// library keeps process-wide state) and counts the modifications of its database. Returns the
// exit code: 0 when the library found the installed database and read records from it.
int check_installed_core(const std::string& home) {
    // The child does all the work, and the parent only waits for its exit code.
    const pid_t child = fork();
    if (child == 0) {
        int code = 1;
        try {
            // Set in the child only, so the parent's environment and loaded libraries stay as they
            // were.
            setenv("VANTREL_DESKTOP_5_HOME", home.c_str(), 1);
            client::CoreLibrary core;
            core.LoadCoreLibrary();
            // fs::equivalent compares the files themselves, so a different spelling of the same
            // path still counts.
            const bool right_database =
                fs::equivalent(core.GetCoreDbFilename(), home + "/" + kDatabaseFile);
            core.CoreSqlPrepareStatement(0, "select count(*) from modifications where id <> ''");
            core.CoreSqlExecSelect(0);
            // A count above zero proves that records were read from the installed database, not
            // from an empty one.
            const bool has_records = core.CoreSqlNextRecord(0) && core.CoreSqlGetDouble(0, 0) > 0;
            code = right_database && has_records && !core.CoreVersionString().empty() ? 0 : 2;
        } catch (...) {
            // Any exception, from loading the library or from the query, gives exit code 3.
            code = 3;
        }
        // _exit skips the atexit handlers and static destructors of the copied test process.
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // -1 when the child did not end normally, for example when it was killed by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CoreDistribution, JustMeInstallsUnderHomeWorksAndUninstallsToTheSameTree) {
    ensure_application();
    InstallSet set;
    client::test::TempFolder home_folder;
    client::test::ScopedVariable home("HOME", home_folder.path());
    // Unsets XDG_CONFIG_HOME for the test; this install set has no config folder anyway.
    client::test::ScopedVariable config("XDG_CONFIG_HOME", std::nullopt);
    // No ~/.local yet: the install makes it, the uninstall removes it again.
    write_file(home_folder / "notes.txt", "mine\n");
    // The whole home tree is taken before the install, to be compared with the tree after the
    // uninstall.
    const auto before = tree_of(home_folder.path());

    const std::string prefix = DefaultInstallPrefix(InstallScope::just_me);
    EXPECT_EQ(prefix, home_folder / ".local");
    const CoreInstallResult result = InstallCoreDistribution(set.source, prefix);
    EXPECT_FALSE(result.upgrade_due);
    EXPECT_TRUE(result.warnings.empty());

    const std::string installed = InstallHome(prefix);
    EXPECT_EQ(file_text(installed + "/" + kDatabaseFile), file_text(test::kShippedDatabase));
    // The program link is relative, pointing from <prefix>/bin into the home.
    EXPECT_EQ(fs::read_symlink(prefix + "/bin/vantrel-admin"),
              "../lib/vantrel-desktop-5/bin/vantrel-admin");
    // Reading through the link gives the installed program's content.
    EXPECT_EQ(file_text(prefix + "/bin/hvk-editor"), "editor program\n");
    EXPECT_FALSE(fs::exists(prefix + "/bin/glimpse-tool"));  // not in this install set
    EXPECT_EQ(fs::read_symlink(installed + "/lib/libvantrel_desktop.so"),
              "libvantrel_desktop.so.5");
    // The 0755 mode given in the install set survives the copy.
    EXPECT_EQ(fs::status(installed + "/bin/vantrel-admin").permissions() & fs::perms::all,
              fs::perms(0755));
    EXPECT_TRUE(fs::exists(prefix + "/" + kManifestFile));
    EXPECT_EQ(check_installed_core(installed), 0);

    const UninstallResult removal = Uninstall(removal_of(prefix));
    EXPECT_TRUE(removal.warnings.empty()) << removal.warnings.front();
    EXPECT_TRUE(removal.kept_changed.empty());
    EXPECT_TRUE(removal.entry_removed);
    // An identical tree means the uninstall also removed .local, which the install had to create.
    EXPECT_EQ(tree_of(home_folder.path()), before);
}

TEST(CoreDistribution, EveryoneIntoARootKeepsTheDatabaseTheUserChanged) {
    ensure_application();
    InstallSet set;
    client::test::TempFolder root;
    const std::string prefix = root / "usr/local";
    // Another package's file inside the prefix, which the uninstall must leave in place.
    fs::create_directories(prefix + "/lib/other");
    write_file(prefix + "/lib/other/keep.so", "someone else's\n");
    const auto before = tree_of(root.path());

    InstallCoreDistribution(set.source, prefix);
    const std::string database = InstallHome(prefix) + "/" + kDatabaseFile;
    // A no-op update plus a new table, so the database file differs from what the install wrote.
    Connection(database).execute(
        "update database_version set version_string = version_string;"
        "create table my_notes (x); insert into my_notes values (1);");
    const std::string changed = file_text(database);
    const std::string ini = prefix + "/" + kUninstallEntryFile;
    UninstallEntry entry;
    entry.display_name = "Vantrel for Spreadsheets";
    // The entry file is written after the install, and the uninstall still removes it.
    WriteUninstallEntry(ini, entry);

    const UninstallResult removal = Uninstall(removal_of(prefix));
    EXPECT_TRUE(removal.warnings.empty());
    // The changed database is reported as kept instead of being deleted.
    EXPECT_EQ(removal.kept_changed, std::vector<std::string>{database});
    EXPECT_FALSE(fs::exists(ini));
    // Exactly the changed database and the folders that hold it are left.
    auto after = tree_of(root.path());
    EXPECT_EQ(after.at("usr/local/lib/vantrel-desktop-5/db/vantrel_desktop_mod_db.database"),
              "file " + changed);
    // Takes away the kept database and the two folders holding it; what remains must match the
    // tree from before the install, lib/other included.
    for (const char* left :
         {"usr/local/lib/vantrel-desktop-5/db/vantrel_desktop_mod_db.database",
          "usr/local/lib/vantrel-desktop-5/db", "usr/local/lib/vantrel-desktop-5"}) {
        after.erase(left);
    }
    EXPECT_EQ(after, before);
}

TEST(CoreDistribution, AFailedInstallThenUninstallLeavesNothingBehind) {
    ensure_application();
    InstallSet set;
    client::test::TempFolder root;
    const std::string prefix = root / "usr/local";
    fs::create_directories(prefix + "/bin");
    // Another program's file where our link goes: the install stops after copying the home.
    write_file(prefix + "/bin/vantrel-admin", "not ours\n");
    const auto before = tree_of(root.path());

    EXPECT_NE(client::test::client_error_of([&] { InstallCoreDistribution(set.source, prefix); }),
              "(no exception)");
    // The home was already copied and recorded when the install stopped.
    EXPECT_TRUE(fs::exists(InstallHome(prefix) + "/lib/libvantrel_desktop.so.5"));
    const UninstallResult removal = Uninstall(removal_of(prefix));
    EXPECT_TRUE(removal.warnings.empty());
    // The uninstall removes everything recorded, while the foreign file and its bin folder stay as
    // they were before.
    EXPECT_EQ(tree_of(root.path()), before);
}

TEST(CoreDistribution, ACorruptInstallSetStopsBeforeAnythingIsMade) {
    ensure_application();
    InstallSet set;
    client::test::TempFolder root;
    // One byte differs from what the build shipped.
    std::fstream database(set.folder / "db/vantrel_desktop_mod_db.database",
                          std::ios::in | std::ios::out | std::ios::binary);
    // Flips the lowest bit of the last byte, which makes the copy's hash differ from the one in
    // source.
    database.seekg(-1, std::ios::end);
    const char last = static_cast<char>(database.get());
    database.seekp(-1, std::ios::end);
    database.put(static_cast<char>(last ^ 1));
    database.close();
    EXPECT_EQ(
        client::test::client_error_of([&] { InstallCoreDistribution(set.source, root.path()); }),
        "Modification database file fails checksum verification. Your install set is "
        "corrupt.");
    // The check runs before anything is created, so the root stays empty.
    EXPECT_TRUE(fs::is_empty(root.path()));
}

// What an install does with a database an earlier install left, and what becomes of it.
// The install set's configuration file replaces the user's copy only whole: on a full disk the
// install stops with the reason and the user's file keeps its text.
TEST(CoreDistribution, AConfigurationCopyOnAFullDiskKeepsTheUsersFile) {
    ensure_application();
    quorvane::test::SmallFileSystem disk;
    // Mount returns a reason when the small file system cannot be made, and the test is then
    // skipped.
    const std::string why = disk.Mount(128);
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    InstallSet set;
    const std::string name = "VantrelForSpreadsheets_default_server_URLs.txt";
    fs::create_directories(set.folder / "config");
    // 20000 bytes, more than the filled disk can take.
    write_file(set.folder / ("config/" + name), std::string(20000, 'u'));
    // Puts the user's configuration folder on the small disk, where the user's own copy already
    // lies.
    ScopedVariable config("XDG_CONFIG_HOME", disk.Folder());
    fs::create_directories(disk.Path("Quorvane/config"));
    const std::string users = disk.Path("Quorvane/config/" + name);
    write_file(users, "the user's servers\n");
    // Fills the remaining space, so writing the new copy has to fail.
    disk.Fill("filler");

    client::test::TempFolder root;
    EXPECT_EQ(client_error_of([&] { InstallCoreDistribution(set.source, root.path()); }),
              "Unable to install the file " + name + ".\n\nCannot write the file \"" + users +
                  "\": No space left on device");
    EXPECT_EQ(file_text(users), "the user's servers\n");
    // One entry left in the folder: the user's file, with no temporary copy beside it.
    EXPECT_EQ(fs::directory_iterator(disk.Path("Quorvane/config"))->path(), users);
    EXPECT_EQ(std::distance(fs::directory_iterator(disk.Path("Quorvane/config")),
                            fs::directory_iterator()),
              1);
}

TEST(CoreDistribution, ExistingDatabasesStayOrMoveToAFreeOldName) {
    ensure_application();
    InstallSet set;
    struct Case {
        const char* name;
        const char* fixture;
        const char* version;  // set in the copy; empty keeps the fixture's
        bool upgrade_due;
        bool moved;
    };
    // Versions 5 and 4 keep the user's file, and 4 is also due for upgrade; version 3 is a
    // definite other version and is moved.
    const Case cases[] = {
        {"version 5", test::kShippedDatabase.c_str(), "", false, false},
        {"version 4", test::kVersion4Database.c_str(), "", true, false},
        {"version 3", test::kShippedDatabase.c_str(), "3", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client::test::TempFolder root;
        const std::string db_folder = InstallHome(root.path()) + "/db";
        fs::create_directories(db_folder);
        const std::string database = db_folder + "/vantrel_desktop_mod_db.database";
        fs::copy_file(c.fixture, database);
        // The new table makes the user's file differ from the shipped one, so keeping and
        // replacing can be told apart.
        Connection(database).execute(
            std::string("create table my_notes (x);") +
            (*c.version
                 ? std::string("update database_version set version_string = '") + c.version + "';"
                 : ""));
        const std::string users = file_text(database);
        // _old_1 is taken, so the move has to use _old_2.
        write_file(db_folder + "/vantrel_desktop_mod_db_old_1.database", "older copy\n");

        const CoreInstallResult result = InstallCoreDistribution(set.source, root.path());
        EXPECT_EQ(result.upgrade_due, c.upgrade_due);
        if (c.moved) {
            EXPECT_EQ(result.moved_database, db_folder + "/vantrel_desktop_mod_db_old_2.database");
            EXPECT_EQ(file_text(result.moved_database), users);
            EXPECT_EQ(file_text(database), file_text(test::kShippedDatabase));
            EXPECT_EQ(result.warnings.size(), 1u);
        } else {
            EXPECT_EQ(file_text(database), users);
        }
        // The user's database, kept or moved, survives the uninstall; the shipped one goes.
        Uninstall(removal_of(root.path()));
        // A kept, changed database survives the uninstall at its own path; after a move, the
        // shipped copy at that path goes and the moved file, which no manifest recorded, stays.
        EXPECT_EQ(fs::exists(database), !c.moved);
        EXPECT_EQ(file_text(c.moved ? result.moved_database : database), users);
        EXPECT_EQ(file_text(db_folder + "/vantrel_desktop_mod_db_old_1.database"), "older copy\n");
    }
}

TEST(CoreDistribution, ADatabaseThatCannotBeMovedOrProbedStopsTheInstallUntouched) {
    ensure_application();
    InstallSet set;
    client::test::TempFolder root;
    const std::string db_folder = InstallHome(root.path()) + "/db";
    fs::create_directories(db_folder);
    const std::string database = db_folder + "/vantrel_desktop_mod_db.database";
    // Puts the shipped database at the database path below the home.
    copy_database(root, test::kShippedDatabase,
                  "lib/vantrel-desktop-5/" + std::string(kDatabaseFile));
    Connection(database).execute("update database_version set version_string = '3';");
    const std::string users = file_text(database);

    // Takes all 999 names, so RenameOldDatabase has none left.
    for (int number = 1; number < 1000; ++number) {
        write_file(GetOldDatabaseName(database, number), "");
    }
    const std::string no_name =
        client::test::client_error_of([&] { KeepOrMoveDatabase(SCHEMA_GAUGE, database); });
    EXPECT_NE(no_name.find("no free \"_old_\" name is left"), std::string::npos) << no_name;
    EXPECT_EQ(file_text(database), users);

    // A prober that cannot be started is no answer: the file is neither moved nor replaced.
    set.source.prober = root / "missing/schema_gauge";
    const std::string failed =
        client::test::client_error_of([&] { InstallCoreDistribution(set.source, root.path()); });
    EXPECT_EQ(failed.rfind("Failed to do a database version check on database file", 0), 0u)
        << failed;
    EXPECT_EQ(file_text(database), users);
    // No manifest was written, because the database is settled before anything is made.
    EXPECT_FALSE(fs::exists(root / kManifestFile));
}

TEST(CoreDistribution, AnEarlierUninstallerRunsOnlyFromItsOwnManifest) {
    ensure_application();
    InstallSet set;
    client::test::TempFolder root;
    const std::string prefix = root / "usr/local";
    // The prefix exists, so the manifest's root is the prefix itself.
    fs::create_directories(prefix);
    InstallCoreDistribution(set.source, prefix);
    write_file(root / "elsewhere", "not ours\n");
    const std::string ini = prefix + "/" + kUninstallEntryFile;
    const std::string installed = InstallHome(prefix) + "/bin/vantrel-setup";
    struct Case {
        std::string uninstaller;
        std::string taken;
    };
    // Only the exact path of the program the install copied is taken; our link, a foreign file, a
    // path with "..", and an empty entry give nothing.
    const Case cases[] = {
        {installed, installed},
        {prefix + "/bin/vantrel-setup", ""},  // our link, not a program the install made
        {root / "elsewhere", ""},
        {prefix + "/lib/vantrel-desktop-5/bin/../bin/vantrel-setup", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uninstaller);
        UninstallEntry entry;
        entry.uninstaller = c.uninstaller;
        WriteUninstallEntry(ini, entry);
        EXPECT_EQ(PreviousUninstaller(prefix), c.taken);
    }
    // Runs the accepted program, the /bin/true copy, and expects no exception.
    RunPreviousUninstaller(installed, false, false, client::test::kPatience);

    // A program changed since the install is not run either.
    UninstallEntry entry;
    entry.uninstaller = installed;
    WriteUninstallEntry(ini, entry);
    fs::remove(installed);
    // Same path, different content: it is no longer taken, and running it throws.
    fs::copy_file("/bin/false", installed);
    EXPECT_EQ(PreviousUninstaller(prefix), "");
    EXPECT_NE(client::test::client_error_of([&] {
                  RunPreviousUninstaller(installed, false, false, client::test::kPatience);
              }),
              "(no exception)");
}

TEST(CoreDistribution, OldDatabaseNames) {
    // The _old_ number goes between the stem and the extension; a name without an extension just
    // gets it appended.
    EXPECT_EQ(GetOldDatabaseName("/h/db/vantrel_desktop_mod_db.database", 1),
              "/h/db/vantrel_desktop_mod_db_old_1.database");
    EXPECT_EQ(GetOldDatabaseName("/h/db/notes", 12), "/h/db/notes_old_12");
}

}  // namespace
}  // namespace quorvane::setup
