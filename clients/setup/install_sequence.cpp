/*
 * Carries out an install without a window, in a fixed order: RunInstall checks the version index
 * and the install set, refuses a single-user install beside an add-in registered for everyone, has
 * an earlier install removed by its own uninstaller, copies the core files, installs desktop
 * entries and the setup program under a manifest, registers the Calc add-in, settles the database,
 * runs the installed self-test and writes install.ini last. A throw from any step ends the
 * sequence with no record written. Questions and progress go through InstallCallbacks; empty
 * progress, pause and issue callbacks are skipped, and an empty remove_previous counts as no. The
 * rest reads and writes the record's UninstallerData section with QSettings, finds an install's
 * prefix from a program path, and copies example files.
 */
#include "clients/setup/install_sequence.h"

#include <QSettings>
#include <cstdlib>
#include <filesystem>

#include "clients/setup/calc_detection.h"
#include "clients/setup/database_upgrade.h"
#include "clients/setup/database_version_probe.h"
#include "clients/setup/desktop_caches.h"
#include "clients/setup/desktop_entries.h"
#include "clients/setup/install_manifest.h"
#include "clients/setup/install_utils.h"
#include "clients/setup/program_output.h"
#include "clients/shared/client_error.h"
#include "clients/shared/core_library.h"

namespace quorvane::setup {

namespace fs = std::filesystem;

namespace {

// With QSettings a key with this prefix lands in the [UninstallerData] group of install.ini,
// beside the uninstall entry's own keys.
const char* const kDataSection = "UninstallerData/";
constexpr std::chrono::minutes kPreviousUninstallLimit{10};
// How long the installed program may take for --self-test before it counts as not finished, which
// fails the install.
constexpr std::chrono::seconds kSelfTestLimit{60};
// Long enough to read a line that says the user's database was changed.
constexpr std::chrono::milliseconds kReadingPause{1000};

// Calling an empty std::function would throw std::bad_function_call, so each optional callback is
// checked first.
void report(const InstallCallbacks& callbacks, const std::string& text) {
    if (callbacks.progress) {
        callbacks.progress(text);
    }
}

void pause_to_read(const InstallCallbacks& callbacks) {
    if (callbacks.pause) {
        callbacks.pause(kReadingPause);
    }
}

// Valid indexes run from 0 to kCalcVersionChoices.size() - 1; the InstallChoices default of -1
// fails with "Invalid LibreOffice version chosen (-1).".
void check_version_choice(int index) {
    if (index < 0 || index >= static_cast<int>(kCalcVersionChoices.size())) {
        throw client::ClientError("Internal bug: Invalid LibreOffice version chosen (" +
                                  std::to_string(index) + ").");
    }
}

// Why the add-in cannot be added for this user alone, empty when it can: LibreOffice gives an
// add-in that is registered for every user to each user's profile (at the first start of Calc,
// or of unopkg, after it was added), and a second copy with the same components cannot then be
// enabled in that profile.
std::string refusal_beside_shared_addin(const Unopkg& unopkg) {
    if (unopkg.program.empty() || !IsCalcExtensionListed(unopkg, true)) {
        return {};
    }
    // When no uninstaller is found under the everyone prefix, the advice names vantrel-setup
    // instead.
    const std::string shared_uninstaller =
        PreviousUninstaller(DefaultInstallPrefix(InstallScope::everyone));
    return "Vantrel for Spreadsheets is installed for everyone on this machine, and LibreOffice "
           "gives its Calc add-in to every user: it cannot be added for you alone as well. "
           "Nothing was installed.\n\nUse the installation for everyone, or have it removed "
           "first (as root: \"" +
           (shared_uninstaller.empty() ? std::string("vantrel-setup") : shared_uninstaller) +
           " --uninstall\") and start this setup program again.";
}

// Before anything is removed or copied, so that the user's "Abort" leaves the machine as it
// was: the user agrees to remove an earlier install in the prefix, and LibreOffice is closed
// (or left running, which the earlier install's uninstaller then does not ask about again);
// then the earlier install is removed by its own uninstaller. False when the user keeps the
// earlier install.
bool prepare_install(const std::string& prefix, bool shared, bool unattended,
                     const InstallCallbacks& callbacks) {
    const std::string uninstaller = PreviousUninstaller(prefix);
    if (!uninstaller.empty()) {
        const std::string name =
            ReadUninstallValue(prefix + "/" + kUninstallEntryFile, "DisplayName");
        // Without a remove_previous callback the earlier install is kept and RunInstall reports
        // cancelled.
        if (!callbacks.remove_previous || !callbacks.remove_previous(name)) {
            return false;
        }
    }
    const bool office_left_running =
        WaitForSpreadsheetClosed(shared, callbacks.spreadsheet_running);
    if (!uninstaller.empty()) {
        RunPreviousUninstaller(uninstaller, unattended, office_left_running,
                               kPreviousUninstallLimit);
    }
    return true;
}

// The upgrade of a kept version-4 database and the correction of the shipped terminal name,
// with the installed core library.
void settle_database(const std::string& home, bool upgrade_due, const InstallCallbacks& callbacks,
                     InstallOutcome& outcome) {
    // For this process only, before its first core call: the binding loads the new library.
    setenv("VANTREL_DESKTOP_5_HOME", home.c_str(), 1);
    client::CoreLibrary core;
    // upgrade_due comes from the core install; the upgrade's backup file and warnings go into the
    // outcome before the pause.
    if (upgrade_due) {
        const UpgradeResult upgrade =
            UpgradeDatabase(core, home + "/" + kDatabaseFile, callbacks.progress);
        outcome.backup_file = upgrade.backup_file;
        outcome.warnings.insert(outcome.warnings.end(), upgrade.warnings.begin(),
                                upgrade.warnings.end());
        pause_to_read(callbacks);
    }
    // The correction reports and pauses only when CorrectTerminalNameRecord returns true, so an
    // already correct record adds no line.
    core.LoadCoreLibrary();
    if (CorrectTerminalNameRecord(core)) {
        report(callbacks, "Database correction done successfully.");
        pause_to_read(callbacks);
    }
}

void write_record(const InstallChoices& choices, const std::string& prefix,
                  const std::string& home) {
    const bool shared = choices.scope == InstallScope::everyone;
    // For a single-user install DisplayName reads "Vantrel for Spreadsheets - 2.4 2016-12-12
    // [single user]".
    UninstallEntry entry;
    entry.display_name = std::string(kProductName) + " - " + kProductVersion +
                         (shared ? " [shared installation]" : " [single user]");
    entry.display_version = kProductVersion;
    entry.install_location = home;
    entry.uninstaller = home + "/bin/" + kSetupProgram;
    entry.display_icon = prefix + "/share/icons/hicolor/scalable/apps/vantrel-setup.svg";
    entry.publisher = "Quorvane";
    entry.contact = kSupportAddress;
    entry.help_link = kWebAddress;
    const std::string ini = prefix + "/" + kUninstallEntryFile;
    WriteUninstallEntry(ini, entry);
    // The UninstallerData section goes into the same install.ini as the entry; its install_dir is
    // the prefix, not the home.
    WriteUninstallerData(ini, {shared, prefix, choices.version_index});
}

}  // namespace

InstallSource InstallSet::source() const {
    return {folder + "/files/" + kHomeFolder, database_sha256, folder + "/" + kSchemaGaugeProgram};
}

std::string InstallSet::share_folder() const {
    return folder + "/files/share";
}

std::string InstallSet::licence_file() const {
    return folder + "/LICENSE.TXT";
}

std::string InstallSet::example_folder() const {
    return folder + "/" + kExampleDataFolder;
}

std::string InstallChoices::chosen_prefix() const {
    return prefix.empty() ? DefaultInstallPrefix(scope) : prefix;
}

std::string IncompleteInstallAdvice(const std::string& prefix) {
    return "The installation is incomplete. Start this setup program again to complete it, or "
           "remove what it installed with \"" +
           InstallHome(prefix) + "/bin/" + kSetupProgram + " --uninstall\".";
}

// Only the staged home is checked; the error_code overload gives false for a missing or unreadable
// path instead of throwing.
bool InstallSet::complete() const {
    std::error_code error;
    return fs::is_directory(source().folder, error);
}

void SelfTestCore() {
    const std::string result = client::core().CoreUnaryProteinFunc("H-ADE-OH", 1003, "");
    if (result != "ADE") {
        throw client::ClientError(
            "Unable to run a simple Vantrel Desktop self-test. Please contact " +
            std::string(kSupportAddress) + ".");
    }
}

// The installed program runs as its own process; not finishing in time or a non-zero exit throws,
// with any output it printed appended after a blank line.
void RunInstalledSelfTest(const std::string& home) {
    const ProgramOutput answer =
        RunForOutput(home + "/bin/" + kSetupProgram, {"--self-test"}, kSelfTestLimit);
    if (!answer.finished || answer.exit_code != 0) {
        throw client::ClientError(
            "Unable to run a simple Vantrel Desktop self-test. Please contact " +
            std::string(kSupportAddress) + "." +
            (answer.output.empty() ? std::string() : "\n\n" + answer.output));
    }
}

InstallOutcome RunInstall(const InstallSet& set, const InstallChoices& choices,
                          const Unopkg& unopkg, const InstallCallbacks& callbacks) {
    // Both checks come before the prefix is resolved or anything is asked, so a bad choice or an
    // incomplete set changes nothing.
    check_version_choice(choices.version_index);
    if (!set.complete()) {
        throw client::ClientError("The install set \"" + set.folder +
                                  "\" is incomplete: its folder \"files\" is missing.");
    }
    const bool shared = choices.scope == InstallScope::everyone;
    const std::string prefix = choices.chosen_prefix();
    InstallOutcome outcome;
    outcome.home = InstallHome(prefix);
    // Only a single-user install can be refused, and it returns before prepare_install, so no
    // earlier install is touched.
    if (!shared) {
        outcome.refusal = refusal_beside_shared_addin(unopkg);
        if (!outcome.refusal.empty()) {
            return outcome;
        }
    }
    if (!prepare_install(prefix, shared, choices.unattended, callbacks)) {
        outcome.cancelled = true;
        return outcome;
    }

    report(callbacks, "Installing...");
    report(callbacks, "Installing Vantrel files...");
    // The core warnings go only to database_issue, not into outcome.warnings; without that
    // callback they are dropped.
    const CoreInstallResult core =
        InstallCoreDistribution(set.source(), prefix, callbacks.copy_failure);
    for (const std::string& warning : core.warnings) {
        if (callbacks.database_issue) {
            callbacks.database_issue(warning);
        }
    }
    const InstallPlace place = PlaceOfInstall(prefix);
    InstallManifest manifest(place.root, place.in_root(kManifestFile));
    report(callbacks, "Installing desktop entries...");
    InstallDesktopFiles(set.share_folder(), prefix, place, manifest);
    RefreshDesktopCaches(prefix);
    // The uninstaller is the installed setup program; an install set staged without it gets
    // the running copy.
    if (!fs::exists(outcome.home + "/bin/" + kSetupProgram)) {
        // Recorded in the manifest, so a setup program copied from the running set is removed with
        // the install.
        InstallFile(kSetupProgram, set.folder, place.in_root(std::string(kHomeFolder) + "/bin"),
                    manifest, callbacks.copy_failure);
    }

    report(callbacks, "Installing LibreOffice Calc add-in...");
    RegisterCalcExtension(unopkg, outcome.home + "/lib/" + kCalcExtensionFile, shared);

    // The database work and the self-test come before the record, so a failed upgrade or self-test
    // leaves no install.ini.
    settle_database(outcome.home, core.upgrade_due, callbacks, outcome);
    RunInstalledSelfTest(outcome.home);
    write_record(choices, prefix, outcome.home);
    outcome.completed = true;
    report(callbacks, "Installation completed.");
    return outcome;
}

void WriteUninstallerData(const std::string& ini_file, const UninstallerData& data) {
    QSettings ini(QString::fromStdString(ini_file), QSettings::IniFormat);
    // Written only for a shared install; ReadUninstallerData reads a missing key as not shared.
    if (data.shared) {
        ini.setValue(QString(kDataSection) + "IsSharedInstall", "Yes");
    }
    ini.setValue(QString(kDataSection) + "InstallDir", QString::fromStdString(data.install_dir));
    ini.setValue(QString(kDataSection) + "CalcVersionInstalled", data.version_index);
    ini.sync();
    // sync writes the file at once, so a failed write shows in status and is thrown here.
    if (ini.status() != QSettings::NoError) {
        throw client::ClientError("Unable to write the uninstall entry \"" + ini_file + "\".");
    }
}

UninstallerData ReadUninstallerData(const std::string& ini_file) {
    UninstallerData data;
    // A missing file gives the defaults: not shared, empty install_dir, version_index -1.
    if (!fs::exists(ini_file)) {
        return data;
    }
    const QSettings ini(QString::fromStdString(ini_file), QSettings::IniFormat);
    data.shared = ini.value(QString(kDataSection) + "IsSharedInstall")
                      .toString()
                      .compare("Yes", Qt::CaseInsensitive) == 0;
    data.install_dir = ini.value(QString(kDataSection) + "InstallDir").toString().toStdString();
    // A missing or non-numeric value gives -1, the same invalid index as the InstallChoices
    // default.
    bool ok = false;
    const int index = ini.value(QString(kDataSection) + "CalcVersionInstalled").toInt(&ok);
    data.version_index = ok ? index : -1;
    return data;
}

std::string PrefixOfProgram(const std::string& program_file) {
    // Example: for /usr/local/lib/vantrel-desktop-5/bin/Setup_VantrelForSpreadsheets the parent is
    // bin and the home and its parent match the last two components of kHomeFolder, so two more
    // levels up give /usr/local; /opt/lib/other/bin/... fails on other and gives an empty string.
    const fs::path home = fs::path(program_file).parent_path().parent_path();
    if (fs::path(program_file).parent_path().filename() != "bin" ||
        home.filename() != fs::path(kHomeFolder).filename() ||
        home.parent_path().filename() != fs::path(kHomeFolder).parent_path().filename()) {
        return {};
    }
    return home.parent_path().parent_path().string();
}

std::vector<std::string> CopyExampleData(const std::string& source, const std::string& folder) {
    std::vector<std::string> failures;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        return {folder + ": " + error.message()};
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(source, error)) {
        // Subfolders and other non-regular entries are skipped without a failure line.
        if (!entry.is_regular_file()) {
            continue;
        }
        // Each successful copy clears the error_code, so a failure is reported only for its own
        // file and the loop goes on to the next.
        fs::copy_file(entry.path(), fs::path(folder) / entry.path().filename(),
                      fs::copy_options::overwrite_existing, error);
        if (error) {
            failures.push_back(entry.path().filename().string() + ": " + error.message());
        }
    }
    return failures;
}

}  // namespace quorvane::setup
