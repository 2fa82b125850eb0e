// The export's three files and a backup's folder are replaced whole or not at all: on a nearly
// full disk, when the program is killed at any moment, and while other programs save into the
// same folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <thread>

#include "clients/admin/admin_settings.h"
#include "clients/admin/admin_test_support.h"
#include "clients/admin/backup_form.h"
#include "clients/admin/export_files.h"
#include "clients/admin/import_form.h"
#include "clients/admin/main_form.h"
#include "clients/admin/sqlite_data_module_v5.h"
#include "clients/shared/file_utils.h"
#include "clients/shared/replacing_file.h"
#include "testlib/folder_names.h"
#include "testlib/killed_renames.h"
#include "testlib/killed_writes.h"
#include "testlib/small_file_system.h"
#include "testlib/team_members.h"

namespace quorvane::admin {
namespace {

using test::file_text;
using test::kDefaultSet;
using test::write_file;

const char* const kSuffixes[] = {".sdf", ".altnames.tsv", ".uniterms.tsv"};
// What the child processes below are told.
constexpr char kChildDatabase[] = "VANTREL_TEST_EXPORT_DATABASE";
constexpr char kChildSet[] = "VANTREL_TEST_EXPORT_SET";
constexpr char kChildSaves[] = "VANTREL_TEST_SAVES_FILE";
constexpr char kChildKilledBefore[] = "VANTREL_TEST_KILLED_BEFORE_RENAME";

std::string shipped_database() {
    return std::string(VANTREL_CLIENT_TEST_HOME) + "/db/vantrel_desktop_mod_db.database";
}

ExportFileSet set_named(const std::string& base) {
    return {base + kSuffixes[0], base + kSuffixes[1], base + kSuffixes[2]};
}

std::vector<std::string> set_texts(const std::string& base) {
    std::vector<std::string> texts;
    for (const char* suffix : kSuffixes) {
        texts.push_back(file_text(base + suffix));
    }
    return texts;
}

void put_set(const std::string& base, const std::vector<std::string>& texts) {
    for (std::size_t k = 0; k < texts.size(); ++k) {
        write_file(base + kSuffixes[k], texts[k]);
    }
}

// "old" or "new" when the set on disk is one of them whole, else what each file is.
std::string version_of(const std::string& base, const std::vector<std::string>& old_texts,
                       const std::vector<std::string>& new_texts) {
    const std::vector<std::string> texts = set_texts(base);
    if (texts == old_texts) {
        return "old";
    }
    if (texts == new_texts) {
        return "new";
    }
    std::string versions;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        versions += std::string(kSuffixes[k]) + ": " +
                    (texts[k] == old_texts[k]   ? "old "
                     : texts[k] == new_texts[k] ? "new "
                                                : "other ");
    }
    return versions;
}

// The inode under the name; 0 when there is none.
ino_t inode_of(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

std::size_t pages(const std::string& text) {
    return (text.size() + 4095) / 4096;
}

class WholeSets : public ::testing::Test {
  protected:
    WholeSets() {
        test::ensure_widget_application();
        test::core_home();
    }

    // A child process of this test program running one of the disabled tests below.
    void start_child(QProcess& child, const QString& test,
                     const std::vector<std::pair<const char*, std::string>>& variables) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : variables) {
            environment.insert(name, QString::fromStdString(value));
        }
        // Killed, it could not report leaks anyway.
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start("/proc/self/exe",
                    {"--gtest_filter=" + test, "--gtest_also_run_disabled_tests"});
    }

    // Waits for the line the child writes just before it begins; the core home it made, which
    // a killed child leaves behind.
    static std::string wait_until_begun(QProcess& child) {
        std::string home;
        const auto give_up = std::chrono::steady_clock::now() + test::kPatience;
        std::string output;
        while (std::chrono::steady_clock::now() < give_up &&
               output.find("begins\n") == std::string::npos) {
            child.waitForReadyRead(100);
            output += child.readAllStandardOutput().toStdString();
        }
        const std::size_t at = output.find("home ");
        if (at != std::string::npos) {
            home = output.substr(at + 5, output.find('\n', at) - at - 5);
        }
        return home;
    }

    // Puts the old set in place and runs `killed_write`, a writer of the new set killed before
    // its n-th rename, for n = 1, 2, ... until the set is left part new and part old; what each
    // file is then. (A file takes one rename where the file system swaps names, else two.)
    static std::string killed_until_mixed(const std::string& base,
                                          const std::vector<std::string>& old,
                                          const std::vector<std::string>& fresh,
                                          const std::function<void(int)>& killed_write) {
        const std::filesystem::path folder = std::filesystem::path(base).parent_path();
        for (int rename = 1; rename <= 8; ++rename) {
            for (const std::string& name : quorvane::test::folder_names(folder)) {
                if (name.starts_with(".vantrel-staging-")) {
                    std::filesystem::remove_all(folder / name);
                }
            }
            put_set(base, old);
            killed_write(rename);
            const std::string version = version_of(base, old, fresh);
            if (version != "old" && version != "new") {
                return version;
            }
        }
        return "never part new and part old";
    }

    // A writer of the files' new texts in this test's process, killed before its n-th rename.
    static std::function<void(int)> killed_in_renames(const ExportFileSet& files,
                                                      const std::vector<std::string>& fresh) {
        return [files, fresh](int rename) {
            const pid_t child = fork();
            if (child == 0) {
                client::ReplacingFileSet set(
                    {files.structures, files.alt_names, files.uniprot_terminal_names});
                for (std::size_t k = 0; k < fresh.size(); ++k) {
                    write_file(set.StagedName(k), fresh[k]);
                }
                quorvane::test::KilledRenames::KillBefore(rename);
                set.Commit();
                _exit(0);
            }
            waitpid(child, nullptr, 0);
        };
    }

    // What the library's import says when it begins with the set; "(no exception)" when it
    // begins.
    static std::string import_error(const ExportFileSet& files) {
        return test::client_error_of([&] {
            client::core().CoreBeginImport(files.structures, files.alt_names,
                                           files.uniprot_terminal_names);
        });
    }

    // An older set exported as "set/x", then a writer of the shipped set killed between its
    // renames until the set is part new and part old.
    struct HalfReplacedSet {
        std::string base;
        std::vector<std::string> old;
        std::vector<std::string> fresh;
        ExportFileSet files;
        std::string mixed;  // what each file is
    };
    HalfReplacedSet half_replaced_set() const {
        HalfReplacedSet set;
        set.base = folder_ / "set/x";
        export_older_set(set.base);
        set.old = set_texts(set.base);
        set.fresh = set_texts(kDefaultSet);
        set.files = set_named(set.base);
        set.mixed = killed_until_mixed(set.base, set.old, set.fresh,
                                       killed_in_renames(set.files, set.fresh));
        return set;
    }

    // A set that differs from the shipped one in every file, exported into a new folder.
    void export_older_set(const std::string& base) const {
        const std::string other = folder_ / "other.database";
        std::filesystem::copy_file(shipped_database(), other);
        sqlite3* connection = nullptr;
        ASSERT_EQ(sqlite3_open(other.c_str(), &connection), SQLITE_OK);
        for (const char* table : {"modifications", "alt_mod_names", "uniprot_terminal_names"}) {
            const std::string sql = std::string("update ") + table +
                                    " set comments = 'older' where id = (select min(id) from " +
                                    table + ");";
            EXPECT_EQ(sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        }
        sqlite3_close(connection);
        std::filesystem::create_directories(std::filesystem::path(base).parent_path());
        ExportDatabase(client::core(), other, set_named(base), false, "");
    }

    test::TestUser user_;
    test::TempFolder folder_;
    rendering::test::ScriptedDialogs dialogs_;
};

// With room for none, part or all of the new set beside the old one, the export replaces the
// old set whole or leaves it whole, and leaves nothing else; a backup leaves one complete
// folder or none.
TEST_F(WholeSets, OnANearlyFullDiskAnExportOrABackupReplacesAllOrNothing) {
    const std::vector<std::string> fresh = set_texts(kDefaultSet);
    const std::vector<std::string> old = {"old structures", "old names", "old terminal names"};
    std::size_t new_pages = 0;
    for (const std::string& text : fresh) {
        new_pages += pages(text);
    }
    int exported = 0;
    int refused = 0;
    // From no room at all to room for a second copy of the new set.
    for (std::size_t room = 0; room <= 2 * new_pages + 4; ++room) {
        SCOPED_TRACE("room for " + std::to_string(room) + " pages besides the old set");
        quorvane::test::SmallFileSystem disk;
        const std::string why = disk.Mount(4 * static_cast<int>(old.size() + room));
        if (!why.empty()) {
            GTEST_SKIP() << why;
        }
        const std::string base = disk.Path("set");
        put_set(base, old);
        std::string error;
        try {
            ExportDatabase(client::core(), shipped_database(), set_named(base), false, "");
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        EXPECT_EQ(version_of(base, old, fresh), error.empty() ? "new" : "old") << error;
        EXPECT_EQ(quorvane::test::folder_names(disk.Folder()),
                  (std::vector<std::string>{"set.altnames.tsv", "set.sdf", "set.uniterms.tsv"}));
        (error.empty() ? exported : refused) += 1;
    }
    EXPECT_GT(exported, 0);
    EXPECT_GT(refused, 0);

    // A tmpfs of size 0 would have no limit: from one page on.
    for (std::size_t room = 1; room <= 2 * new_pages + 4; ++room) {
        SCOPED_TRACE("room for " + std::to_string(room) + " pages for the backup");
        quorvane::test::SmallFileSystem disk;
        ASSERT_EQ(disk.Mount(4 * static_cast<int>(room)), "");
        QSettings settings(QString::fromStdString(user_.settings_path()), QSettings::IniFormat);
        settings.setValue("Backup/Enabled", true);
        settings.setValue("Backup/DestinationPath", QString::fromStdString(disk.Folder()));
        settings.setValue("Backup/LatestPerformed", "");
        settings.sync();
        dialogs_.messages.clear();
        TBackupForm backup(client::core(), dialogs_, nullptr);
        backup.SetCloseDelay(10);
        backup.StartIfDue();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !backup.isVisible(); }, test::kPatienceMs));
        const std::vector<std::string> folders = quorvane::test::folder_names(disk.Folder());
        if (dialogs_.messages.empty()) {
            ASSERT_EQ(folders.size(), 1u);
            const std::string today = QDate::currentDate().toString("yyyy-MM-dd").toStdString();
            EXPECT_EQ(set_texts(disk.Path(folders[0] + "/" + today)), fresh);
            EXPECT_EQ(quorvane::test::folder_names(disk.Path(folders[0])).size(), 3u);
        } else {
            EXPECT_TRUE(folders.empty()) << folders.front();
        }
    }
}

// Killed at any moment, the export leaves the old set or the new one once the next writer in
// the folder has been there, and nothing else; also when killed the moment its first new file
// is in place.
TEST_F(WholeSets, AnExportKilledAtAnyMomentLeavesTheOldSetOrTheNew) {
    const std::string base = folder_ / "set/x";
    export_older_set(base);
    const std::vector<std::string> old = set_texts(base);
    const std::vector<std::string> fresh = set_texts(kDefaultSet);
    ASSERT_NE(old, fresh);

    std::mt19937 random(20240917);
    std::chrono::steady_clock::duration took{};
    constexpr int kKills = 12;
    int old_sets = 0;
    int new_sets = 0;
    for (int round = 0; round <= kKills; ++round) {
        SCOPED_TRACE(round);
        put_set(base, old);
        QProcess child;
        start_child(child, "ExportChild.*",
                    {{kChildDatabase, shipped_database()}, {kChildSet, base}});
        const std::string home = wait_until_begun(child);
        const auto begun = std::chrono::steady_clock::now();
        if (round == 0) {
            // Once, to the end: how long an export takes.
            ASSERT_TRUE(child.waitForFinished(test::kPatienceMs));
            took = std::chrono::steady_clock::now() - begun;
            EXPECT_EQ(version_of(base, old, fresh), "new");
            continue;
        }
        if (round == 1) {
            // The moment the first new file takes its name.
            const ino_t first = inode_of(base + kSuffixes[0]);
            const auto give_up = begun + test::kPatience;
            while (inode_of(base + kSuffixes[0]) == first &&
                   std::chrono::steady_clock::now() < give_up) {
            }
        } else {
            std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(
                std::uniform_real_distribution<double>(0.0, 1.2)(random) * took));
        }
        child.kill();
        child.waitForFinished(test::kPatienceMs);
        if (!home.empty()) {
            std::filesystem::remove_all(home);
        }
        client::WriteTextFile("the next save", folder_ / "set/next.txt");
        const std::string version = version_of(base, old, fresh);
        EXPECT_TRUE(version == "old" || version == "new") << version;
        (version == "old" ? old_sets : new_sets) += 1;
        EXPECT_EQ(
            quorvane::test::folder_names(folder_ / "set"),
            (std::vector<std::string>{"next.txt", "x.altnames.tsv", "x.sdf", "x.uniterms.tsv"}));
    }
    std::cout << "[ NOTE     ] " << old_sets << " old and " << new_sets << " new sets\n";
}

// An export killed between its renames leaves its set part new and part old. The library's
// import refuses to read such a set, naming the files still to be put in place; the import
// window completes the set first and imports the new one whole.
TEST_F(WholeSets, AnImportNeverReadsASetLeftHalfReplaced) {
    const auto [base, old, fresh, files, mixed] = half_replaced_set();
    ASSERT_NE(mixed, "never part new and part old");
    const std::string error = import_error(files);
    EXPECT_NE(error.find("left half replaced"), std::string::npos) << error;
    EXPECT_NE(error.find("still to be put in place: \"" + base + "."), std::string::npos) << error;
    EXPECT_TRUE(
        error.ends_with(". The next save in that folder of its user or of root completes it."))
        << error;
    EXPECT_EQ(version_of(base, old, fresh), mixed);

    TImportForm form(client::core(), dialogs_);
    form.show();
    form.FileNameEdit()->setText(QString::fromStdString(files.structures));
    QTest::mouseClick(form.ImportButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.Driver().IsRunning(); }, test::kPatienceMs));
    EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.messages[0].text.toStdString();
    EXPECT_EQ(version_of(base, old, fresh), "new");
    EXPECT_EQ(quorvane::test::folder_names(folder_ / "set"),
              (std::vector<std::string>{"x.altnames.tsv", "x.sdf", "x.uniterms.tsv"}));
    EXPECT_TRUE(form.Log()->toPlainText().endsWith(
        "Import completed. No record was created or updated: there is nothing to accept, and the "
        "database has not been changed."))
        << form.Log()->toPlainText().toStdString();
}

// A set left half replaced whose commit record was damaged since (here cut short): which of its
// files are new is unknown. The import refuses to read it, naming the staging folder, and the
// next save in the folder leaves that folder as it is.
TEST_F(WholeSets, AnImportRefusesASetBesideADamagedRecord) {
    const auto [base, old, fresh, files, mixed] = half_replaced_set();
    ASSERT_NE(mixed, "never part new and part old");
    std::string staging;
    for (const std::string& name : quorvane::test::folder_names(folder_ / "set")) {
        if (std::filesystem::exists(folder_ / ("set/" + name + "/.vantrel-commit"))) {
            staging = folder_ / ("set/" + name);
        }
    }
    ASSERT_FALSE(staging.empty());
    const std::string record = staging + "/.vantrel-commit";
    std::filesystem::resize_file(record, std::filesystem::file_size(record) / 2);
    const std::vector<std::string> staged = quorvane::test::folder_names(staging);

    client::WriteTextFile("the next save", folder_ / "set/next.txt");
    const std::string error = import_error(files);
    EXPECT_NE(error.find("whose record cannot be read: \"" + staging + "\""), std::string::npos)
        << error;
    EXPECT_EQ(version_of(base, old, fresh), mixed);
    EXPECT_EQ(quorvane::test::folder_names(staging), staged);
}

// An export killed between its renames (the settings saved with the note of its set, its first
// file in place) leaves the set to the program's next start, which completes it before anything
// reads it.
TEST_F(WholeSets, TheNextStartCompletesASetLeftHalfReplaced) {
    const std::string base = folder_ / "set/x";
    export_older_set(base);
    const std::vector<std::string> old = set_texts(base);
    const std::vector<std::string> fresh = set_texts(kDefaultSet);
    const std::string mixed = killed_until_mixed(base, old, fresh, [&](int rename) {
        QProcess child;
        start_child(child, "ExportChild.*",
                    {{kChildDatabase, shipped_database()},
                     {kChildSet, base},
                     {kChildKilledBefore, std::to_string(rename)}});
        const std::string home = wait_until_begun(child);
        child.waitForFinished(test::kPatienceMs);
        if (!home.empty()) {
            std::filesystem::remove_all(home);
        }
    });
    ASSERT_NE(mixed, "never part new and part old");

    QSettings(QString::fromStdString(user_.settings_path()), QSettings::IniFormat)
        .setValue("Backup/UserReminded", true);
    TSqLiteDataModuleV5 data;
    TMainForm main(data, dialogs_, "/nonexistent");
    main.show();
    ASSERT_TRUE(main.Start({test::database_path()}));
    EXPECT_EQ(version_of(base, old, fresh), "new");
    EXPECT_EQ(quorvane::test::folder_names(folder_ / "set"),
              (std::vector<std::string>{"x.altnames.tsv", "x.sdf", "x.uniterms.tsv"}));
    EXPECT_TRUE(ReadPendingSetFolders(*OpenSettings()).empty());
}

// A set left half replaced whose folder a start cannot reach (moved away meanwhile) keeps its
// note, and the start says which folder waits and why; a later start that reaches the folder
// completes the set and forgets the note.
TEST_F(WholeSets, AStartThatCannotReachASetLeftHalfReplacedKeepsItsNote) {
    const auto [base, old, fresh, files, mixed] = half_replaced_set();
    ASSERT_NE(mixed, "never part new and part old");
    const std::string folder = folder_ / "set";
    const std::string moved = folder_ / "moved";
    NotePendingSet({folder}, true);
    QSettings(QString::fromStdString(user_.settings_path()), QSettings::IniFormat)
        .setValue("Backup/UserReminded", true);
    std::filesystem::rename(folder, moved);
    {
        TSqLiteDataModuleV5 data;
        TMainForm main(data, dialogs_, "/nonexistent");
        main.show();
        ASSERT_TRUE(main.Start({test::database_path()}));
    }
    EXPECT_EQ(ReadPendingSetFolders(*OpenSettings()), std::vector<std::string>{folder});
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text.toStdString(),
              "The files that an export or a backup was writing into \"" + folder +
                  "\" were left part new and part old when it was stopped, and cannot be "
                  "completed now: \"" +
                  folder +
                  "\" cannot be reached (No such file or directory). The next start that "
                  "reaches the folder completes them.");

    std::filesystem::rename(moved, folder);
    dialogs_.messages.clear();
    TSqLiteDataModuleV5 data;
    TMainForm main(data, dialogs_, "/nonexistent");
    main.show();
    ASSERT_TRUE(main.Start({test::database_path()}));
    EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.messages[0].text.toStdString();
    EXPECT_EQ(version_of(base, old, fresh), "new");
    EXPECT_EQ(quorvane::test::folder_names(folder),
              (std::vector<std::string>{"x.altnames.tsv", "x.sdf", "x.uniterms.tsv"}));
    EXPECT_TRUE(ReadPendingSetFolders(*OpenSettings()).empty());
}

// In a folder that a team shares (2775, of the team's group), member b's set (0664, of the
// group), which member a exports over: the files are written in place and stay b's.
class TeamSets : public WholeSets {
  protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "two members of a group need root";
        }
        ASSERT_EQ(chmod(folder_.path().c_str(), 0755), 0);
        ASSERT_EQ(mkdir(shared_.c_str(), 0755), 0);
        ASSERT_EQ(chown(shared_.c_str(), 0, quorvane::test::kTeam), 0);
        ASSERT_EQ(chmod(shared_.c_str(), 02775), 0);
        export_older_set(base_);
        for (const char* suffix : kSuffixes) {
            ASSERT_EQ(
                chown((base_ + suffix).c_str(), quorvane::test::kMemberB, quorvane::test::kTeam),
                0);
            ASSERT_EQ(chmod((base_ + suffix).c_str(), 0664), 0);
        }
        std::filesystem::copy_file(shipped_database(), copy_);
        ASSERT_EQ(chown(copy_.c_str(), quorvane::test::kMemberA, quorvane::test::kTeam), 0);
        old_ = set_texts(base_);
        fresh_ = set_texts(kDefaultSet);
        b_s_ = owners();
    }
    std::string owners() const {
        std::string owners;
        for (const char* suffix : kSuffixes) {
            struct stat info {};
            stat((base_ + suffix).c_str(), &info);
            owners += std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid) + " " +
                      std::to_string(info.st_mode & 07777) + " ";
        }
        return owners;
    }
    // Member a's export of the shipped set, killed before its `write`-th write (0: never);
    // whether it was killed.
    bool export_as_a(int write) const { return export_as_a<quorvane::test::KilledWrites>(write); }
    // The same, killed before its `call`-th call of the countdown's kind (into the files named).
    template <class Countdown>
    bool export_as_a(int call) const {
        return export_as_a<Countdown>(call, files_);
    }
    template <class Countdown>
    bool export_as_a(int call, const ExportFileSet& files) const {
        return quorvane::test::as_member_a([&] {
                   const pid_t child = fork();
                   if (child == 0) {
                       Countdown::KillBefore(call);
                       try {
                           ExportDatabase(client::core(), copy_, files, false, "");
                       } catch (const std::exception&) {
                       }
                       std::_Exit(0);
                   }
                   int status = 0;
                   waitpid(child, &status, 0);
                   return std::string(WIFSIGNALED(status) ? "killed" : "");
               }) == "killed";
    }
    std::string killed_until_mixed() const {
        return WholeSets::killed_until_mixed(base_, old_, fresh_,
                                             [&](int write) { export_as_a(write); });
    }
    std::string version() const { return version_of(base_, old_, fresh_); }
    // The library's home and database of this process b's, as b's own would be.
    static void give_home_to_b() {
        ASSERT_EQ(
            lchown(test::core_home().c_str(), quorvane::test::kMemberB, quorvane::test::kTeam), 0);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(test::core_home())) {
            ASSERT_EQ(lchown(entry.path().c_str(), quorvane::test::kMemberB, quorvane::test::kTeam),
                      0);
        }
    }
    std::string import_as_b() const { return import_as_b(files_); }
    static std::string import_as_b(const ExportFileSet& files) {
        return quorvane::test::as_member_b([&] {
            const std::string error = import_error(files);
            client::core().CoreEndImport(false);
            return error;
        });
    }

    using Member = std::function<std::string(const std::function<std::string()>&)>;
    // A save of the member into the file, removed again; what it said.
    static std::string save_as(const Member& as_member, const std::string& file) {
        const std::string said = as_member([&] {
            try {
                client::WriteTextFile("next", file);
            } catch (const std::exception& error) {
                return std::string(error.what());
            }
            return std::string();
        });
        std::filesystem::remove(file);
        return said;
    }
    // A set of a that a's export replaces, and how b's import's refusal of it half replaced ends.
    struct KilledSet {
        std::string base;
        std::vector<std::string> old;
        ExportFileSet files;
        std::string completes;
    };
    // What the set was left as, then, once mended, what it is.
    struct Hooks {
        std::function<void()> before = [] {};
        std::function<void(const std::string&)> while_mixed = [](const std::string&) {};
        std::function<void(const std::string&)> after = [](const std::string&) {};
    };
    struct Kills {
        int refused = 0;
        int old_sets = 0;
        int new_sets = 0;
    };
    // Member a's export of the set killed before each of its renames, the old set put back first:
    // while it is left part new, b's import refuses it, naming the files still to be put in place
    // and who completes it; after the save of `mender` into `next`, the set is old or new and b's
    // import takes it.
    Kills killed_at_each_rename(const KilledSet& set, const Member& mender, const std::string& next,
                                const Hooks& hooks) const {
        Kills kills;
        for (int rename = 1; rename < 100; ++rename) {
            SCOPED_TRACE(rename);
            put_set(set.base, set.old);
            hooks.before();
            if (!export_as_a<quorvane::test::KilledRenames>(rename, set.files)) {
                break;
            }
            if (const std::string left = version_of(set.base, set.old, fresh_);
                left != "old" && left != "new") {
                ++kills.refused;
                const std::string error = import_as_b(set.files);
                EXPECT_NE(error.find("left half replaced"), std::string::npos) << error;
                EXPECT_NE(error.find("still to be put in place: \"" + set.base + "."),
                          std::string::npos)
                    << error;
                EXPECT_TRUE(error.ends_with(set.completes)) << error;
                hooks.while_mixed(left);
            }
            EXPECT_EQ(save_as(mender, next), "");
            const std::string whole = version_of(set.base, set.old, fresh_);
            EXPECT_TRUE(whole == "old" || whole == "new") << whole;
            (whole == "old" ? kills.old_sets : kills.new_sets) += 1;
            hooks.after(whole);
            EXPECT_EQ(import_as_b(set.files), "(no exception)");
        }
        return kills;
    }

    const std::string shared_ = folder_ / "G";
    const std::string base_ = shared_ + "/team";
    const std::string copy_ = folder_ / "copy.database";
    const ExportFileSet files_ = set_named(base_);
    std::vector<std::string> old_;
    std::vector<std::string> fresh_;
    std::string b_s_;
    const std::vector<std::string> whole_set_ = {"team.altnames.tsv", "team.sdf",
                                                 "team.uniterms.tsv"};
};

// An export killed while it writes the files leaves the set old, or part new: the import refuses
// that, naming the files still to be written, until a's next writer in the folder completes the
// set.
TEST_F(TeamSets, AnExportOverATeammatesSetIsRefusedByTheImportUntilCompleted) {
    export_as_a(0);
    EXPECT_EQ(version(), "new");
    EXPECT_EQ(owners(), b_s_);

    const std::string mixed = killed_until_mixed();
    ASSERT_NE(mixed, "never part new and part old");
    const std::string error = import_error(files_);
    // The teammate's files written in place are refused by name, with the copy of each.
    EXPECT_NE(
        error.find("The file \"" + base_ + ".sdf\" is being written in place as part of a set"),
        std::string::npos)
        << error;
    EXPECT_NE(error.find(".vantrel-backup"), std::string::npos) << error;
    EXPECT_EQ(version(), mixed);

    quorvane::test::as_member_a([&] {
        client::CompletePendingSets(
            {files_.structures, files_.alt_names, files_.uniprot_terminal_names});
        return std::string();
    });
    EXPECT_EQ(version(), "new");
    EXPECT_EQ(owners(), b_s_);
    EXPECT_EQ(quorvane::test::folder_names(shared_), whole_set_);
    EXPECT_EQ(import_error(files_), "(no exception)");
    client::core().CoreEndImport(false);
}

// Member a's export killed before each of its writes (the copies of b's files, then their new
// content), and a writes there no more: b's import through the library refuses the set while it
// is part new; the next save in the folder of member b leaves it old or new, b's still, nothing
// else in the folder, and b's import takes it.
TEST_F(TeamSets, AnotherMembersNextSaveLeavesAnExportKilledAtAnyWriteWhole) {
    give_home_to_b();
    const auto save_as_b = [&] {
        return quorvane::test::as_member_b([&] {
            try {
                client::ReplacingFile next(shared_ + "/next.mol");
                next.Write("next");
                next.Commit();
            } catch (const std::exception& error) {
                return std::string(error.what());
            }
            return std::string();
        });
    };
    int refused = 0;
    int old_sets = 0;
    int new_sets = 0;
    for (int write = 1; write < 1000; ++write) {
        SCOPED_TRACE(write);
        put_set(base_, old_);
        if (!export_as_a(write)) {
            break;
        }
        const std::string left = version();
        if (left != "old" && left != "new") {
            ++refused;
            EXPECT_NE(import_as_b().find("is being written in place as part of a set"),
                      std::string::npos);
        }
        EXPECT_EQ(save_as_b(), "");
        std::filesystem::remove(shared_ + "/next.mol");
        const std::string whole = version();
        EXPECT_TRUE(whole == "old" || whole == "new") << whole;
        (whole == "old" ? old_sets : new_sets) += 1;
        EXPECT_EQ(owners(), b_s_);
        EXPECT_EQ(quorvane::test::folder_names(shared_), whole_set_);
        EXPECT_EQ(import_as_b(), "(no exception)");
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(old_sets, 0);
    EXPECT_GT(new_sets, 0);
}

// The same folder, the set member a's own (0664, of the team's group): a's export renames its
// files, as in any folder.
class OwnTeamSets : public TeamSets {
  protected:
    void SetUp() override {
        TeamSets::SetUp();
        if (IsSkipped()) {
            return;
        }
        for (const char* suffix : kSuffixes) {
            ASSERT_EQ(
                chown((base_ + suffix).c_str(), quorvane::test::kMemberA, quorvane::test::kTeam),
                0);
        }
        a_s_ = owners();
    }
    std::vector<ino_t> inodes() const {
        std::vector<ino_t> inodes;
        for (const char* suffix : kSuffixes) {
            inodes.push_back(inode_of(base_ + suffix));
        }
        return inodes;
    }
    std::string a_s_;
};

// Member a's export of its own set killed before each of its renames, and a writes there no
// more: b's import through the library refuses the set while it is part new, naming the files
// still to be put in place; the next save in the folder of member b, of a third member c or of
// root leaves it old or new, a's still with its group and mode (the old one the same files),
// nothing else in the folder, and b's import takes it.
TEST_F(OwnTeamSets, AnyMembersNextSaveLeavesAnExportOfOwnFilesKilledAtAnyRenameWhole) {
    give_home_to_b();
    const std::pair<const char*, Member> menders[] = {
        {"b", quorvane::test::as_member_b},
        {"c", quorvane::test::as_member_c},
        {"root", [](const std::function<std::string()>& act) { return act(); }}};
    const KilledSet set{base_, old_, files_,
                        ". The next save in that folder by anyone who may write the set's files "
                        "completes it."};
    for (const auto& [who, as_mender] : menders) {
        SCOPED_TRACE(who);
        std::vector<ino_t> old_files;
        const Kills kills =
            killed_at_each_rename(set, as_mender, shared_ + "/next.mol",
                                  {[&] { old_files = inodes(); },
                                   [&](const std::string& left) { EXPECT_EQ(version(), left); },
                                   [&](const std::string& whole) {
                                       EXPECT_EQ(owners(), a_s_);
                                       if (whole == "old") {
                                           EXPECT_EQ(inodes(), old_files);
                                       }
                                       EXPECT_EQ(quorvane::test::folder_names(shared_), whole_set_);
                                   }});
        EXPECT_GT(kills.refused, 0);
        EXPECT_GT(kills.new_sets, 0);
    }
}

// Member a's own set in a's own folder "A" (0755, of a's own group), which member b may read but
// not write.
class ReadableFolderSets : public TeamSets {
  protected:
    void SetUp() override {
        TeamSets::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_EQ(mkdir(own_.c_str(), 0755), 0);
        ASSERT_EQ(chown(own_.c_str(), quorvane::test::kMemberA, quorvane::test::kMemberA), 0);
        put_set(own_base_, old_);
        give_set_mode(0644);
        own_old_ = set_texts(own_base_);
        give_home_to_b();
    }
    void give_set_mode(mode_t mode) const {
        for (const char* suffix : kSuffixes) {
            const std::string file = own_base_ + suffix;
            ASSERT_EQ(chown(file.c_str(), quorvane::test::kMemberA, quorvane::test::kMemberA), 0);
            ASSERT_EQ(chmod(file.c_str(), mode), 0);
        }
    }
    std::string own_version() const { return version_of(own_base_, own_old_, fresh_); }
    // Member a's export killed before each of its renames until it leaves the set mixed: whether
    // one did.
    bool killed_mixed() const {
        for (int rename = 1; rename < 100; ++rename) {
            put_set(own_base_, own_old_);
            if (!export_as_a<quorvane::test::KilledRenames>(rename, own_files_)) {
                return false;
            }
            if (own_version() != "old" && own_version() != "new") {
                return true;
            }
            save_as(quorvane::test::as_member_a);
        }
        return false;
    }
    std::vector<std::string> staging_folders() const {
        std::vector<std::string> found;
        for (const std::string& name : quorvane::test::folder_names(own_)) {
            if (name.starts_with(".vantrel-staging-")) {
                found.push_back(own_ + "/" + name);
            }
        }
        return found;
    }
    // A save of the member in a's folder; what it said.
    std::string save_as(const Member& as_member) const {
        return TeamSets::save_as(as_member, own_ + "/next.mol");
    }

    const std::string own_ = folder_ / "A";
    const std::string own_base_ = own_ + "/own";
    const ExportFileSet own_files_ = set_named(own_base_);
    std::vector<std::string> own_old_;
};

// Member a's export of its own set in a's folder killed before each of its renames: b, who may
// read the set but not write the folder, has its import refuse the set while it is part new,
// naming the files still to be put in place and who completes it; b's writers leave a's staging
// folder as it is; the next save there of a, or of root, leaves the set old or new, nothing else
// in the folder, and b's import takes it.
TEST_F(ReadableFolderSets, AReaderWhoMayNotWriteTheFolderRefusesASetKilledBetweenItsRenames) {
    const std::pair<const char*, Member> menders[] = {
        {"a", quorvane::test::as_member_a},
        {"root", [](const std::function<std::string()>& act) { return act(); }}};
    const KilledSet set{own_base_, own_old_, own_files_,
                        ". The next save in that folder of its user or of root completes it."};
    const std::vector<std::string> whole_set = {"own.altnames.tsv", "own.sdf", "own.uniterms.tsv"};
    for (const auto& [who, as_mender] : menders) {
        SCOPED_TRACE(who);
        const Kills kills = killed_at_each_rename(
            set, as_mender, own_ + "/next.mol",
            {[] {},
             [&](const std::string& left) {
                 const std::vector<std::string> staging = staging_folders();
                 quorvane::test::as_member_b([&] {
                     client::CompletePendingSets({own_files_.structures, own_files_.alt_names,
                                                  own_files_.uniprot_terminal_names});
                     return std::string();
                 });
                 EXPECT_EQ(own_version(), left);
                 EXPECT_EQ(staging_folders(), staging);
             },
             [&](const std::string&) {
                 EXPECT_EQ(quorvane::test::folder_names(own_), whole_set);
             }});
        EXPECT_GT(kills.refused, 0);
        EXPECT_GT(kills.new_sets, 0);
    }
}

// Member a's set of files that a alone may read (0600), killed between its renames: b may read
// the set's commit record in its staging folder, and so refuses the set, but no file staged or
// swapped out there; a's next save completes the set, a's alone still.
TEST_F(ReadableFolderSets, ASetsStagedFilesAreNoMoreReadableThanTheFilesTheyBecome) {
    give_set_mode(0600);
    ASSERT_TRUE(killed_mixed());
    const std::vector<std::string> staging = staging_folders();
    ASSERT_EQ(staging.size(), 1u);
    std::vector<std::string> staged;
    for (const std::string& name : quorvane::test::folder_names(staging[0])) {
        if (name.find_first_not_of("0123456789") == std::string::npos) {
            staged.push_back(staging[0] + "/" + name);
        }
    }
    EXPECT_FALSE(staged.empty());
    EXPECT_EQ(quorvane::test::as_member_b([&] {
                  std::string said;
                  const std::string commit = staging[0] + "/.vantrel-commit";
                  const int record = open(commit.c_str(), O_RDONLY | O_CLOEXEC);
                  if (record < 0) {
                      said += "no commit record read; ";
                  }
                  close(record);
                  for (const std::string& file : staged) {
                      const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
                      if (fd >= 0 || errno != EACCES) {
                          said += file + " opened; ";
                          close(fd);
                      }
                  }
                  return said;
              }),
              "");
    EXPECT_NE(import_as_b(own_files_).find("left half replaced"), std::string::npos);
    EXPECT_EQ(save_as(quorvane::test::as_member_a), "");
    EXPECT_EQ(own_version(), "new");
    for (const char* suffix : kSuffixes) {
        struct stat info {};
        ASSERT_EQ(stat((own_base_ + suffix).c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, quorvane::test::kMemberA);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
    }
    EXPECT_TRUE(staging_folders().empty());
}

// Programs saving into the folder all the while clean up after killed writers there: no export
// fails because of that.
TEST_F(WholeSets, ExportsNeverFailWhileOtherProgramsSaveInTheFolder) {
    constexpr int kSavers = 4;
    constexpr int kExports = 30;
    std::vector<std::unique_ptr<QProcess>> savers;
    for (int k = 0; k < kSavers; ++k) {
        savers.push_back(std::make_unique<QProcess>());
        start_child(*savers.back(), "SaveChild.*",
                    {{kChildSaves, folder_ / ("saver " + std::to_string(k) + ".mol")}});
        wait_until_begun(*savers.back());
    }
    std::vector<std::string> failures;
    for (int k = 0; k < kExports; ++k) {
        try {
            ExportDatabase(client::core(), shipped_database(), set_named(folder_ / "x"), false, "");
        } catch (const std::exception& error) {
            failures.push_back(error.what());
        }
    }
    write_file(folder_ / "stop", "");
    for (const std::unique_ptr<QProcess>& saver : savers) {
        EXPECT_TRUE(saver->waitForFinished(test::kPatienceMs));
        EXPECT_EQ(saver->exitCode(), 0);
    }
    EXPECT_TRUE(failures.empty()) << failures.size() << " failed, the first: " << failures.front();
    EXPECT_EQ(set_texts(folder_ / "x"), set_texts(kDefaultSet));
}

// Run by the tests above in a process of its own.
TEST(ExportChild, DISABLED_ExportsTheDatabaseIntoTheSet) {
    const char* database = std::getenv(kChildDatabase);
    const char* base = std::getenv(kChildSet);
    if (database == nullptr || base == nullptr) {
        GTEST_SKIP() << "runs in the process that a test above starts";
    }
    std::cout << "home " << test::core_home() << "\nbegins\n" << std::flush;
    if (const char* rename = std::getenv(kChildKilledBefore)) {
        quorvane::test::KilledRenames::KillBefore(std::atoi(rename));
    }
    ExportDatabase(client::core(), database, set_named(base), false, "");
}

TEST(SaveChild, DISABLED_SavesIntoTheFileUntilToldToStop) {
    const char* file = std::getenv(kChildSaves);
    if (file == nullptr) {
        GTEST_SKIP() << "runs in the process that a test above starts";
    }
    client::WriteTextFile("first", file);
    std::cout << "home " << test::core_home() << "\nbegins\n" << std::flush;
    const std::string stop = std::filesystem::path(file).parent_path() / "stop";
    for (int k = 0; !std::filesystem::exists(stop); ++k) {
        client::WriteTextFile("save " + std::to_string(k), file);
    }
}

}  // namespace
}  // namespace quorvane::admin
