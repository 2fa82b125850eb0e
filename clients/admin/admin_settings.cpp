#include "clients/admin/admin_settings.h"

#include <filesystem>
#include <system_error>

#include "clients/shared/client_error.h"
#include "clients/shared/file_utils.h"

namespace quorvane::admin {

using client::ClientError;

namespace {

QString key(const char* section, const char* name) {
    return QString::fromLatin1(section) + '/' + QString::fromLatin1(name);
}

int read_int(const QSettings& settings, const char* section, const char* name, int fallback) {
    bool ok = false;
    const int value = settings.value(key(section, name), fallback).toInt(&ok);
    return ok ? value : fallback;
}

bool read_bool(const QSettings& settings, const char* section, const char* name, bool fallback) {
    return settings.value(key(section, name), fallback).toBool();
}

std::string read_text(const QSettings& settings, const char* section, const char* name,
                      const char* fallback) {
    return settings.value(key(section, name), QString::fromUtf8(fallback)).toString().toStdString();
}

void write(QSettings& settings, const char* section, const char* name, const QVariant& value) {
    settings.setValue(key(section, name), value);
}

void write_text(QSettings& settings, const char* section, const char* name,
                const std::string& text) {
    write(settings, section, name, QString::fromStdString(text));
}

constexpr char kWindow[] = "Window";
constexpr char kEditStructure[] = "Edit structure";
constexpr char kBackup[] = "Backup";
constexpr char kExport[] = "Export";
constexpr char kPlugins[] = "Plugins";

}  // namespace

std::string GetConfigIniPath() {
    const std::string path = client::GetUserConfigIniPath(kProgramName);
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (error) {
        throw ClientError("Unable to create the folder of " + path + ": " + error.message());
    }
    return path;
}

std::string GetAllowedVersionsPath() {
    const std::string ini = GetConfigIniPath();
    return ini.substr(0, ini.size() - std::string(".ini").size()) + "_AllowedVersions.txt";
}

std::unique_ptr<QSettings> OpenSettings() {
    return std::make_unique<QSettings>(QString::fromStdString(GetConfigIniPath()),
                                       QSettings::IniFormat);
}

void SaveSettings(QSettings& settings) {
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        throw ClientError("Unable to write the settings file " + settings.fileName().toStdString() +
                          ".");
    }
}

WindowSettings ReadWindowSettings(const QSettings& settings) {
    const WindowSettings defaults;
    return {read_int(settings, kWindow, "Left", defaults.left),
            read_int(settings, kWindow, "Top", defaults.top),
            read_int(settings, kWindow, "Width", defaults.width),
            read_int(settings, kWindow, "Height", defaults.height),
            read_int(settings, kWindow, "AltNames_Height", defaults.alt_names_height)};
}

void WriteWindowSettings(QSettings& settings, const WindowSettings& window) {
    write(settings, kWindow, "Left", window.left);
    write(settings, kWindow, "Top", window.top);
    write(settings, kWindow, "Width", window.width);
    write(settings, kWindow, "Height", window.height);
    write(settings, kWindow, "AltNames_Height", window.alt_names_height);
}

OptionsSettings ReadOptionsSettings(const QSettings& settings) {
    const OptionsSettings defaults;
    return {read_text(settings, kEditStructure, "EditorExecutable", ""),
            read_bool(settings, kEditStructure, "UseSpecialAtoms", defaults.use_special_atoms),
            read_text(settings, kEditStructure, "SpecialAtomList", kDefaultSpecialAtomList),
            read_bool(settings, kBackup, "Enabled", defaults.backup_enabled),
            read_int(settings, kBackup, "IntervalDays", defaults.backup_interval_days),
            read_text(settings, kBackup, "DestinationPath", "")};
}

void WriteOptionsSettings(QSettings& settings, const OptionsSettings& options) {
    write(settings, kEditStructure, "UseSpecialAtoms", options.use_special_atoms);
    write_text(settings, kEditStructure, "SpecialAtomList", options.special_atom_list);
    write_text(settings, kEditStructure, "EditorExecutable", options.editor_command);
    write(settings, kBackup, "Enabled", options.backup_enabled);
    write(settings, kBackup, "IntervalDays", options.backup_interval_days);
    write_text(settings, kBackup, "DestinationPath", options.backup_destination);
}

BackupState ReadBackupState(const QSettings& settings) {
    return {read_text(settings, kBackup, "LatestPerformed", ""),
            read_bool(settings, kBackup, "UserReminded", false)};
}

void WriteBackupState(QSettings& settings, const BackupState& state) {
    write_text(settings, kBackup, "LatestPerformed", state.latest_performed);
    write(settings, kBackup, "UserReminded", state.user_reminded);
}

ExportSettings ReadExportSettings(const QSettings& settings) {
    const ExportSettings defaults;
    return {read_bool(settings, kExport, "Structures", defaults.structures),
            read_bool(settings, kExport, "AlternativeNames", defaults.alternative_names),
            read_bool(settings, kExport, "UniProtTerminalNames", defaults.uniprot_terminal_names),
            read_int(settings, kExport, "RecordFilterChoice", defaults.record_filter_choice)};
}

void WriteExportSettings(QSettings& settings, const ExportSettings& choices) {
    write(settings, kExport, "Structures", choices.structures);
    write(settings, kExport, "AlternativeNames", choices.alternative_names);
    write(settings, kExport, "UniProtTerminalNames", choices.uniprot_terminal_names);
    write(settings, kExport, "RecordFilterChoice", choices.record_filter_choice);
}

std::string ReadPluginClassPath(const QSettings& settings) {
    return read_text(settings, kPlugins, "ClassPath", "");
}

}  // namespace quorvane::admin
