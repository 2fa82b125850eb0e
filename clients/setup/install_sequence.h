#pragma once
// The install sequence of the setup program without its window: what the install set holds,
// the user's choices, and the ordered steps with their progress texts. The window supplies the
// questions it asks through callbacks; the tests answer them directly.
//
// The install is complete, and its record (uninstall/install.ini) written, only after the
// database was upgraded where one was due and the installed programs passed their self-test.
// Until then everything made stays listed in the manifest, so the uninstall removes it.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "clients/setup/calc_extension.h"
#include "clients/setup/core_distribution.h"
#include "clients/setup/uninstall.h"

namespace quorvane::setup {

inline constexpr const char* kProductName = "Vantrel for Spreadsheets";
inline constexpr const char* kProductVersion = "2.4 2016-12-12";
inline constexpr const char* kSetupProgram = "Setup_VantrelForSpreadsheets";
inline constexpr const char* kExampleDataFolder = "VantrelForSpreadsheets_ExampleData";
// The two workbooks of the example folder that the completed window offers to open.
inline constexpr const char* kIntroductionWorkbook = "VantrelForSpreadsheets_Introduction.ods";
inline constexpr const char* kCellPicturesWorkbook = "VantrelForSpreadsheets_CellPictures_Demo.ods";
inline constexpr const char* kWebAddress = "https://quorvane.example/vantrel";

// The install set: the folder that holds the setup program, schema_gauge, LICENSE.TXT, the
// staged tree "files/" (with files/lib/vantrel-desktop-5/ and files/share/) and optionally the
// example data.
struct InstallSet {
    std::string folder;
    std::string database_sha256;  // of the shipped database, a constant of the build

    InstallSource source() const;
    std::string share_folder() const;
    std::string licence_file() const;
    std::string example_folder() const;
    bool complete() const;  // holds the staged home
};

struct InstallChoices {
    InstallScope scope = InstallScope::just_me;
    std::string prefix;       // DefaultInstallPrefix(scope) unless a test gives another
    int version_index = -1;   // into kCalcVersionChoices
    bool unattended = false;  // no window: an earlier install is removed without one as well

    // The prefix given, else the default of the scope.
    std::string chosen_prefix() const;
};

struct InstallCallbacks {
    std::function<void(const std::string& text)> progress;
    // The earlier install in the prefix will be removed first: true to go on.
    std::function<bool(const std::string& display_name)> remove_previous;
    std::function<void(const std::string& text)> database_issue;  // "Database version issue"
    CopyFailurePrompt copy_failure;
    RunningPrompt spreadsheet_running;  // LibreOffice runs: asked before anything is changed
    // After a progress line that tells of a change to the user's database, so that it can be
    // read before the next one replaces it.
    std::function<void(std::chrono::milliseconds)> pause;
};

struct InstallOutcome {
    bool completed = false;
    bool cancelled = false;  // the user kept the earlier install
    std::string refusal;     // why nothing was installed, for the user; empty otherwise
    std::string home;
    std::string backup_file;  // of an upgraded database
    std::vector<std::string> warnings;
};

// The self-test of the installed programs: the installed setup program run with "--self-test",
// which finds its home from its own file and loads the installed core library and database.
void RunInstalledSelfTest(const std::string& home);
// What "--self-test" does in the program: true when the core library answers as expected.
// Throws client::ClientError with the core library's text.
void SelfTestCore();

// What a user is told after an install into `prefix` failed part of the way: it stays
// incomplete until it is completed or removed.
std::string IncompleteInstallAdvice(const std::string& prefix);

// The install sequence. Refuses (outcome.refusal) before anything is made to install for one
// user beside an add-in registered for every user. Throws client::ClientError at the first
// failing step; the steps done stay done and recorded for the uninstall.
InstallOutcome RunInstall(const InstallSet& set, const InstallChoices& choices,
                          const Unopkg& unopkg, const InstallCallbacks& callbacks);

// install.ini's "UninstallerData" section.
struct UninstallerData {
    bool shared = false;
    std::string install_dir;  // the prefix
    int version_index = -1;
};
void WriteUninstallerData(const std::string& ini_file, const UninstallerData& data);
UninstallerData ReadUninstallerData(const std::string& ini_file);

// The prefix of the install that holds this program file (<prefix>/lib/vantrel-desktop-5/bin/).
std::string PrefixOfProgram(const std::string& program_file);

// Copies the example files (files only) into the folder; returns "name: reason" lines of the
// files that could not be copied.
std::vector<std::string> CopyExampleData(const std::string& source, const std::string& folder);

}  // namespace quorvane::setup
