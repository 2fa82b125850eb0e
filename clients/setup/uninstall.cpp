/*
 * Removes an installed Vantrel. Uninstall checks rights for a shared install and requires a
 * manifest or uninstall record under the prefix. It then waits on or notes a running LibreOffice,
 * removes the add-in, stops the COM server and preview window processes, deletes the manifest's
 * items and refreshes the desktop caches. The uninstall record is deleted before the items so that
 * its folder can empty; when anything was left, it is written back with the leftovers and recorded
 * in a manifest. PreviousUninstaller returns an earlier install's uninstaller only when the
 * manifest lists it with a matching checksum, and RunPreviousUninstaller runs it.
 */
#include "clients/setup/uninstall.h"

#include <signal.h>
#include <unistd.h>

#include <QSettings>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "clients/setup/calc_detection.h"
#include "clients/setup/core_distribution.h"
#include "clients/setup/desktop_caches.h"
#include "clients/setup/file_checksum.h"
#include "clients/setup/install_manifest.h"
#include "clients/setup/install_utils.h"
#include "clients/shared/client_error.h"
#include "clients/shared/shell_utils.h"

namespace quorvane::setup {

namespace fs = std::filesystem;

namespace {

// QSettings reads the "/" as a group separator, so this is the Remaining key in the [Uninstall]
// section of the record's INI file.
const char* const kRemainingKey = "Uninstall/Remaining";
constexpr std::chrono::milliseconds kPollPause{50};

// Throws for an account that is not an administrator, and for an administrator account whose
// elevation is 0, each with its own message.
void check_shared_rights() {
    if (!IsUserAdministrator()) {
        throw client::ClientError(
            "Cannot uninstall a shared Vantrel for Spreadsheets installation from a\nnormal "
            "unprivileged account.\n\nYou must have administrator privileges.");
    }
    if (GetTokenElevation() == 0) {
        throw client::ClientError(
            "Cannot uninstall a shared Vantrel for Spreadsheets installation\nfrom an "
            "administrator account without root rights.\n\nPlease re-run the uninstaller as "
            "root, for example with sudo.");
    }
}

// Whether any of the processes still runs the program after the wait.
bool wait_until_gone(const std::string& program, std::chrono::milliseconds limit) {
    // Returns true as soon as no process runs the program and false once the limit passes first,
    // polling every 50 ms; a limit of 0 still checks once.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!FindProcessesOfFile(program).empty()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(kPollPause);
    }
    return true;
}

std::string file_bytes(const std::string& path) {
    // Binary mode keeps the bytes unchanged, so they can be written back as they were; a file that
    // cannot be opened gives an empty string.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void report(const UninstallOptions& options, const std::string& step) {
    // The progress callback is optional.
    if (options.progress) {
        options.progress(step);
    }
}

// Folders of the home that an earlier, partly failed uninstall may have left empty.
void remove_empty_home_folders(const std::string& prefix) {
    // rmdir removes only empty folders and its failures are ignored, so folders with content stay;
    // the record's folder is tried before the home.
    for (const std::string& folder :
         {fs::path(prefix + "/" + kUninstallEntryFile).parent_path().string(),
          InstallHome(prefix)}) {
        rmdir(folder.c_str());
    }
}

}  // namespace

bool WaitForSpreadsheetClosed(bool shared, const RunningPrompt& prompt, bool removing) {
    // The count is taken again after every answer, so any answer other than abort or ignore
    // repeats the prompt until no LibreOffice runs. It returns true when ignored and false when
    // none remain, and a missing prompt counts as abort and throws.
    for (int count = CountProcesses(kOfficeProcess, shared); count > 0;
         count = CountProcesses(kOfficeProcess, shared)) {
        const RunningChoice choice =
            prompt ? prompt("You have " + std::to_string(count) +
                            " instance(s) of LibreOffice running.\nYou need to close these "
                            "instances before the Vantrel add-in can be configured.")
                   : RunningChoice::abort;
        if (choice == RunningChoice::abort) {
            throw client::ClientError(removing ? "Uninstall aborted by user."
                                               : "Installation aborted by user.");
        }
        if (choice == RunningChoice::ignore) {
            return true;
        }
    }
    return false;
}

namespace {

// The processes of the program get the quit request (when given), then SIGTERM, each followed
// by a wait of half the time limit; one still running then gives a warning line.
void stop_program(const std::string& program, const std::function<void(int process)>& ask_quit,
                  std::chrono::milliseconds time_limit, const std::string& shown_name,
                  std::vector<std::string>& warnings) {
    // Returns without asking anything when nothing runs the program.
    if (FindProcessesOfFile(program).empty()) {
        return;
    }
    if (ask_quit) {
        for (const pid_t process : FindProcessesOfFile(program)) {
            ask_quit(process);
        }
        if (wait_until_gone(program, time_limit / 2)) {
            return;
        }
    }
    // The list is read again in each phase, so processes that already ended are not signalled;
    // with a 10 s limit there are up to 5 s after the quit request and 5 s after SIGTERM.
    for (const pid_t process : FindProcessesOfFile(program)) {
        kill(process, SIGTERM);
    }
    if (!wait_until_gone(program, time_limit / 2)) {
        // One warning for each process still running after the second wait.
        for (const pid_t process : FindProcessesOfFile(program)) {
            warnings.push_back("The " + shown_name + " (process " + std::to_string(process) +
                               ") did not end.");
        }
    }
}

}  // namespace

void StopComServers(const std::string& home, const std::function<void(int process)>& ask_quit,
                    std::chrono::milliseconds time_limit, std::vector<std::string>& warnings) {
    stop_program(home + "/bin/VantrelComServer", ask_quit, time_limit, "Vantrel COM server",
                 warnings);
}

void StopPreviewWindows(const std::string& home, std::chrono::milliseconds time_limit,
                        std::vector<std::string>& warnings) {
    stop_program(home + "/bin/GlimpseTool", {}, time_limit, "Vantrel preview window", warnings);
}

UninstallResult Uninstall(const UninstallOptions& options) {
    if (options.shared) {
        check_shared_rights();
    }
    const std::string manifest = options.prefix + "/" + kManifestFile;
    const std::string entry = options.prefix + "/" + kUninstallEntryFile;
    // Either file is enough to go on.
    if (!fs::exists(manifest) && !fs::exists(entry)) {
        throw client::ClientError(
            "Fatal uninstall error: No install location logged. Please contact " +
            std::string(kSupportAddress) + ".");
    }
    // The result is not needed here; the call throws when the user aborts.
    WaitForSpreadsheetClosed(options.shared, options.spreadsheet_running, true);

    UninstallResult result;
    report(options, "Removing Vantrel for Spreadsheets add-in");
    if (options.remove_addin) {
        options.remove_addin(result.warnings);
    }
    StopComServers(InstallHome(options.prefix), options.ask_server_quit, options.server_time_limit,
                   result.warnings);
    // A preview window that the add-in or the editor started would keep the program running.
    StopPreviewWindows(InstallHome(options.prefix), options.server_time_limit, result.warnings);

    report(options, "Removing Vantrel files");
    // The record goes first so that its folder can empty; it comes back while warnings remain.
    const bool had_entry = fs::exists(entry);
    // The record's bytes are kept in memory so that they can be written back if warnings remain.
    const std::string entry_text = had_entry ? file_bytes(entry) : std::string();
    RemoveUninstallEntry(entry);
    const InstallPlace place = PlaceOfInstall(options.prefix);
    // Without a manifest no items are removed, but the desktop caches are still refreshed.
    if (fs::exists(manifest)) {
        RemoveDesktopCaches(place, ReadManifest(manifest));
        RemovalReport removal = RemoveInstalledItems(place.root, place.in_root(kManifestFile));
        result.warnings.insert(result.warnings.end(), removal.warnings.begin(),
                               removal.warnings.end());
        result.kept_changed = std::move(removal.kept_changed);
    }
    RefreshDesktopCaches(options.prefix);
    report(options, "All add-in components removed");

    report(options, "Unregistering product");
    // entry_removed is set only when nothing was left behind.
    if (result.warnings.empty()) {
        remove_empty_home_folders(options.prefix);
        result.entry_removed = true;
    } else {
        // Recorded like the install's items, so that a later uninstall removes it and its
        // folders as well.
        InstallManifest record(place.root, place.in_root(kManifestFile));
        // The saved record is rewritten first, then the remaining items are added, and the
        // checksum is taken only after both writes; with no earlier record the file starts empty.
        std::ofstream(entry, std::ios::binary) << entry_text;
        WriteRemainingItems(entry, result.warnings);
        record.RecordFile(place.in_root(kUninstallEntryFile), GetFileSha256(entry));
    }
    report(options, "Uninstall completed");
    return result;
}

std::string PreviousUninstaller(const std::string& prefix) {
    const std::string entry = prefix + "/" + kUninstallEntryFile;
    const std::string manifest = prefix + "/" + kManifestFile;
    const std::string program = ReadUninstallValue(entry, "UninstallString");
    const std::string inside = prefix + "/";
    // The uninstaller must lie under the prefix, e.g. prefix /opt/v with UninstallString
    // /opt/v/bin/Setup gives the relative path bin/Setup.
    if (program.rfind(inside, 0) != 0 || !fs::exists(manifest)) {
        return {};
    }
    const std::string relative = PlaceOfInstall(prefix).in_root(program.substr(inside.size()));
    try {
        for (const ManifestItem& item : ReadManifest(manifest)) {
            // It must be a file the install created, not one that existed before, and its checksum
            // must still match the manifest.
            if (item.kind == ItemKind::file && item.path == relative && !item.existed_before &&
                GetFileSha256(program) == item.sha256) {
                return program;
            }
        }
    } catch (const client::ClientError&) {
        // A damaged manifest or an unreadable program: no uninstaller we can trust.
    }
    return {};
}

void RunPreviousUninstaller(const std::string& uninstaller, bool unattended,
                            bool office_left_running, std::chrono::milliseconds time_limit) {
    // "--start" is passed when not unattended.
    std::vector<std::string> arguments = {"--uninstall", unattended ? "--unattended" : "--start"};
    if (office_left_running) {
        arguments.emplace_back(kLeaveOfficeRunningSwitch);
    }
    const std::int64_t code = client::RunCommandLine(uninstaller, arguments, true, time_limit);
    // Exit code 2, done with warnings, counts as success like 0, as RunUnattended's exit codes
    // define.
    if (code != 0 && code != kExitDoneWithWarnings) {
        throw client::ClientError("The uninstaller of the installed version \"" + uninstaller +
                                  "\" ended with exit code " + std::to_string(code) + ".");
    }
}

void WriteRemainingItems(const std::string& ini_file, const std::vector<std::string>& items) {
    QStringList list;
    for (const std::string& item : items) {
        list << QString::fromStdString(item);
    }
    QSettings ini(QString::fromStdString(ini_file), QSettings::IniFormat);
    ini.setValue(kRemainingKey, list);
    // sync writes the file now, so status reflects whether the write succeeded.
    ini.sync();
    if (ini.status() != QSettings::NoError) {
        throw client::ClientError("Unable to write the uninstall entry \"" + ini_file + "\".");
    }
}

std::vector<std::string> ReadRemainingItems(const std::string& ini_file) {
    std::vector<std::string> items;
    const QSettings ini(QString::fromStdString(ini_file), QSettings::IniFormat);
    // A missing key or file gives an empty list.
    for (const QString& item : ini.value(kRemainingKey).toStringList()) {
        items.push_back(item.toStdString());
    }
    return items;
}

}  // namespace quorvane::setup
