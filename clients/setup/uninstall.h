#pragma once
// Removing an install from its prefix: the spreadsheet part (through a step the caller gives),
// the running functions servers and preview windows of this install, the files, links and folders
// the manifest records (files the user changed stay), and the install's record of itself. Problems
// with single items do not stop the removal; they become warning lines. While warnings remain the
// record stays, listing what was left, so that the user can find the install again.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace quorvane::setup {

// The exit code of a run without a window that was done but left warnings, told on standard
// error (such as an uninstall that could not remove some items); 1 is a failure.
inline constexpr int kExitDoneWithWarnings = 2;
// The uninstall does not ask about a running LibreOffice: the user already chose to leave it
// running when the new setup asked, before it started this uninstaller of an earlier install.
inline constexpr const char* kLeaveOfficeRunningSwitch = "--leave-office-running";

// What the user chose while the spreadsheet program runs (the setup window asks).
enum class RunningChoice { retry, abort, ignore };
using RunningPrompt = std::function<RunningChoice(const std::string& message)>;

// Waits until no LibreOffice ("soffice.bin") process runs, of every user for a shared install,
// or the user ignores them; true when the user chose to leave them running. Abort (and no
// prompt at all) throws "Installation aborted by user." ("Uninstall aborted by user." when
// removing).
bool WaitForSpreadsheetClosed(bool shared, const RunningPrompt& prompt, bool removing = false);

// The functions server processes whose program file is <home>/bin/VantrelComServer get the quit
// request (when given), then SIGTERM, each followed by a wait of half the time limit. A process
// that is still running then gives a warning line.
void StopComServers(const std::string& home, const std::function<void(int process)>& ask_quit,
                    std::chrono::milliseconds time_limit, std::vector<std::string>& warnings);

// The preview windows whose program file is <home>/bin/GlimpseTool get SIGTERM and a wait of
// the time limit; one still running then gives a warning line.
void StopPreviewWindows(const std::string& home, std::chrono::milliseconds time_limit,
                        std::vector<std::string>& warnings);

struct UninstallOptions {
    std::string prefix;
    bool shared = false;
    RunningPrompt spreadsheet_running;
    std::function<void(std::vector<std::string>& warnings)> remove_addin;  // the Calc extension
    std::function<void(int process)> ask_server_quit;
    std::chrono::milliseconds server_time_limit{4000};
    std::function<void(const std::string& step)> progress;
};

struct UninstallResult {
    std::vector<std::string> warnings;      // for the warnings window
    std::vector<std::string> kept_changed;  // files the user changed, kept without a warning
    bool entry_removed = false;
};

// The uninstall sequence. Throws client::ClientError before anything is removed when the user may
// not remove a shared install, or when the prefix holds no record of an install.
UninstallResult Uninstall(const UninstallOptions& options);

// The uninstaller of an earlier install in the prefix: the program its record names, taken only
// when the prefix's own manifest lists it as made by that install and it is unchanged since;
// empty otherwise (no install, or a record pointing elsewhere).
std::string PreviousUninstaller(const std::string& prefix);
// Runs it with "--uninstall" and "--start" (its window removes at once), or with "--uninstall"
// and "--unattended" (no window), as an argument vector, and waits for it; with
// office_left_running (the user chose to leave LibreOffice running) it gets
// kLeaveOfficeRunningSwitch as well. Items it could not remove are warnings it tells itself
// (exit code kExitDoneWithWarnings without a window), not a failure. Throws client::ClientError
// when it cannot be started, runs too long or fails.
void RunPreviousUninstaller(const std::string& uninstaller, bool unattended,
                            bool office_left_running, std::chrono::milliseconds time_limit);

// The record's list of what was left ("Remaining" in its "Uninstall" section).
void WriteRemainingItems(const std::string& ini_file, const std::vector<std::string>& items);
std::vector<std::string> ReadRemainingItems(const std::string& ini_file);

}  // namespace quorvane::setup
