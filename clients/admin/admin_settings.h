#pragma once
// The settings of the administration program: one per-user INI file,
// <configuration folder>/Quorvane/config/VantrelAdmin.ini, opened whole by whoever reads or
// writes it and written back at once; nobody keeps it open. Missing keys give the defaults
// below.

#include <QSettings>
#include <QString>
#include <memory>
#include <string>

#include "clients/shared/settings_file.h"

namespace quorvane::admin {

inline constexpr char kProgramName[] = "VantrelAdmin";

// The settings file's path; its folder is created with every missing parent.
std::string GetConfigIniPath();
// The list of core versions the user allowed, beside the settings file.
std::string GetAllowedVersionsPath();

// The settings file in INI format. A missing file gives no values; so does one that cannot be
// read, whose refusal the program tells once, at its start (see client::SettingsFile).
std::unique_ptr<client::SettingsFile> OpenSettings();
// Writes the settings to the file now; throws ClientError when that fails, or when the file
// could not be read (it is then left as it is). For what the program saves by itself, such a
// file is left as it is without a word: the main window told the refusal at the start.
void SaveSettings(client::SettingsFile& settings);
void SaveSettingsUnlessRefused(client::SettingsFile& settings);

// Section "Window".
struct WindowSettings {
    int left = 50;
    int top = 50;
    int width = 1010;
    int height = 700;
    int alt_names_height = 130;
    // The height of the structure pictures, which sets the modification grid's row height.
    int picture_height = 50;
};
// Missing keys keep the values of defaults.
WindowSettings ReadWindowSettings(const QSettings& settings, WindowSettings defaults = {});
void WriteWindowSettings(QSettings& settings, const WindowSettings& window);

// What the options dialog keeps: sections "Edit structure" and "Backup". The editor is a
// command line (the program and its arguments) that the structure editor link splits into an
// argument list.
struct OptionsSettings {
    std::string editor_command;
    bool use_special_atoms = true;
    std::string special_atom_list = "Lu Lr Tm";
    bool backup_enabled = false;
    int backup_interval_days = 7;
    std::string backup_destination;
};
inline constexpr char kDefaultSpecialAtomList[] = "Lu Lr Tm";
inline constexpr int kMinBackupIntervalDays = 1;
inline constexpr int kMaxBackupIntervalDays = 365;
OptionsSettings ReadOptionsSettings(const QSettings& settings);
void WriteOptionsSettings(QSettings& settings, const OptionsSettings& options);

// Section "Backup", kept by the backup and the main window.
struct BackupState {
    std::string latest_performed;  // "yyyy-MM-dd", empty when never
    bool user_reminded = false;
};
BackupState ReadBackupState(const QSettings& settings);
void WriteBackupState(QSettings& settings, const BackupState& state);

// Section "Export".
struct ExportSettings {
    bool structures = true;
    bool alternative_names = true;
    bool uniprot_terminal_names = true;
    int record_filter_choice = 0;
};
ExportSettings ReadExportSettings(const QSettings& settings);
void WriteExportSettings(QSettings& settings, const ExportSettings& choices);

// Section "Export", key "PendingSets": the folders of the set that an export or a backup is
// putting in place, noted before its first rename and forgotten after its last, so that a start
// completes a set that a killed program left half replaced.
std::vector<std::string> ReadPendingSetFolders(const QSettings& settings);
void WritePendingSetFolders(QSettings& settings, const std::vector<std::string>& folders);

// Section "Plugins": the Java class path of the plug-ins; nothing writes it.
std::string ReadPluginClassPath(const QSettings& settings);

}  // namespace quorvane::admin
