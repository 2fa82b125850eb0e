/*
 * Drives the administration program's export, import and backup end to end against real SQLite
 * files in a per-test temporary folder. Tests prepare databases with execute and copies of the
 * shipped database, click the forms with QTest, and then read back files, table rows and the
 * messages the scripted dialogs recorded. The fixture readies the widget application and the core
 * library's home before any window is built. It gives each test its own user settings and folder,
 * and puts the core back on the test database afterwards. Tests that need root, access control
 * tools or a small mount skip themselves when these are unavailable.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <utility>

#include "clients/admin/admin_settings.h"
#include "clients/admin/admin_test_support.h"
#include "clients/admin/backup_form.h"
#include "clients/admin/export_files.h"
#include "clients/admin/export_form.h"
#include "clients/admin/import_export_menu.h"
#include "clients/admin/import_form.h"
#include "clients/admin/main_form.h"
#include "clients/admin/modification_editor.h"
#include "clients/admin/name_editors.h"
#include "clients/admin/options_form.h"
#include "clients/admin/sqlite_data_module_v5.h"
#include "clients/shared/staging_folder.h"
#include "testlib/access_control_lists.h"
#include "testlib/folder_names.h"
#include "testlib/ordinary_user.h"
#include "testlib/recorded_syncs.h"
#include "testlib/small_file_system.h"

namespace quorvane::admin {
namespace {

using test::database_path;
using test::file_text;
using test::kDefaultSet;
using test::query;
using test::write_file;

// Indexed by kind: 0 is the structures file, 1 the alternative names, 2 the UniProt terminal
// names. Tests rely on this order when they pass three paths.
const char* const kSuffixes[] = {".sdf", ".altnames.tsv", ".uniterms.tsv"};

// The database that the build ships, untouched by the tests.
std::string shipped_database() {
    return std::string(VANTREL_CLIENT_TEST_HOME) + "/db/vantrel_desktop_mod_db.database";
}

// The ASSERT returns from this void helper, so a database that cannot be opened ends the helper
// without running the SQL. sqlite3_exec runs every statement in the string in turn, which lets one
// call hold several updates.
void execute(const std::string& file, const std::string& sql) {
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &connection), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error != nullptr ? error : "");
    sqlite3_free(error);
    sqlite3_close(connection);
}

// Every row of the three tables, in id order.
std::vector<test::Row> all_rows(const std::string& file) {
    std::vector<test::Row> rows;
    for (const char* table : {"modifications", "alt_mod_names", "uniprot_terminal_names"}) {
        // Each table is read in id order, so two databases with the same rows compare equal
        // regardless of insertion order.
        auto part = query(file, std::string("select * from ") + table + " order by id");
        rows.insert(rows.end(), part.begin(), part.end());
    }
    return rows;
}

// Counts SD records by their "$$$$" terminator with CR LF. The search restarts one byte after each
// hit, and a file without CR LF terminators counts zero.
int sd_record_count(const std::string& text) {
    int records = 0;
    for (std::size_t at = text.find("$$$$\r\n"); at != std::string::npos;
         at = text.find("$$$$\r\n", at + 1)) {
        ++records;
    }
    return records;
}

class ExportAndBackup : public ::testing::Test {
  protected:
    // Runs after all members are built; the ready_ member performs the same calls earlier, before
    // export_form_ needs them.
    ExportAndBackup() {
        test::ensure_widget_application();
        test::core_home();
    }
    // Tests point the core at copies, odd versions or empty databases, so each test restores the
    // shared core to the normal test database.
    ~ExportAndBackup() override { client::core().CoreSetDbFilename(database_path()); }

    // kind must be 0, 1 or 2; for example, set("x", 1) is "<folder>/x.altnames.tsv".
    std::string set(const std::string& base, int kind) {
        return folder_ / (base + kSuffixes[kind]);
    }

    // In the test's folder, opened to every user: "tmp", sticky and world-writable (as /tmp),
    // and "root", root's alone.
    std::pair<std::filesystem::path, std::filesystem::path> shared_and_root_only() const {
        const std::filesystem::path shared = folder_ / "tmp";
        const std::filesystem::path root_only = folder_ / "root";
        // The test folder must be traversable by other users, or the ordinary user could not reach
        // "tmp".
        std::filesystem::permissions(folder_.path(), std::filesystem::perms(0755));
        std::filesystem::create_directory(shared);
        std::filesystem::permissions(shared, std::filesystem::perms(01777));
        std::filesystem::create_directory(root_only);
        std::filesystem::permissions(root_only, std::filesystem::perms(0700));
        return {shared, root_only};
    }

    // Writes the backup section of the test user's settings so that StartIfDue has a destination
    // and an interval. Enabled and UserReminded are set as well. An empty latest date makes a
    // backup due at once.
    void write_backup_settings(const std::string& destination, const std::string& latest) {
        QSettings settings(QString::fromStdString(user_.settings_path()), QSettings::IniFormat);
        settings.setValue("Backup/Enabled", true);
        settings.setValue("Backup/UserReminded", true);
        settings.setValue("Backup/IntervalDays", 7);
        settings.setValue("Backup/DestinationPath", QString::fromStdString(destination));
        settings.setValue("Backup/LatestPerformed", QString::fromStdString(latest));
    }
    QString latest_performed() {
        return QSettings(QString::fromStdString(user_.settings_path()), QSettings::IniFormat)
            .value("Backup/LatestPerformed")
            .toString();
    }

    // Imports the set in the import window into the core library's database and accepts it.
    void import_and_accept(const std::string& structures_file) {
        TImportForm import_form(client::core(), dialogs_);
        import_form.show();
        import_form.FileNameEdit()->setText(QString::fromStdString(structures_file));
        QTest::mouseClick(import_form.ImportButton(), Qt::LeftButton);
        // The import runs while events are processed; Accept is clicked only once the driver has
        // finished.
        while (import_form.Driver().IsRunning()) {
            QCoreApplication::processEvents();
        }
        QTest::mouseClick(import_form.AcceptButton(), Qt::LeftButton);
    }

    // The application and the core library's home come before any window.
    bool ready_ = (test::ensure_widget_application(), !test::core_home().empty());
    test::TestUser user_;
    test::TempFolder folder_;
    rendering::test::ScriptedDialogs dialogs_;
    ShownRecords shown_;
    // The form asks for the shown records through this callback at export time, so a test may fill
    // shown_ after construction.
    TExportForm export_form_{client::core(), dialogs_, [this] { return shown_; }};
};

TEST_F(ExportAndBackup, ExportOfTheShippedDatabaseIsTheShippedFileSet) {
    const std::string copy = folder_ / "copy.database";
    std::filesystem::copy_file(shipped_database(), copy);
    // With no changes, the export must reproduce the shipped file set byte for byte. The folder
    // listing then checks that no staging folder or temporary file remains.
    ExportDatabase(client::core(), copy, {set("x", 0), set("x", 1), set("x", 2)}, false, "");
    for (int kind = 0; kind < 3; ++kind) {
        EXPECT_EQ(file_text(set("x", kind)), file_text(kDefaultSet + kSuffixes[kind])) << kind;
    }
    // Nothing of the staging is left behind.
    EXPECT_EQ(
        quorvane::test::folder_names(folder_.path()),
        (std::vector<std::string>{"copy.database", "x.altnames.tsv", "x.sdf", "x.uniterms.tsv"}));
}

// What the export reports written survives a crash: each file and the folder that holds their
// new names were put on the disk.
TEST_F(ExportAndBackup, AnExportIsOnTheDiskWhenItReportsSuccess) {
    const std::string copy = folder_ / "copy.database";
    std::filesystem::copy_file(shipped_database(), copy);
    // Syncs are recorded only between Start and Stop, so only syncs the export performed count.
    quorvane::test::RecordedSyncs::Start();
    ExportDatabase(client::core(), copy, {set("x", 0), set("x", 1), set("x", 2)}, false, "");
    quorvane::test::RecordedSyncs::Stop();
    EXPECT_TRUE(quorvane::test::RecordedSyncs::Synced(folder_.path()));
    for (int kind = 0; kind < 3; ++kind) {
        EXPECT_TRUE(quorvane::test::RecordedSyncs::Synced(set("x", kind))) << kind;
    }
}

TEST_F(ExportAndBackup, ExportThenImportIntoAnEmptyDatabaseGivesTheSameRows) {
    export_form_.LoadSettings();
    // OK stays disabled until a file name is entered.
    EXPECT_FALSE(export_form_.OkButton()->isEnabled());
    export_form_.FileNameEdit()->setText(QString::fromStdString(folder_ / "all.sdf"));
    EXPECT_TRUE(export_form_.OkButton()->isEnabled());
    EXPECT_TRUE(export_form_.EntireDatabaseButton()->isChecked());
    QTest::mouseClick(export_form_.OkButton(), Qt::LeftButton);
    // One message, the success report, is expected; the later count check shows that the import
    // added no further message.
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].title, "Export");
    EXPECT_EQ(dialogs_.messages[0].text, "Database items successfully exported.");

    const std::string empty = folder_ / "empty.database";
    // The empty database is built from the schema alone, so the import is its only source of rows.
    execute(empty, file_text(VANTREL_MOD_DATABASE_SCHEMA));
    client::core().CoreSetDbFilename(empty);
    import_and_accept(folder_ / "all.sdf");
    EXPECT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(all_rows(empty), all_rows(database_path()));
    // Guards against both sides being empty, which would also compare equal.
    EXPECT_GT(all_rows(empty).size(), 200u);
}

// A comment comes back byte for byte when its record is edited in the program, exported and
// imported again: an editor stores the comment it loaded unchanged, and one the user writes
// with the line breaks that the file set carries.
TEST_F(ExportAndBackup, CommentsComeBackByteForByteThroughEditExportAndImport) {
    const std::string copy = folder_ / "comments.database";
    std::filesystem::copy_file(shipped_database(), copy);
    const std::string lysine = "Acetylated\tlysine\r\nline two \\end";
    const std::string alt_name = "first\r\nsecond\r\n";
    // One comment from each table. The union keeps the modification's row first, so the result is
    // in a fixed order.
    const char* const comments_of =
        "select comments from modifications where primary_name = ? union all "
        "select comments from alt_mod_names where alternative_name = ?";
    // The comments hold a tab, CR LF and a backslash, which SQLite string literals keep as they
    // are. The alternative name's comment ends in CR LF, so a trailing line break must survive
    // too.
    execute(copy,
            "update modifications set comments = 'Acetylated' || char(9) || 'lysine' || "
            "char(13, 10) || 'line two \\end' where primary_name = 'Lys(Ac)';"
            "update modifications set comments = 'Phospho' where primary_name = 'Ser(PO3H2)';"
            "insert into alt_mod_names (id, alternative_name, modification_id, comments) select "
            "'C0FFEE00000000000000000000000001', 'CommentProbe', id, 'first' || char(13, 10) || "
            "'second' || char(13, 10) from modifications where primary_name = 'Lys(Ac)';");
    ASSERT_EQ(query(copy, comments_of, {"Lys(Ac)", "CommentProbe"}),
              (std::vector<test::Row>{{lysine}, {alt_name}}));

    TSqLiteDataModuleV5 data;
    data.OpenDatabaseFile(copy);
    data.OpenDataSets();
    TRecordTable& modifications = data.FindDataSet("ModDataSet");
    TOptionsForm options(dialogs_, "/nonexistent");
    TEditModForm mod_editor(data, dialogs_, options);
    // Selects the record by primary name, opens the editor on it, applies the change and clicks
    // OK. The editor closing is the sign that the save succeeded; otherwise the last message is
    // printed.
    const auto edit_modification = [&](const QString& name, const std::function<void()>& change) {
        data.SelectModification(modifications.FindRow("PRIMARY_NAME", name));
        mod_editor.LoadFromDataSet(modifications);
        mod_editor.show();
        change();
        QTest::mouseClick(mod_editor.OkButton(), Qt::LeftButton);
        EXPECT_FALSE(mod_editor.isVisible())
            << name.toStdString() << ": "
            << (dialogs_.messages.empty() ? "" : dialogs_.messages.back().text.toStdString());
    };
    // Another field changes; the comments stay as they were.
    edit_modification("Lys(Ac)", [&] {
        QTest::keyClicks(mod_editor.findChild<QLineEdit*>("GpmawNameEdit"), "AcLysProbe");
    });
    TEditAltNameForm alt_editor(data, dialogs_);
    TRecordTable& names = data.FindDataSet("AltNameDataSet");
    ASSERT_GE(names.FindRow("ALTERNATIVE_NAME", "CommentProbe"), 0) << names.rowCount();
    names.SetCurrentRow(names.FindRow("ALTERNATIVE_NAME", "CommentProbe"));
    alt_editor.LoadFromDataSet(names, "Lys(Ac)");
    alt_editor.show();
    // Appends "2" to the name, so the record is saved and later looked up as "CommentProbe2".
    QTest::keyClick(alt_editor.NameEdit(), Qt::Key_End);
    QTest::keyClicks(alt_editor.NameEdit(), "2");
    QTest::mouseClick(alt_editor.OkButton(), Qt::LeftButton);
    EXPECT_FALSE(alt_editor.isVisible())
        << (dialogs_.messages.empty() ? "" : dialogs_.messages.back().text.toStdString());
    // The user writes a comment of two lines.
    edit_modification("Ser(PO3H2)", [&] {
        // The typed text replaces the old "Phospho" comment. Return makes a line break in the
        // memo, which must be stored as CR LF.
        mod_editor.CommentsMemo()->setFocus();
        mod_editor.CommentsMemo()->selectAll();
        QTest::keyClicks(mod_editor.CommentsMemo(), "Phospho");
        QTest::keyClick(mod_editor.CommentsMemo(), Qt::Key_Return);
        QTest::keyClicks(mod_editor.CommentsMemo(), "on serine");
    });
    const std::vector<test::Row> edited = {{lysine}, {alt_name}, {"Phospho\r\non serine"}};
    const auto stored = [&] {
        std::vector<test::Row> rows = query(copy, comments_of, {"Lys(Ac)", "CommentProbe2"});
        // The empty alternative name matches no row, so only the modification's comment is added.
        const auto serine = query(copy, comments_of, {"Ser(PO3H2)", ""});
        rows.insert(rows.end(), serine.begin(), serine.end());
        return rows;
    };
    ASSERT_EQ(stored(), edited);
    EXPECT_TRUE(dialogs_.messages.empty());

    export_form_.LoadSettings();
    export_form_.FileNameEdit()->setText(QString::fromStdString(folder_ / "set.sdf"));
    QTest::mouseClick(export_form_.OkButton(), Qt::LeftButton);
    // Changed by others, and no longer local edits, which an import would keep.
    execute(copy,
            "update modifications set comments = 'changed', is_local_edit = 'N' where "
            "primary_name in ('Lys(Ac)', 'Ser(PO3H2)');"
            "update alt_mod_names set comments = 'changed', is_local_edit = 'N' where "
            "alternative_name = 'CommentProbe2';");
    ASSERT_NE(stored(), edited);
    import_and_accept(folder_ / "set.sdf");
    EXPECT_EQ(stored(), edited);
}

TEST_F(ExportAndBackup, ExportAsksBeforeOverwritingAndRemembersTheChoices) {
    write_file(set("x", 0), "old");
    export_form_.LoadSettings();
    export_form_.FileNameEdit()->setText(QString::fromStdString(set("x", 0)));
    export_form_.AltNamesCheckBox()->setChecked(false);
    export_form_.UniTermsCheckBox()->setChecked(false);
    // The first answer declines the overwrite and leaves the form open with the old file. The
    // second answer accepts.
    dialogs_.yes_answers = {false, true};
    export_form_.show();
    QTest::mouseClick(export_form_.OkButton(), Qt::LeftButton);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].title, "File(s) already exist(s)");
    EXPECT_EQ(dialogs_.messages[0].text.toStdString(),
              "The following file(s) already exist(s). Do you want to overwrite\n\n  " +
                  set("x", 0) + "\n?");
    EXPECT_EQ(file_text(set("x", 0)), "old");
    EXPECT_TRUE(export_form_.isVisible());

    QTest::mouseClick(export_form_.OkButton(), Qt::LeftButton);
    // Only the structures file is written, because both other boxes were unchecked.
    EXPECT_TRUE(file_text(set("x", 0)).ends_with("$$$$\r\n"));
    EXPECT_FALSE(std::filesystem::exists(set("x", 1)));
    EXPECT_FALSE(export_form_.isVisible());
    const ExportSettings saved = ReadExportSettings(*OpenSettings());
    EXPECT_TRUE(saved.structures);
    EXPECT_FALSE(saved.alternative_names);
    EXPECT_FALSE(saved.uniprot_terminal_names);
    // Choice 0 is the entire database, the default that LoadSettings checked.
    EXPECT_EQ(saved.record_filter_choice, 0);
}

TEST_F(ExportAndBackup, FailingExportLeavesTheOldFilesInPlace) {
    for (int kind = 0; kind < 3; ++kind) {
        write_file(set("x", kind), "old " + std::to_string(kind));
    }
    // The core library refuses a database of an unknown version after the export began.
    const std::string odd = folder_ / "odd.database";
    std::filesystem::copy_file(shipped_database(), odd);
    // Version '9' makes the core refuse the copy only after the export has begun, so the failure
    // comes after the overwrite question and after staging started.
    execute(odd, "update database_version set version_string = '9';");
    client::core().CoreSetDbFilename(odd);
    export_form_.LoadSettings();
    export_form_.FileNameEdit()->setText(QString::fromStdString(set("x", 0)));
    dialogs_.yes_answers = {true};
    export_form_.show();
    QTest::mouseClick(export_form_.OkButton(), Qt::LeftButton);
    // The first message is the overwrite question and the second is the error.
    ASSERT_EQ(dialogs_.messages.size(), 2u);
    EXPECT_TRUE(dialogs_.messages[1].text.endsWith("Database version '9' is not supported."))
        << dialogs_.messages[1].text.toStdString();
    for (int kind = 0; kind < 3; ++kind) {
        EXPECT_EQ(file_text(set("x", kind)), "old " + std::to_string(kind));
    }
    // The folder listing shows that the failed export left no staging behind.
    EXPECT_EQ(
        quorvane::test::folder_names(folder_.path()),
        (std::vector<std::string>{"odd.database", "x.altnames.tsv", "x.sdf", "x.uniterms.tsv"}));
}

TEST_F(ExportAndBackup, ExportIntoAReadOnlyFolderLeavesTheOldFilesInPlace) {
    write_file(set("x", 0), "old");
    const std::string folder = folder_.path();
    std::filesystem::permissions(
        folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    dialogs_.yes_answers = {true};
    export_form_.LoadSettings();
    export_form_.FileNameEdit()->setText(QString::fromStdString(set("x", 0)));
    {
        const test::ObeyFilePermissions obey;
        // Both the real and the effective access checks are used. When the process can still
        // write, the test restores the permissions before skipping, so that the temporary folder
        // can be removed.
        if (access(folder.c_str(), W_OK) == 0 &&
            faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0) {
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
            GTEST_SKIP() << "this process writes into read-only folders";
        }
        QTest::mouseClick(export_form_.OkButton(), Qt::LeftButton);
    }
    // Permissions are restored before any ASSERT, so a failing assertion still leaves a removable
    // folder.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    ASSERT_EQ(dialogs_.messages.size(), 2u);
    // It is the temporary folder that cannot be made, and the message says so.
    EXPECT_TRUE(dialogs_.messages[1].text.contains(
        QString::fromStdString("Cannot write into the folder \"" + folder +
                               "\": no temporary folder can be made in it (Permission denied).")))
        << dialogs_.messages[1].text.toStdString();
    EXPECT_EQ(file_text(set("x", 0)), "old");
}

// A FIFO under the name is refused and stays; a link is written through to its file.
TEST_F(ExportAndBackup, ExportWritesThroughALinkAndNeverOverAFifo) {
    const std::string fifo = set("pipe", 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    export_form_.LoadSettings();
    export_form_.FileNameEdit()->setText(QString::fromStdString(fifo));
    dialogs_.yes_answers = {true};
    export_form_.show();
    QTest::mouseClick(export_form_.OkButton(), Qt::LeftButton);
    // The overwrite question comes first; the refusal of the FIFO comes second.
    ASSERT_EQ(dialogs_.messages.size(), 2u);
    EXPECT_TRUE(dialogs_.messages[1].text.contains(QString::fromStdString(
        "Cannot write the file \"" + fifo +
        "\": it is a FIFO (named pipe), not a regular file, and is left as it is.")))
        << dialogs_.messages[1].text.toStdString();
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    std::filesystem::create_directory(folder_ / "data");
    write_file(folder_ / "data/real.sdf", "old");
    // The relative target resolves against the link's own folder, which is the test folder.
    std::filesystem::create_symlink("data/real.sdf", set("link", 0));
    dialogs_.messages.clear();
    dialogs_.yes_answers = {true};
    export_form_.FileNameEdit()->setText(QString::fromStdString(set("link", 0)));
    export_form_.show();
    QTest::mouseClick(export_form_.OkButton(), Qt::LeftButton);
    EXPECT_TRUE(std::filesystem::is_symlink(set("link", 0)));
    EXPECT_TRUE(file_text(folder_ / "data/real.sdf").ends_with("$$$$\r\n"));
    // The file was written in place through the link; no staging or temporary name is left beside
    // it.
    EXPECT_EQ(quorvane::test::folder_names(folder_ / "data"), std::vector<std::string>{"real.sdf"});
}

// On a full disk the export names the file the user chose, in the system's own words.
TEST_F(ExportAndBackup, AnExportOnAFullDiskNamesTheUsersFile) {
    quorvane::test::SmallFileSystem disk;
    // Mount returns a non-empty reason when the small file system cannot be made, and the test
    // then skips.
    const std::string why = disk.Mount(96);
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string file = disk.Path("old.sdf");
    write_file(file, "old");
    disk.Fill("filler");
    export_form_.LoadSettings();
    export_form_.FileNameEdit()->setText(QString::fromStdString(file));
    dialogs_.yes_answers = {true};
    export_form_.show();
    QTest::mouseClick(export_form_.OkButton(), Qt::LeftButton);
    ASSERT_EQ(dialogs_.messages.size(), 2u);
    // The message names the user's file, not a staging file, and ends with the system's error
    // text.
    EXPECT_EQ(dialogs_.messages[1].text.toStdString(),
              "Writing to '" + file + "' failed: No space left on device");
    EXPECT_EQ(file_text(file), "old");
    EXPECT_EQ(quorvane::test::folder_names(disk.Folder()),
              (std::vector<std::string>{"filler", "old.sdf"}));
}

// The exported files keep their owner, group, permissions and access control list. A file its
// user made read-only, or one with other names, is left as it was, and the export says why
// before it begins.
TEST_F(ExportAndBackup, AnExportKeepsOwnersAndLeavesProtectedFiles) {
    const std::string owned = set("owned", 0);
    write_file(owned, "old");
    quorvane::test::give_to_ordinary_user(owned);
    // Mode 0640 with an ordinary owner and group; the export must keep all of these.
    std::filesystem::permissions(owned, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::owner_write |
                                            std::filesystem::perms::group_read);
    const bool listed =
        quorvane::test::acl_tools_present() &&
        quorvane::test::set_acl("u:" + std::to_string(quorvane::test::kColleague) + ":rw", owned);
    const std::string list = listed ? quorvane::test::acl_text(owned) : "";
    const std::string copy = folder_ / "copy.database";
    std::filesystem::copy_file(shipped_database(), copy);
    ExportDatabase(client::core(), copy, {owned, "", ""}, false, "");
    struct stat info {};
    ASSERT_EQ(stat(owned.c_str(), &info), 0);
    EXPECT_EQ(file_text(owned), file_text(kDefaultSet + std::string(".sdf")));
    EXPECT_EQ(info.st_uid, quorvane::test::ordinary_uid());
    EXPECT_EQ(info.st_gid, quorvane::test::ordinary_gid());
    // With a POSIX access control list, the group bits of the mode show the list's mask. The named
    // user's rw therefore shows as 0660.
    EXPECT_EQ(info.st_mode & 07777, listed ? 0660u : 0640u);
    if (listed) {
        EXPECT_EQ(quorvane::test::acl_text(owned), list);
    }

    const std::string linked = set("linked", 0);
    write_file(linked, "old");
    std::filesystem::create_hard_link(linked, folder_ / "other name.sdf");
    const std::string read_only = set("read-only", 0);
    write_file(read_only, "old");
    std::filesystem::permissions(read_only, std::filesystem::perms::owner_read |
                                                std::filesystem::perms::group_read |
                                                std::filesystem::perms::others_read);
    // The folder is given to the ordinary user as well, so that the exports below run with that
    // user's rights in a folder they own.
    for (const std::string& path : {folder_.path(), linked, read_only}) {
        quorvane::test::give_to_ordinary_user(path);
    }
    const struct {
        std::string file;
        std::string why;
    } cases[] = {
        {linked, "it has other names (hard links) that would keep the old content"},
        {read_only, "it is read-only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The export reports its refusal by throwing; the exception text becomes the result, and
        // "exported" means no refusal.
        const std::string said = quorvane::test::as_ordinary_user([&]() -> std::string {
            try {
                ExportDatabase(client::core(), copy, {c.file, "", ""}, false, "");
            } catch (const std::exception& error) {
                return error.what();
            }
            return "exported";
        });
        EXPECT_EQ(said,
                  "Cannot write the file \"" + c.file + "\": " + c.why + ", and is left as it is.");
        EXPECT_EQ(file_text(c.file), "old");
    }
    // The listing shows that the refused exports made no staging and removed nothing.
    EXPECT_EQ(quorvane::test::folder_names(folder_.path()),
              (std::vector<std::string>{"copy.database", "linked.sdf", "other name.sdf",
                                        "owned.sdf", "read-only.sdf"}));
}

TEST_F(ExportAndBackup, FilteredExportWritesWhatTheGridsShow) {
    // Both modifications are chosen from those that have alternative names, so the alternative
    // names file has rows to filter.
    const auto first_two = query(database_path(),
                                 "select id from modifications where id <> '' "
                                 "and id in (select modification_id from "
                                 "alt_mod_names) order by id limit 2");
    const auto one_term =
        query(database_path(), "select id from uniprot_terminal_names order by id limit 1");
    // These are the ids the form will receive from the callback at OK.
    shown_.modification_ids = {*first_two[0][0], *first_two[1][0]};
    shown_.uniprot_terminal_name_ids = {*one_term[0][0]};
    export_form_.LoadSettings();
    export_form_.ShownRecordsButton()->setChecked(true);
    export_form_.FileNameEdit()->setText(QString::fromStdString(set("some", 0)));
    QTest::mouseClick(export_form_.OkButton(), Qt::LeftButton);
    ASSERT_EQ(dialogs_.messages.size(), 1u) << dialogs_.messages.back().text.toStdString();
    const std::string sd = file_text(set("some", 0));
    EXPECT_EQ(sd_record_count(sd), 2);
    for (const auto& row : first_two) {
        EXPECT_NE(sd.find(">  <id>\r\n" + *row[0] + "\r\n"), std::string::npos);
    }
    const auto alt_names = query(database_path(),
                                 "select count(*) from alt_mod_names where modification_id in "
                                 "(?, ?)",
                                 {*first_two[0][0], *first_two[1][0]});
    const std::string alt_text = file_text(set("some", 1));
    // One line per alternative name of the two modifications, plus one more.
    EXPECT_EQ(std::count(alt_text.begin(), alt_text.end(), '\n'), std::stoi(*alt_names[0][0]) + 1);
    const std::string term_text = file_text(set("some", 2));
    // One terminal name line plus one more, and it holds the chosen id.
    EXPECT_EQ(std::count(term_text.begin(), term_text.end(), '\n'), 2);
    EXPECT_NE(term_text.find(*one_term[0][0]), std::string::npos);
    // Choice 1 is the shown records, saved as the user's choice.
    EXPECT_EQ(ReadExportSettings(*OpenSettings()).record_filter_choice, 1);
}

TEST(BackupSchedule, DueDateIsTheLatestBackupPlusTheInterval) {
    // Dates are yyyy-MM-dd, and the interval carries across month and year ends. An empty or
    // differently formatted latest date gives no due date.
    EXPECT_EQ(BackupDueDate("2024-01-30", 7), "2024-02-06");
    EXPECT_EQ(BackupDueDate("2024-12-30", 3), "2025-01-02");
    EXPECT_EQ(BackupDueDate("", 7), "");
    EXPECT_EQ(BackupDueDate("30.01.2024", 7), "");
    EXPECT_FALSE(BackupIsDue("2024-02-05", "2024-02-06"));
    EXPECT_TRUE(BackupIsDue("2024-02-06", "2024-02-06"));
    EXPECT_TRUE(BackupIsDue("2024-02-07", "2024-02-06"));
    // An empty due date counts as due.
    EXPECT_TRUE(BackupIsDue("2024-01-01", ""));
}

TEST_F(ExportAndBackup, TwoBackupsOnOneDayEachGetAFolderOfTheirOwn) {
    const std::string destination = folder_ / "backups";
    std::filesystem::create_directory(destination);
    write_backup_settings(destination, "");
    TBackupForm backup(client::core(), dialogs_, nullptr);
    backup.SetCloseDelay(10);
    // The backup folder names and file names both begin with today's date.
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    for (int run = 1; run <= 2; ++run) {
        backup.StartIfDue();
        ASSERT_TRUE(backup.isVisible());
        EXPECT_TRUE(backup.windowFlags() & Qt::Tool);
        EXPECT_TRUE(backup.windowFlags() & Qt::WindowStaysOnTopHint);
        // The window closes by itself after the close delay of 10 that was set above.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !backup.isVisible(); }, test::kPatienceMs));
        EXPECT_EQ(backup.ProgressLabel()->text(), "Backup completed.");
        EXPECT_EQ(latest_performed(), today);
        // Not due again within the interval.
        backup.StartIfDue();
        EXPECT_FALSE(backup.isVisible());
        // Clearing the latest date makes the next run due again on the same day, which forces a
        // second backup.
        write_backup_settings(destination, "");
    }
    EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.messages[0].text.toStdString();
    const std::vector<std::string> folders = quorvane::test::folder_names(destination);
    ASSERT_EQ(folders.size(), 2u);
    for (const std::string& folder : folders) {
        EXPECT_TRUE(QString::fromStdString(folder).startsWith(today + "_")) << folder;
        for (const char* suffix : kSuffixes) {
            const std::string file =
                destination + "/" + folder + "/" + today.toStdString() + suffix;
            // Every file in each folder is compared with the first folder's, so both backups hold
            // the same export.
            EXPECT_EQ(file_text(file), file_text(destination + "/" + folders[0] + "/" +
                                                 today.toStdString() + suffix));
        }
    }
}

TEST_F(ExportAndBackup, BackupIntoAMissingFolderFailsAndIsNotRecorded) {
    write_backup_settings(folder_ / "nowhere", "2001-01-01");
    TBackupForm backup(client::core(), dialogs_, nullptr);
    backup.SetCloseDelay(10);
    backup.StartIfDue();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !backup.isVisible(); }, test::kPatienceMs));
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].text,
              "Error running backup:\n\nInvalid backup destination directory. Please correct "
              "this in Tools->Options.");
    // The failed backup must not move the latest date, so it stays due.
    EXPECT_EQ(latest_performed(), "2001-01-01");
}

// A backup destination that another user's link in a sticky shared folder leads to a root
// folder: the backup is refused naming the link, and nothing is made where the link leads, not
// even for a moment (a folder made there and removed again would be open to the other user
// meanwhile).
TEST_F(ExportAndBackup, BackupThroughAnotherUsersLinkIsRefusedAndMakesNothingThere) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "another user's link needs root";
    }
    // Only the ordinary user may make the link in the sticky folder, which makes it another user's
    // link.
    const auto [shared, root_only] = shared_and_root_only();
    const std::string link = (shared / "backups").string();
    ASSERT_EQ(quorvane::test::as_ordinary_user(
                  [&] { return std::to_string(symlink(root_only.c_str(), link.c_str())); }),
              "0");
    // An empty folder named as an old failed backup's, which the clean-up would remove.
    const std::filesystem::path kept = root_only / "2020-01-03_10-00-00";
    std::filesystem::create_directory(kept);
    const timespec two_hours_ago[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
    utimensat(AT_FDCWD, kept.c_str(), two_hours_ago, 0);
    write_backup_settings(link, "2001-01-01");
    // Non-blocking, so the read at the end fails at once when no event was recorded.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(inotify_add_watch(watch, root_only.c_str(), IN_CREATE | IN_DELETE), 0);
    TBackupForm backup(client::core(), dialogs_, nullptr);
    backup.SetCloseDelay(10);
    backup.StartIfDue();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !backup.isVisible(); }, test::kPatienceMs));
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_TRUE(dialogs_.messages[0].text.contains(
        QString::fromStdString("the link \"" + link + "\" in the shared folder \"" +
                               shared.string() + "\" belongs to another user")))
        << dialogs_.messages[0].text.toStdString();
    EXPECT_EQ(latest_performed(), "2001-01-01");
    EXPECT_EQ(quorvane::test::folder_names(root_only),
              std::vector<std::string>{kept.filename().string()});
    char event[4096];
    // A negative read means no create or delete happened in the root folder while the backup ran.
    EXPECT_LT(read(watch, event, sizeof event), 0)
        << "something was made or removed in the root folder";
    close(watch);
}

// After a failed export the backup removes the folder it made, where it made it: when another
// user has meanwhile renamed the destination away and put there a link to a root-only folder
// that holds an empty folder of the same name, or put another empty folder under the name, those
// stay, and the backup's own folder goes.
TEST_F(ExportAndBackup, AFailedBackupRemovesOnlyItsOwnFolderWhateverIsSwappedIn) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "another user's link needs root";
    }
    const auto [shared, root_only] = shared_and_root_only();
    const std::string destination = (shared / "backups").string();
    const std::string moved = (shared / "moved").string();
    const QDateTime now = QDateTime::currentDateTime();
    const std::string stamp = now.toString("yyyy-MM-dd_HH-mm-ss").toStdString();
    // The root-only folder gets a folder with the very name the backup will make, so removal by
    // name would hit it.
    std::filesystem::create_directory(root_only / stamp);
    ASSERT_EQ(quorvane::test::as_ordinary_user(
                  [&] { return std::to_string(mkdir(destination.c_str(), 0777)); }),
              "0");

    {
        const BackupFolder made(QString::fromStdString(destination), now);
        EXPECT_EQ(made.Path().toStdString(), destination + "/" + stamp);
        // While the backup folder exists, the ordinary user moves the destination away and puts a
        // link to the root-only folder under its name.
        ASSERT_EQ(quorvane::test::as_ordinary_user([&] {
                      return std::to_string(rename(destination.c_str(), moved.c_str()) +
                                            symlink(root_only.c_str(), destination.c_str()));
                  }),
                  "0");
        made.RemoveIfEmpty();
        // The root-only folder's own folder stays, and the moved destination is left empty.
        EXPECT_EQ(quorvane::test::folder_names(root_only), std::vector<std::string>{stamp});
        EXPECT_TRUE(quorvane::test::folder_names(moved).empty());
    }
    {
        // Puts the original destination back in place.
        ASSERT_EQ(unlink(destination.c_str()), 0);
        ASSERT_EQ(rename(moved.c_str(), destination.c_str()), 0);
        const BackupFolder made(QString::fromStdString(destination), now);
        // The ordinary user renames the backup's folder to "taken" and makes another empty folder
        // under its name.
        ASSERT_EQ(quorvane::test::as_ordinary_user([&] {
                      const std::string name = destination + "/" + stamp;
                      return std::to_string(rename(name.c_str(), (destination + "/taken").c_str()) +
                                            mkdir(name.c_str(), 0777));
                  }),
                  "0");
        made.RemoveIfEmpty();
        // Afterwards both names are still in the destination, and the root-only folder is
        // untouched.
        EXPECT_EQ(quorvane::test::folder_names(destination),
                  (std::vector<std::string>{stamp, "taken"}));
        EXPECT_EQ(quorvane::test::folder_names(root_only), std::vector<std::string>{stamp});
    }
}

// A backup that fails on a full disk says why, records nothing and leaves no folder.
TEST_F(ExportAndBackup, BackupOnAFullDiskLeavesNoFolderAndIsNotRecorded) {
    quorvane::test::SmallFileSystem disk;
    const std::string why = disk.Mount(96);
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    write_backup_settings(disk.Folder(), "2001-01-01");
    TBackupForm backup(client::core(), dialogs_, nullptr);
    backup.SetCloseDelay(10);
    backup.StartIfDue();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !backup.isVisible(); }, test::kPatienceMs));
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_TRUE(dialogs_.messages[0].text.startsWith("Error running backup:\n\n"));
    EXPECT_TRUE(dialogs_.messages[0].text.endsWith("No space left on device"))
        << dialogs_.messages[0].text.toStdString();
    EXPECT_EQ(latest_performed(), "2001-01-01");
    // The listing must be empty: no backup folder and no staging.
    EXPECT_TRUE(quorvane::test::folder_names(disk.Folder()).empty())
        << quorvane::test::folder_names(disk.Folder()).front();
}

// A backup killed while it wrote left its folder with a staging folder in it; the next backup
// removes them, and an old empty folder of a failed one, and keeps everything else.
TEST_F(ExportAndBackup, TheNextBackupRemovesWhatAKilledOneLeft) {
    const std::string destination = folder_ / "backups";
    // Makes a folder under the destination. When old is set, its access and modification times are
    // set two hours back.
    const auto make = [&](const std::string& path, bool old) {
        std::filesystem::create_directories(destination + "/" + path);
        if (old) {
            const timespec two_hours_ago[2] = {{time(nullptr) - 7200, 0},
                                               {time(nullptr) - 7200, 0}};
            utimensat(AT_FDCWD, (destination + "/" + path).c_str(), two_hours_ago, 0);
        }
    };
    make("2020-01-01_10-00-00", false);
    {
        client::StagingFolder killed(destination + "/2020-01-01_10-00-00");
        write_file(killed.Path() + "/0", "part of an export");
        // The staging folder is unlocked and left in place, so the next backup sees the state a
        // killed writer leaves.
        killed.LeaveForNextWriter();  // unlocked and left, as a killed writer leaves it
    }
    make("2020-01-02_10-00-00", false);
    write_file(destination + "/2020-01-02_10-00-00/2020-01-02.sdf", "a complete backup");
    make("2020-01-03_10-00-00", true);   // an earlier version's failed run
    make("2020-01-04_10-00-00", false);  // perhaps a live backup's, just made
    make("notes", true);
    write_backup_settings(destination, "");
    TBackupForm backup(client::core(), dialogs_, nullptr);
    backup.SetCloseDelay(10);
    backup.StartIfDue();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !backup.isVisible(); }, test::kPatienceMs));
    EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.messages[0].text.toStdString();
    std::vector<std::string> left = quorvane::test::folder_names(destination);
    // Expected, in sorted order: the complete backup, the recent empty folder, today's new backup
    // and "notes". The 01 folder with its staging and the old empty 03 are gone.
    ASSERT_EQ(left.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(left.begin(), left.begin() + 2),
              (std::vector<std::string>{"2020-01-02_10-00-00", "2020-01-04_10-00-00"}));
    EXPECT_TRUE(left[2].starts_with(QDate::currentDate().toString("yyyy-MM-dd").toStdString()));
    EXPECT_EQ(left[3], "notes");
    // Today's backup holds the three files of the set.
    EXPECT_EQ(quorvane::test::folder_names(destination + "/" + left[2]).size(), 3u);
}

TEST_F(ExportAndBackup, ClosingTheProgramWaitsForTheBackup) {
    const std::string destination = folder_ / "backups";
    std::filesystem::create_directory(destination);
    // The trailing slash is accepted, and the empty latest date makes a backup due when the
    // program closes.
    write_backup_settings(destination + "/", "");
    TSqLiteDataModuleV5 data;
    TMainForm main(data, dialogs_, "/nonexistent");
    main.show();
    ASSERT_TRUE(main.Start({database_path()}));
    QStringList file_menu;
    for (QAction* action : main.menuBar()->actions().at(0)->menu()->actions()) {
        file_menu.append(action->text());
    }
    EXPECT_EQ(file_menu, (QStringList{"&New", "&Import from file...", "Import from &clipboard...",
                                      "&Export...", "", "E&xit"}));
    main.ImportExport().BackupForm()->SetCloseDelay(50);
    // While the program waits, the window stays with its menus off.
    std::optional<std::pair<bool, bool>> visible_and_menus;
    // The timer fires inside close while it waits for the backup, so it captures the window's
    // state during the wait.
    QTimer::singleShot(0, [&] {
        visible_and_menus = {main.isVisible(), main.menuBar()->isEnabled()};
    });
    EXPECT_TRUE(main.close());
    // The window was still shown with its menu bar disabled at that moment.
    EXPECT_EQ(visible_and_menus, std::make_optional(std::make_pair(true, false)));
    // The backup has run and its window has gone when close returns.
    EXPECT_FALSE(main.ImportExport().BackupForm()->isVisible());
    ASSERT_EQ(quorvane::test::folder_names(destination).size(), 1u);
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(ExportAndBackup, ADatabaseOfAnotherVersionCanStillBeExported) {
    const std::string older = folder_ / "older.database";
    std::filesystem::copy_file(shipped_database(), older);
    // Version '4' causes the version mismatch message at start.
    execute(older, "update database_version set version_string = '4';");
    QSettings(QString::fromStdString(user_.settings_path()), QSettings::IniFormat)
        .setValue("Backup/UserReminded", true);
    TSqLiteDataModuleV5 data;
    TMainForm main(data, dialogs_, "/nonexistent");
    main.show();
    ASSERT_TRUE(main.Start({older}));
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].title, "Database version mismatch");
    // Export may still read it, and leaving the program always works.
    for (QAction* action : main.menuBar()->actions().at(0)->menu()->actions()) {
        // Only Export, Exit and separators stay enabled for a database of another version.
        EXPECT_EQ(action->isEnabled(), action->text() == "&Export..." ||
                                           action->text() == "E&xit" || action->isSeparator())
            << action->text().toStdString();
    }
}

}  // namespace
}  // namespace quorvane::admin
