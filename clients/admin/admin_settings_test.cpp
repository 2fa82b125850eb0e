#include "clients/admin/admin_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <filesystem>

#include "clients/admin/admin_test_support.h"
#include "clients/admin/main_form.h"
#include "clients/admin/options_form.h"
#include "clients/admin/sqlite_data_module_v5.h"
#include "testlib/access_control_lists.h"
#include "testlib/ordinary_user.h"

namespace quorvane::admin {
namespace {

using test::file_text;
using test::TestUser;
using test::write_file;

bool operator==(const OptionsSettings& a, const OptionsSettings& b) {
    return a.editor_command == b.editor_command && a.use_special_atoms == b.use_special_atoms &&
           a.special_atom_list == b.special_atom_list && a.backup_enabled == b.backup_enabled &&
           a.backup_interval_days == b.backup_interval_days &&
           a.backup_destination == b.backup_destination;
}

TEST(AdminSettings, LiveInTheUsersConfigurationFolderWithTheirDefaults) {
    TestUser user;
    EXPECT_EQ(GetConfigIniPath(), user.settings_path());
    EXPECT_TRUE(std::filesystem::is_directory(user / ".config/Quorvane/config"));
    EXPECT_EQ(GetAllowedVersionsPath(),
              user / ".config/Quorvane/config/VantrelAdmin_AllowedVersions.txt");

    const auto settings = OpenSettings();
    EXPECT_TRUE(ReadOptionsSettings(*settings) ==
                (OptionsSettings{"", true, "Lu Lr Tm", false, 7, ""}));
    const WindowSettings window = ReadWindowSettings(*settings);
    EXPECT_EQ(std::vector<int>({window.left, window.top, window.width, window.height,
                                window.alt_names_height, window.picture_height}),
              std::vector<int>({50, 50, 1010, 700, 130, 50}));
    const ExportSettings choices = ReadExportSettings(*settings);
    EXPECT_TRUE(choices.structures && choices.alternative_names && choices.uniprot_terminal_names);
    EXPECT_EQ(choices.record_filter_choice, 0);
    EXPECT_EQ(ReadBackupState(*settings).latest_performed, "");
    EXPECT_FALSE(ReadBackupState(*settings).user_reminded);
    EXPECT_EQ(ReadPluginClassPath(*settings), "");
    // Reading writes nothing.
    EXPECT_FALSE(std::filesystem::exists(user.settings_path()));
}

TEST(AdminSettings, WrittenValuesReadBackFromTheFile) {
    TestUser user;
    const OptionsSettings options{
        "\"/opt/mol editor/run\" --edit", false, "Lu Tm", true, 30, "/srv/backups/"};
    {
        const auto settings = OpenSettings();
        WriteOptionsSettings(*settings, options);
        WriteWindowSettings(*settings, {1, 2, 300, 400, 55, 85});
        WriteBackupState(*settings, {"2026-12-01", true});
        WriteExportSettings(*settings, {false, true, false, 2});
        SaveSettings(*settings);
    }
    const std::string text = file_text(user.settings_path());
    EXPECT_NE(text.find("[Backup]"), std::string::npos) << text;
    EXPECT_NE(text.find("DestinationPath=/srv/backups/"), std::string::npos) << text;

    const auto settings = OpenSettings();
    EXPECT_TRUE(ReadOptionsSettings(*settings) == options);
    EXPECT_EQ(ReadWindowSettings(*settings).alt_names_height, 55);
    EXPECT_EQ(ReadWindowSettings(*settings).picture_height, 85);
    EXPECT_EQ(ReadBackupState(*settings).latest_performed, "2026-12-01");
    EXPECT_TRUE(ReadBackupState(*settings).user_reminded);
    EXPECT_FALSE(ReadExportSettings(*settings).uniprot_terminal_names);
    EXPECT_EQ(ReadExportSettings(*settings).record_filter_choice, 2);
}

TEST(AdminSettings, ReadsAFileWrittenByHand) {
    TestUser user;
    write_file(GetConfigIniPath(),
               "[Edit structure]\r\nEditorExecutable=/usr/bin/moled\r\nUseSpecialAtoms=0\r\n"
               "[Backup]\r\nEnabled=1\r\nIntervalDays=12\r\n"
               "[Window]\r\nLeft=left\r\nTop=7\r\n"
               "[Plugins]\r\nClassPath=/opt/plugins/lib.jar\r\n");
    const auto settings = OpenSettings();
    EXPECT_TRUE(ReadOptionsSettings(*settings) ==
                (OptionsSettings{"/usr/bin/moled", false, "Lu Lr Tm", true, 12, ""}));
    // A value that is no number gives the default.
    EXPECT_EQ(ReadWindowSettings(*settings).left, 50);
    EXPECT_EQ(ReadWindowSettings(*settings).top, 7);
    EXPECT_EQ(ReadPluginClassPath(*settings), "/opt/plugins/lib.jar");
}

TEST(AdminSettings, ReportsAFileThatCannotBeWritten) {
    TestUser user;
    const std::string folder = std::filesystem::path(user.settings_path()).parent_path();
    std::filesystem::create_directories(folder);
    const auto settings = OpenSettings();
    WriteWindowSettings(*settings, {});
    std::filesystem::create_directory(user.settings_path());
    EXPECT_EQ(test::client_error_of([&] { SaveSettings(*settings); }),
              "Cannot write the file \"" + user.settings_path() +
                  "\": it is a folder, not a regular file, and is left as it is.");
    // Opened with a folder under its name, the settings say so at once, and saving them says it
    // again.
    const std::string refusal = "The settings file \"" + user.settings_path() +
                                "\" is not a regular file. The program uses its default settings "
                                "and leaves the file as it is.";
    const auto refused = OpenSettings();
    EXPECT_EQ(refused->Refusal(), refusal);
    EXPECT_EQ(test::client_error_of([&] { SaveSettings(*refused); }), refusal);
    EXPECT_EQ(test::client_error_of([&] { SaveSettingsUnlessRefused(*refused); }),
              "(no exception)");
}

// The program started and closed with the settings of a user, as root does with the user's
// XDG_CONFIG_HOME: the file stays the user's, with its permissions and access control list.
TEST(AdminSettings, ClosingTheProgramKeepsTheSettingsFilesOwnerAndAccessList) {
    if (geteuid() != 0 || !quorvane::test::acl_tools_present()) {
        GTEST_SKIP() << "needs root, getfacl and setfacl";
    }
    test::ensure_widget_application();
    test::core_home();
    TestUser user;
    write_file(GetConfigIniPath(), "[Backup]\nUserReminded=true\n[Window]\nLeft=1\n");
    const std::string file = user.settings_path();
    quorvane::test::give_to_ordinary_user(file);
    chmod(file.c_str(), 0640);
    ASSERT_TRUE(
        quorvane::test::set_acl("u:" + std::to_string(quorvane::test::kColleague) + ":r", file));
    const std::string list = quorvane::test::acl_text(file);
    {
        test::ScriptedDialogs dialogs;
        TSqLiteDataModuleV5 data;
        TMainForm main(data, dialogs, "/nonexistent");
        main.show();
        ASSERT_TRUE(main.Start({test::database_path()}));
        main.move(300, 200);
        EXPECT_TRUE(main.close());
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text.toStdString();
    }
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, quorvane::test::kNobody);
    EXPECT_EQ(info.st_gid, quorvane::test::kNobody);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(quorvane::test::acl_text(file), list);
    EXPECT_NE(ReadWindowSettings(*OpenSettings()).left, 1);
}

// The program as a user starts it on the default database, its boxes shown to `dialogs`.
struct StartedProgram {
    explicit StartedProgram(rendering::TUserDialogs& dialogs)
        : main(data, dialogs, "/nonexistent") {
        main.show();
        EXPECT_TRUE(main.Start({test::database_path()}));
    }
    TSqLiteDataModuleV5 data;
    TMainForm main;
};

// Boxes answered as ScriptedDialogs answers them, with a look at the window behind each as it
// is shown.
class DialogsLookingBehind : public test::ScriptedDialogs {
  public:
    void ShowMessage(QWidget* parent, const QString& title, const QString& text,
                     Icon icon) override {
        if (look_behind) {
            look_behind(parent);
        }
        ScriptedDialogs::ShowMessage(parent, title, text, icon);
    }
    std::function<void(QWidget*)> look_behind;
};

// A settings file that cannot be read is told once, as the program starts, and left as it is:
// the program runs with its defaults, and closing it says nothing more. Behind the box, the
// grids show their captions whole.
TEST(AdminSettings, AnUnreadableSettingsFileIsToldOnceAndLeftAsItIs) {
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
        std::string why;
    } cases[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
         "is not a regular file."},
        {"a file its user may not read",
         [](const std::string& p) {
             write_file(p, "[Window]\nLeft=1\n");
             chmod(p.c_str(), 0200);
         },
         "cannot be read: Permission denied."},
    };
    test::ensure_widget_application();
    test::core_home();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestUser user;
        const std::string file = GetConfigIniPath();
        c.make(file);
        struct stat before {};
        ASSERT_EQ(lstat(file.c_str(), &before), 0);
        DialogsLookingBehind dialogs;
        int grids_seen = 0;
        dialogs.look_behind = [&](QWidget* behind) {
            auto* main = qobject_cast<TMainForm*>(behind);
            ASSERT_NE(main, nullptr);
            for (const QTableView* grid :
                 {main->ModGrid(), main->AltNamesGrid(), main->UniTermGrid()}) {
                test::expect_captions_whole(*grid);
                ++grids_seen;
            }
        };
        {
            const test::ObeyFilePermissions obey;
            StartedProgram program(dialogs);
            EXPECT_TRUE(program.main.close());
        }
        EXPECT_EQ(grids_seen, 3);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].title, "Error reading settings");
        EXPECT_EQ(dialogs.messages[0].text.toStdString(),
                  "The settings file \"" + file + "\" " + c.why +
                      " The program uses its default settings and leaves the file as it is.");
        struct stat after {};
        ASSERT_EQ(lstat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
}

// The rows of the grid wholly in view, a band's lower line (the formula) included.
int whole_rows_in_view(const QTableView& grid) {
    const QRect view = grid.viewport()->rect();
    int whole = 0;
    for (int row = 0; row < grid.model()->rowCount(); ++row) {
        whole += view.contains(grid.visualRect(grid.model()->index(row, 3))) ? 1 : 0;
    }
    return whole;
}

// The modification grid opens with a few whole rows, each tall enough for its two lines of text,
// also behind the box that tells of a settings file that cannot be read: so also on a screen of
// 1280 x 800 at scale 2 (a run of its own), where the window has 640 x 400 of its own.
TEST(AdminSettings, AFewWholeRowsShowAlsoBehindTheSettingsBox) {
    test::ensure_widget_application();
    test::core_home();
    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "settings readable" : "settings unreadable");
        TestUser user;
        // Reminded of backups already, so that no reminder waits for an answer.
        const std::string file = GetConfigIniPath();
        write_file(file, "[Backup]\nUserReminded=true\n");
        if (!readable) {
            chmod(file.c_str(), 0200);
        }
        DialogsLookingBehind dialogs;
        int rows_behind = -1;
        dialogs.look_behind = [&](QWidget* behind) {
            if (rows_behind < 0) {
                rows_behind = whole_rows_in_view(*qobject_cast<TMainForm*>(behind)->ModGrid());
            }
        };
        const test::ObeyFilePermissions obey;
        StartedProgram program(dialogs);
        QApplication::processEvents();
        const QTableView& grid = *program.main.ModGrid();
        EXPECT_GE(whole_rows_in_view(grid), TMainForm::kRowsInView)
            << "rows of " << grid.rowHeight(0) << " in " << grid.viewport()->height();
        EXPECT_GE(grid.rowHeight(0), 2 * QFontMetrics(grid.font()).height());
        EXPECT_EQ(dialogs.messages.size(), readable ? 0u : 1u);
        if (!readable) {
            EXPECT_GE(rows_behind, TMainForm::kRowsInView);
        }
    }
}

// With a settings file that cannot be read, OK in the options dialog says once that the chosen
// options cannot be kept (they hold until the program ends), and the file stays as it is.
TEST(AdminSettings, OptionsChosenWithAnUnreadableSettingsFileAreToldNotKept) {
    test::ensure_widget_application();
    test::core_home();
    TestUser user;
    const std::string file = GetConfigIniPath();
    write_file(file, "[Window]\nLeft=1\n");
    chmod(file.c_str(), 0200);
    test::ScriptedDialogs dialogs;
    const test::ObeyFilePermissions obey;
    StartedProgram program(dialogs);
    ASSERT_EQ(dialogs.messages.size(), 1u);  // told at the start

    TOptionsForm& options = *program.main.OptionsForm();
    options.show();
    auto* editor = options.findChild<QLineEdit*>("EditorExeEdit");
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "/opt/moled");
    QTest::mouseClick(options.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
    EXPECT_FALSE(options.isVisible());
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].title.toStdString(), "Options not kept");
    EXPECT_EQ(dialogs.messages[1].text.toStdString(),
              "These options cannot be kept: they apply until VantrelAdmin ends, and at its next "
              "start it uses its default settings again.\n\nThe settings file \"" +
                  file + "\" cannot be read: Permission denied. The file is left as it is.");
    EXPECT_EQ(options.EditorCommand(), "/opt/moled");  // for the rest of this run
    EXPECT_TRUE(program.main.close());
    EXPECT_EQ(dialogs.messages.size(), 2u);
    chmod(file.c_str(), 0600);
    EXPECT_EQ(file_text(file), "[Window]\nLeft=1\n");
}

}  // namespace
}  // namespace quorvane::admin
