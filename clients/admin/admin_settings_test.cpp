#include "clients/admin/admin_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "clients/admin/admin_test_support.h"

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
              "Unable to write the settings file " + user.settings_path() + ".");
    // Opened with a folder under its name, the settings say so at once.
    EXPECT_EQ(test::client_error_of([] { OpenSettings(); }),
              "The settings file \"" + user.settings_path() + "\" is not a regular file.");
}

}  // namespace
}  // namespace quorvane::admin
