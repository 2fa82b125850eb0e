/*
 * Reads and writes the administration program's settings groups in the per-user INI file through
 * QSettings, each value under the key "section/name". Each group struct has one fields overload
 * that names its keys, and FieldReader or FieldWriter is passed to it, so reading and writing
 * visit the same list. Reading starts from the struct's member defaults, or from the given window
 * defaults, and replaces a member only when its key is read. GetConfigIniPath creates the settings
 * folder before returning the path, so GetAllowedVersionsPath and OpenSettings can also throw
 * ClientError.
 */
#include "clients/admin/admin_settings.h"

#include <concepts>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <type_traits>

#include "clients/shared/client_error.h"
#include "clients/shared/file_utils.h"

namespace quorvane::admin {

using client::ClientError;

namespace {

// QSettings in INI form takes the part before '/' as the group, so ("Backup", "Enabled") lands
// under [Backup] as Enabled.
QString key(const char* section, const char* name) {
    return QString::fromLatin1(section) + '/' + QString::fromLatin1(name);
}

// toInt gives 0 on a value that is no number, so ok is checked: "Left=left" yields the fallback,
// not 0.
int read_int(const QSettings& settings, const char* section, const char* name, int fallback) {
    bool ok = false;
    const int value = settings.value(key(section, name), fallback).toInt(&ok);
    return ok ? value : fallback;
}

// There is no failure check here; whatever is stored is converted by QVariant::toBool.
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
    // The nonzero code is handed to std::strerror, so it is treated as an errno value.
    if (const int error = client::MakeFoldersOnTheWay(path); error != 0) {
        throw ClientError("Unable to create the folder of " + path + ": " + std::strerror(error));
    }
    return path;
}

std::string GetAllowedVersionsPath() {
    const std::string ini = GetConfigIniPath();
    // The last four characters are cut off as ".ini": ".../VantrelAdmin.ini" becomes
    // ".../VantrelAdmin_AllowedVersions.txt".
    return ini.substr(0, ini.size() - std::string(".ini").size()) + "_AllowedVersions.txt";
}

std::unique_ptr<client::SettingsFile> OpenSettings() {
    return client::OpenSettingsFile(QString::fromStdString(GetConfigIniPath()));
}

void SaveSettings(client::SettingsFile& settings) {
    settings.Save();
}

void SaveSettingsUnlessRefused(client::SettingsFile& settings) {
    settings.SaveUnlessRefused();
}

namespace {

// Each settings group names its keys once; reading and writing visit the same list, and a key
// missing from the file keeps the member's default.
template <class Window, class Visit>
void fields(Window& window,
            Visit&& visit) requires std::same_as<std::remove_const_t<Window>, WindowSettings> {
    visit(kWindow, "Left", window.left);
    visit(kWindow, "Top", window.top);
    visit(kWindow, "Width", window.width);
    visit(kWindow, "Height", window.height);
    visit(kWindow, "AltNames_Height", window.alt_names_height);
    visit(kWindow, "ModGrid_PictureHeight", window.picture_height);
}

// Each requires clause limits an overload to its own group, const or not, so the writers (const)
// and read_group (mutable) reach the same key list.
template <class Options, class Visit>
void fields(Options& options,
            Visit&& visit) requires std::same_as<std::remove_const_t<Options>, OptionsSettings> {
    visit(kEditStructure, "EditorExecutable", options.editor_command);
    visit(kEditStructure, "UseSpecialAtoms", options.use_special_atoms);
    visit(kEditStructure, "SpecialAtomList", options.special_atom_list);
    visit(kBackup, "Enabled", options.backup_enabled);
    visit(kBackup, "IntervalDays", options.backup_interval_days);
    visit(kBackup, "DestinationPath", options.backup_destination);
}

template <class State, class Visit>
void fields(State& state,
            Visit&& visit) requires std::same_as<std::remove_const_t<State>, BackupState> {
    visit(kBackup, "LatestPerformed", state.latest_performed);
    visit(kBackup, "UserReminded", state.user_reminded);
}

template <class Choices, class Visit>
void fields(Choices& choices,
            Visit&& visit) requires std::same_as<std::remove_const_t<Choices>, ExportSettings> {
    visit(kExport, "Structures", choices.structures);
    visit(kExport, "AlternativeNames", choices.alternative_names);
    visit(kExport, "UniProtTerminalNames", choices.uniprot_terminal_names);
    visit(kExport, "RecordFilterChoice", choices.record_filter_choice);
}

struct FieldReader {
    const QSettings& settings;
    // The member's current value is the fallback, so a key missing from the file keeps the
    // default.
    void operator()(const char* section, const char* name, int& value) const {
        value = read_int(settings, section, name, value);
    }
    void operator()(const char* section, const char* name, bool& value) const {
        value = read_bool(settings, section, name, value);
    }
    // The current string goes in as the fallback and comes back through fromUtf8 and toStdString
    // unchanged when the key is missing.
    void operator()(const char* section, const char* name, std::string& value) const {
        value = read_text(settings, section, name, value.c_str());
    }
};

struct FieldWriter {
    QSettings& settings;
    // The non-template overload wins for std::string, turning it into a QString first; int and
    // bool go to QVariant directly through the template.
    void operator()(const char* section, const char* name, const std::string& value) const {
        write_text(settings, section, name, value);
    }
    template <class Value>
    void operator()(const char* section, const char* name, const Value& value) const {
        write(settings, section, name, value);
    }
};

template <class Group>
Group read_group(const QSettings& settings, Group group = {}) {
    fields(group, FieldReader{settings});
    return group;
}

}  // namespace

WindowSettings ReadWindowSettings(const QSettings& settings, WindowSettings defaults) {
    return read_group(settings, defaults);
}

void WriteWindowSettings(QSettings& settings, const WindowSettings& window) {
    fields(window, FieldWriter{settings});
}

OptionsSettings ReadOptionsSettings(const QSettings& settings) {
    return read_group<OptionsSettings>(settings);
}

void WriteOptionsSettings(QSettings& settings, const OptionsSettings& options) {
    fields(options, FieldWriter{settings});
}

BackupState ReadBackupState(const QSettings& settings) {
    return read_group<BackupState>(settings);
}

void WriteBackupState(QSettings& settings, const BackupState& state) {
    fields(state, FieldWriter{settings});
}

ExportSettings ReadExportSettings(const QSettings& settings) {
    return read_group<ExportSettings>(settings);
}

void WriteExportSettings(QSettings& settings, const ExportSettings& choices) {
    fields(choices, FieldWriter{settings});
}

namespace {
// The full "section/name" form is written out here rather than built with key().
constexpr char kPendingSetsKey[] = "Export/PendingSets";
}  // namespace

std::vector<std::string> ReadPendingSetFolders(const QSettings& settings) {
    std::vector<std::string> folders;
    // A missing key gives an empty QVariant and thus an empty list, so nothing pending reads as an
    // empty vector.
    for (const QString& folder : settings.value(kPendingSetsKey).toStringList()) {
        folders.push_back(folder.toStdString());
    }
    return folders;
}

void WritePendingSetFolders(QSettings& settings, const std::vector<std::string>& folders) {
    // An empty list removes the key instead of storing an empty value, so the file keeps no
    // PendingSets entry once a set is complete.
    if (folders.empty()) {
        settings.remove(kPendingSetsKey);
        return;
    }
    QStringList list;
    for (const std::string& folder : folders) {
        list.append(QString::fromStdString(folder));
    }
    settings.setValue(kPendingSetsKey, list);
}

std::string ReadPluginClassPath(const QSettings& settings) {
    // A missing key gives the empty string, meaning no class path.
    return read_text(settings, kPlugins, "ClassPath", "");
}

}  // namespace quorvane::admin
