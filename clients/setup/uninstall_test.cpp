// The uninstall sequence's own parts: stopping this install's functions servers (real
// processes) and keeping the install's record while warnings remain.
#include "clients/setup/uninstall.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "clients/setup/calc_detection.h"
#include "clients/setup/core_distribution.h"
#include "clients/setup/install_manifest.h"
#include "clients/setup/install_set_test_support.h"
#include "clients/setup/install_utils.h"
#include "clients/setup/setup_test_support.h"

namespace quorvane::setup {
namespace {

namespace fs = std::filesystem;
using client::test::client_error_of;
using client::test::ensure_application;
using client::test::TempFolder;
using client::test::write_file;
using test::removal_of;
using test::start_program_in;
using test::tree_of;

// Reaps the child and returns the signal that ended it, or -1 when it exited on its own; status
// starts at 0, so a failed waitpid also reads as -1.
int end_signal(pid_t process) {
    int status = 0;
    waitpid(process, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

// The quit callback adds 1 for our server and 100 for any other process, so asked == 1 proves the
// quit request went once, and only to the server under home/bin.
TEST(Uninstall, StopsTheServersOfThisInstallOnly) {
    client::test::TempFolder folder;
    const pid_t ours = start_program_in(folder / "home/bin");
    const pid_t other = start_program_in(folder / "other/bin");
    int asked = 0;
    std::vector<std::string> warnings;
    // With 2000 ms, each of the two stages (quit request, then SIGTERM) waits up to 1000 ms.
    StopComServers(
        folder / "home", [&](int process) { asked += process == ours ? 1 : 100; },
        std::chrono::milliseconds(2000), warnings);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(warnings.empty());
    // The callback only counts and does not end the process, so our server is still running after
    // the quit stage and has to end by the SIGTERM that follows.
    EXPECT_EQ(end_signal(ours), SIGTERM);
    // The server of the other install is still found running its own file.
    EXPECT_EQ(FindProcessesOfFile(folder / "other/bin/VantrelComServer"),
              std::vector<pid_t>{other});
    // The test ends the other server itself and reaps it, so no process outlives the test.
    kill(other, SIGKILL);
    end_signal(other);
}

TEST(Uninstall, EndsThePreviewWindowOfTheInstall) {
    ensure_application();
    client::test::TempFolder root;
    const std::string home = root / "lib/vantrel-desktop-5";
    {
        // The manifest, with one folder made by the install, gives the prefix the record of an
        // install that Uninstall requires; without one it throws, as the last test shows.
        InstallManifest manifest(root.path(), kManifestFile);
        manifest.CreateFolder("lib/vantrel-desktop-5/bin");
    }
    const pid_t preview = start_program_in(home + "/bin", "GlimpseTool");
    // A preview program with the same name in another folder must survive, since only the
    // install's bin is matched.
    const pid_t other = start_program_in(root / "other/bin", "GlimpseTool");
    const UninstallResult result = Uninstall(removal_of(root.path()));
    // The streamed front() is evaluated only when the expectation fails, that is when at least one
    // warning exists.
    EXPECT_TRUE(result.warnings.empty()) << result.warnings.front();
    EXPECT_EQ(end_signal(preview), SIGTERM);
    EXPECT_EQ(FindProcessesOfFile(root / "other/bin/GlimpseTool"), std::vector<pid_t>{other});
    kill(other, SIGKILL);
    end_signal(other);
}

TEST(Uninstall, ARunningSpreadsheetIsReportedUntilTheUserChooses) {
    client::test::TempFolder folder;
    const pid_t office = start_program_in(folder / "program", kOfficeProcess);
    std::string shown;
    // Builds a prompt that stores the message it was shown and always gives the same choice.
    const auto answer = [&](RunningChoice choice) {
        return [&shown, choice](const std::string& message) {
            shown = message;
            return choice;
        };
    };
    // With removing left at false, the abort text names the installation.
    EXPECT_EQ(client::test::client_error_of(
                  [&] { WaitForSpreadsheetClosed(false, answer(RunningChoice::abort)); }),
              "Installation aborted by user.");
    // Only part of the message is compared, since the count that leads it can include offices that
    // other users of this machine run.
    EXPECT_NE(shown.find(" instance(s) of LibreOffice running.\nYou need to close these instances"),
              std::string::npos)
        << shown;
    // Giving no prompt at all counts as an abort.
    EXPECT_EQ(client::test::client_error_of([&] { WaitForSpreadsheetClosed(false, {}); }),
              "Installation aborted by user.");
    EXPECT_EQ(client::test::client_error_of([&] { WaitForSpreadsheetClosed(false, {}, true); }),
              "Uninstall aborted by user.");
    // Ignore returns normally, so no exception is seen.
    EXPECT_EQ(client::test::client_error_of(
                  [&] { WaitForSpreadsheetClosed(false, answer(RunningChoice::ignore)); }),
              "(no exception)");
    // Retry counts again (ours ends after the first question; an office that another user of
    // this machine runs ends the loop through ignore).
    int asked = 0;
    // The first question ends and reaps our office, so a retry after it should find none; the
    // fifth answer switches to ignore so that an office that stays running still ends the loop.
    WaitForSpreadsheetClosed(false, [&](const std::string&) {
        if (++asked == 1) {
            kill(office, SIGTERM);
            waitpid(office, nullptr, 0);
        }
        return asked < 5 ? RunningChoice::retry : RunningChoice::ignore;
    });
    EXPECT_GE(asked, 1);
}

// An earlier install's uninstaller, run before a new install: what it is told, and how its
// end decides whether the install goes on. One that could not remove some items says so
// itself and the install goes on; one that failed stops it.
TEST(Uninstall, TheEarlierUninstallersEndDecidesWhetherTheInstallGoesOn) {
    client::test::TempFolder folder;
    const std::string uninstaller = folder / "uninstaller";
    struct Case {
        std::string end;  // of the script
        bool unattended;
        bool office_left_running;
        std::string arguments;
        bool goes_on;
    };
    // Exit 2 (kExitDoneWithWarnings) lets the install go on, while 1, 3 and an end by SIGKILL stop
    // it; the expected arguments also fix their order: --uninstall, then the mode, then the
    // switch.
    const Case cases[] = {
        {"exit 0", true, false, "--uninstall --unattended", true},
        {"exit 2", true, false, "--uninstall --unattended", true},  // with warnings
        {"exit 1", true, false, "--uninstall --unattended", false},
        {"exit 3", false, false, "--uninstall --start", false},
        {"kill -9 $$", false, false, "--uninstall --start", false},
        {"exit 0", false, true, "--uninstall --start --leave-office-running", true},
        {"exit 2", true, true, "--uninstall --unattended --leave-office-running", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end + " " + c.arguments);
        // The script is written anew for each case, and its ">" replaces the arguments file, so
        // each case checks only its own arguments.
        test::write_program(uninstaller, "#!/bin/sh\necho \"$*\" > '" + folder / "arguments" +
                                             "'\n" + c.end + "\n");
        const std::string error = client_error_of([&] {
            RunPreviousUninstaller(uninstaller, c.unattended, c.office_left_running,
                                   std::chrono::seconds(30));
        });
        EXPECT_EQ(error == "(no exception)", c.goes_on) << error;
        EXPECT_EQ(client::test::file_text(folder / "arguments"), c.arguments + "\n");
    }
}

TEST(Uninstall, TheRecordStaysWithWhatWasLeftWhileWarningsRemain) {
    ensure_application();
    client::test::TempFolder root;
    {
        InstallManifest manifest(root.path(), kManifestFile);
        manifest.CreateFolder("lib/vantrel-desktop-5/doc");
    }
    const std::string ini = root / kUninstallEntryFile;
    UninstallEntry entry;
    entry.display_name = "Vantrel for Spreadsheets";
    WriteUninstallEntry(ini, entry);

    UninstallOptions with_warning = removal_of(root.path());
    // One warning from the extension step is enough to keep the record.
    with_warning.remove_addin = [](std::vector<std::string>& w) { w.push_back("extension left"); };
    const UninstallResult first = Uninstall(with_warning);
    // The record stays with its display name and lists the warning as what was left, while the
    // manifest's folders are removed anyway.
    EXPECT_FALSE(first.entry_removed);
    EXPECT_EQ(ReadUninstallValue(ini, "DisplayName"), "Vantrel for Spreadsheets");
    EXPECT_EQ(ReadRemainingItems(ini), std::vector<std::string>{"extension left"});
    EXPECT_FALSE(fs::exists(root / "lib/vantrel-desktop-5/doc"));

    // A second run with the record only removes the record and its folders.
    const UninstallResult second = Uninstall(removal_of(root.path()));
    // Without warnings the second run removes the record, and the prefix is left empty.
    EXPECT_TRUE(second.entry_removed);
    EXPECT_TRUE(tree_of(root.path()).empty());

    // A third run finds no record and throws before it removes anything.
    EXPECT_EQ(client::test::client_error_of([&] { Uninstall(removal_of(root.path())); }),
              "Fatal uninstall error: No install location logged. Please contact " +
                  std::string(kSupportAddress) + ".");
}

}  // namespace
}  // namespace quorvane::setup
