/*
 * Checks the install utilities against the machine the tests run on. It covers the bitness rule
 * for uname machine names and a write, read and remove round trip of the uninstall entry whose
 * texts hold spaces, shell characters and a newline followed by an ini section. It also covers the
 * elevation answer against geteuid, the errno text of CheckOSResult, and process counting with a
 * renamed copy of /bin/sleep started in the background. The process test polls until the count
 * settles, both after the start and after SIGTERM, because the process table changes some time
 * after either.
 */
#include "clients/setup/install_utils.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "clients/shared/client_test_support.h"
#include "clients/shared/shell_utils.h"

namespace quorvane::setup {
namespace {

using client::test::ensure_application;
using client::test::TempFolder;
using client::test::write_file;

TEST(InstallUtils, BitnessOfTheMachineNames) {
    // The empty name shows that the machine name is put before the suffix as it stands, so only
    // the suffix with its leading space is left.
    const std::pair<const char*, const char*> cases[] = {
        {"x86_64", "64-bit"},
        {"i686", "32-bit"},
        {"i386", "32-bit"},
        {"aarch64", "aarch64 [unexpected processor architecture found]"},
        {"", " [unexpected processor architecture found]"},
    };
    for (const auto& [machine, bitness] : cases) {
        EXPECT_EQ(BitnessOfMachine(machine), bitness) << machine;
    }
    // The host's own answer depends on the machine, so it is only checked to be non-empty.
    EXPECT_FALSE(GetOSBitness().empty());
}

TEST(InstallUtils, UninstallEntryRoundTripsEveryText) {
    client::test::TempFolder folder;
    const std::string ini = folder / "install.ini";
    EXPECT_EQ(ReadUninstallValue(ini, "DisplayName"), "");
    UninstallEntry entry;
    entry.display_name = "Vantrel for Spreadsheets";
    entry.display_version = "5.0";
    entry.install_location = "/opt/a b&c;$(x)/lib/vantrel-desktop-5/";
    entry.uninstaller = "/home/u/.local/lib/vantrel-desktop-5/bin/Setup_VantrelForSpreadsheets";
    // The publisher holds a newline, a section header and a key; reading it back whole, with
    // DisplayName unchanged, shows the value is not split into lines of the file.
    entry.publisher = "Quorvane\n[Uninstall]\nDisplayName=forged";
    WriteUninstallEntry(ini, entry);
    EXPECT_EQ(ReadUninstallValue(ini, "DisplayName"), entry.display_name);
    EXPECT_EQ(ReadUninstallValue(ini, "InstallLocation"), entry.install_location);
    EXPECT_EQ(ReadUninstallValue(ini, "UninstallString"), entry.uninstaller);
    EXPECT_EQ(ReadUninstallValue(ini, "Publisher"), entry.publisher);
    // A field left empty reads back the same as a key that is not there at all.
    EXPECT_EQ(ReadUninstallValue(ini, "HelpLink"), "");
    EXPECT_EQ(ReadUninstallValue(ini, "NoSuchValue"), "");
    RemoveUninstallEntry(ini);
    EXPECT_FALSE(std::filesystem::exists(ini));
    RemoveUninstallEntry(ini);  // already gone: no error
}

TEST(InstallUtils, ElevationAndSystemErrors) {
    // Only root is sure to be an administrator; for other users, membership of the group depends
    // on the host, so it goes unchecked.
    EXPECT_EQ(GetTokenElevation(), geteuid() == 0 ? 1 : 0);
    if (geteuid() == 0) {
        EXPECT_TRUE(IsUserAdministrator());
    }
    // errno is set by hand so that CheckOSResult(false) formats ENOENT's system text, led by
    // "Error: " and ended with a full stop.
    errno = ENOENT;
    EXPECT_EQ(client::test::client_error_of([] { CheckOSResult(false); }),
              "Error: No such file or directory.");
    CheckOSResult(true);
}

// A running program of a name of our own: a copy of sleep.
TEST(InstallUtils, CountsAndFindsTheRunningProcessesOfAProgram) {
    ensure_application();
    client::test::TempFolder folder;
    const std::string program = folder / "vantrel-count-probe";
    // A name of its own keeps other sleep processes on the machine out of the counts.
    std::filesystem::copy_file("/bin/sleep", program);
    chmod(program.c_str(), 0755);
    EXPECT_EQ(CountProcesses("vantrel-count-probe", true), 0);
    // Started without waiting for it to end; the result is treated as the new process id and
    // compared with FindProcessesOfFile below.
    const auto started = static_cast<pid_t>(
        client::RunCommandLine(program, {"30"}, false, std::chrono::milliseconds(0)));
    // Until the program's processes are as many as wanted, for a generous while.
    const auto wait_for_count = [&program](std::size_t count) {
        const auto give_up = std::chrono::steady_clock::now() + client::test::kPatience;
        // Polls every 20 ms until the count matches or kPatience has passed; it does not fail by
        // itself, and the checks that follow report a wrong count.
        while (FindProcessesOfFile(program).size() != count &&
               std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    wait_for_count(1);
    EXPECT_EQ(FindProcessesOfFile(program), std::vector<pid_t>{started});
    EXPECT_EQ(CountProcesses("vantrel-count-probe", true), 1);
    // The test's own user started the process, so counting only the current user's processes still
    // finds it.
    EXPECT_EQ(CountProcesses("vantrel-count-probe", false), 1);
    // Names are compared exactly, so the upper-case name matches nothing.
    EXPECT_EQ(CountProcesses("VANTREL-COUNT-PROBE", true), 0);
    EXPECT_EQ(GetProcessUserId(started), geteuid());
    // Ended with SIGTERM; wait_for_count(0) then waits until it is gone from the list.
    kill(started, SIGTERM);
    wait_for_count(0);
    EXPECT_EQ(CountProcesses("vantrel-count-probe", true), 0);
}

}  // namespace
}  // namespace quorvane::setup
