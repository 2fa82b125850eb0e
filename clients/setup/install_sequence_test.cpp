// The whole install sequence into temporary prefixes with a fake LibreOffice on the path: the
// installed setup program's self-test through the installed library and database, the
// install's record, the desktop entries, the Calc extension's registration, and the uninstall
// that leaves the tree as it was.
#include "clients/setup/install_sequence.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "clients/setup/calc_detection.h"
#include "clients/setup/install_set_test_support.h"
#include "clients/setup/install_utils.h"
#include "clients/setup/program_output.h"
#include "clients/setup/setup_database_support.h"
#include "clients/setup/setup_test_support.h"
#include "clients/shared/shell_utils.h"

namespace quorvane::setup {
namespace {

namespace fs = std::filesystem;
using client::test::client_error_of;
using client::test::ensure_application;
using client::test::file_text;
using client::test::ScopedVariable;
using client::test::TempFolder;
using client::test::write_file;
using test::Connection;
using test::FakeOffice;
using test::TestInstallSet;
using test::tree_of;

// Other programs (and other tests) may run LibreOffice meanwhile; these installs go on.
InstallCallbacks quiet() {
    InstallCallbacks callbacks;
    callbacks.spreadsheet_running = [](const std::string&) { return RunningChoice::ignore; };
    return callbacks;
}

InstallChoices choices_for(InstallScope scope, const std::string& prefix = {}) {
    return {scope, prefix, 0};
}

// The uninstall as the window runs it: the extension first, then the files.
UninstallResult uninstall(const std::string& prefix, const FakeOffice& office, bool shared) {
    UninstallOptions options = test::removal_of(prefix);
    options.shared = shared;
    options.remove_addin = [&](std::vector<std::string>& warnings) {
        RemoveCalcExtension(office.unopkg(), shared, warnings);
    };
    return Uninstall(options);
}

TEST(InstallSequence, JustMeInstallsWorksAndUninstallsToTheSameTree) {
    ensure_application();
    TestInstallSet set;
    FakeOffice office;
    client::test::TempFolder user;
    client::test::ScopedVariable home("HOME", user.path());
    client::test::ScopedVariable config("XDG_CONFIG_HOME", std::nullopt);
    write_file(user / "notes.txt", "mine\n");
    const auto before = tree_of(user.path());

    std::vector<std::string> steps;
    InstallCallbacks callbacks = quiet();
    callbacks.progress = [&](const std::string& text) { steps.push_back(text); };
    const InstallOutcome outcome =
        RunInstall(set.set, choices_for(InstallScope::just_me), office.unopkg(), callbacks);
    EXPECT_TRUE(outcome.completed);
    const std::string prefix = user / ".local";
    EXPECT_EQ(outcome.home, prefix + "/lib/vantrel-desktop-5");
    EXPECT_EQ(steps.back(), "Installation completed.");

    // The record names the installed uninstaller, and the desktop finds the programs by their
    // full paths.
    const std::string ini = prefix + "/lib/vantrel-desktop-5/uninstall/install.ini";
    EXPECT_EQ(ReadUninstallValue(ini, "UninstallString"),
              outcome.home + "/bin/Setup_VantrelForSpreadsheets");
    EXPECT_EQ(ReadUninstallValue(ini, "DisplayName"),
              "Vantrel for Spreadsheets - 2.4 2016-12-12 [single user]");
    const UninstallerData data = ReadUninstallerData(ini);
    EXPECT_FALSE(data.shared);
    EXPECT_EQ(data.install_dir, prefix);
    EXPECT_EQ(data.version_index, 0);
    EXPECT_EQ(
        file_text(prefix + "/share/applications/vantrel-setup.desktop"),
        "[Desktop Entry]\nName=Remove\nExec=\"" + prefix + "/bin/vantrel-setup\" --uninstall\n");
    EXPECT_EQ(fs::read_symlink(prefix + "/bin/vantrel-setup"),
              "../lib/vantrel-desktop-5/bin/vantrel-setup");
    // Asked first whether the add-in is registered for everyone already.
    EXPECT_EQ(office.calls(), "list --shared\nadd --suppress-license " + outcome.home +
                                  "/lib/vantrel-calc.oxt\nlist\n");
    // The installed copy checks itself again, found through its link.
    EXPECT_EQ(client::RunCommandLine(prefix + "/bin/vantrel-setup", {"--self-test"}, true,
                                     client::test::kPatience),
              0);

    const UninstallResult removal = uninstall(prefix, office, false);
    EXPECT_TRUE(removal.warnings.empty()) << removal.warnings.front();
    EXPECT_TRUE(removal.entry_removed);
    EXPECT_EQ(tree_of(user.path()), before);
    EXPECT_FALSE(IsCalcExtensionListed(office.unopkg(), false));
    EXPECT_NE(office.calls().find("remove vantrel-calc.oxt\n"), std::string::npos);
}

TEST(InstallSequence, EveryoneIntoARootUpgradesAndKeepsTheDatabaseTheUserChanged) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "an install for everyone needs root";
    }
    ensure_application();
    TestInstallSet set;
    FakeOffice office;
    client::test::TempFolder root;
    const std::string prefix = root / "usr/local";
    // A version-4 database of an earlier install stays and is upgraded.
    const std::string database =
        prefix + "/lib/vantrel-desktop-5/db/vantrel_desktop_mod_db.database";
    fs::create_directories(fs::path(database).parent_path());
    fs::copy_file(test::kVersion4Database, database);
    // The terminal name as it was shipped wrong: the install corrects it.
    Connection(database).execute(
        "insert into uniprot_terminal_names (id, name, terminal_mod_id, residue_code, "
        "residue_mod_id, residue_transform, is_local_edit) values "
        "('48AE9F53CCE8492D8D58186110F6A96F', 'Asparagine amide', "
        "'6AB9D0A0EB4A41A1B369B2454DB6DF2F', 'D', '', '', 'N');");
    const auto before = tree_of(root.path());

    // The lines that tell of changes to the database stay long enough to be read.
    std::vector<std::string> steps;
    InstallCallbacks callbacks = quiet();
    callbacks.progress = [&](const std::string& text) { steps.push_back(text); };
    callbacks.pause = [&](std::chrono::milliseconds time) {
        steps.push_back("pause " + std::to_string(time.count()));
    };
    const InstallOutcome outcome = RunInstall(set.set, choices_for(InstallScope::everyone, prefix),
                                              office.unopkg(), callbacks);
    EXPECT_TRUE(outcome.completed);
    EXPECT_TRUE(fs::exists(outcome.backup_file));
    for (const char* change :
         {"Database upgraded successfully.", "Database correction done successfully."}) {
        const auto step = std::find(steps.begin(), steps.end(), change);
        ASSERT_NE(step, steps.end()) << change;
        EXPECT_EQ(*std::next(step), "pause 1000") << change;
    }
    EXPECT_EQ(Connection(database).rows("select version_string from database_version"), "5\n");
    EXPECT_TRUE(
        ReadUninstallerData(prefix + "/lib/vantrel-desktop-5/uninstall/install.ini").shared);
    EXPECT_EQ(office.calls().substr(0, 13), "add --shared ");

    const UninstallResult removal = uninstall(prefix, office, true);
    EXPECT_TRUE(removal.warnings.empty()) << removal.warnings.front();
    // The user's (upgraded) database and its backup stay, with their folders; nothing else.
    auto after = tree_of(root.path());
    EXPECT_TRUE(after.erase(fs::relative(outcome.backup_file, root.path()).string()));
    after[fs::relative(database, root.path()).string()] =
        before.at(fs::relative(database, root.path()).string());
    EXPECT_EQ(after, before);
}

// The desktop's cache tools, on the search path before any real one: each records its call and
// writes into the folder it is given the caches the real one writes.
void add_fake_cache_tools(const FakeOffice& office) {
    const std::pair<const char*, const char*> tools[] = {
        {"update-mime-database",
         "mkdir -p \"$1/text\"; echo type > \"$1/text/x-hvk.xml\"; "
         "echo cache > \"$1/mime.cache\""},
        {"update-desktop-database", "echo cache > \"$1/mimeinfo.cache\""},
    };
    for (const auto& [tool, caches] : tools) {
        test::write_program(office.folder / ("program/" + std::string(tool)),
                            "#!/bin/sh\necho \"$(basename \"$0\") $*\" >> '" +
                                office.folder / "cache-calls" + "'\n" + caches + "\n");
    }
}

TEST(InstallSequence, DesktopCachesAreRefreshedAfterInstallAndUninstall) {
    ensure_application();
    TestInstallSet set;
    FakeOffice office;
    add_fake_cache_tools(office);
    client::test::TempFolder user;
    client::test::ScopedVariable home("HOME", user.path());
    const auto before = tree_of(user.path());
    const std::string share = user / ".local/share";

    RunInstall(set.set, choices_for(InstallScope::just_me), office.unopkg(), quiet());
    const std::string refresh = "update-mime-database " + share + "/mime\n" +
                                "update-desktop-database " + share + "/applications\n";
    EXPECT_EQ(file_text(office.folder / "cache-calls"), refresh);
    EXPECT_TRUE(fs::exists(share + "/mime/mime.cache"));

    const UninstallResult removal = uninstall(user / ".local", office, false);
    EXPECT_TRUE(removal.warnings.empty()) << removal.warnings.front();
    // Nothing left to refresh: the folders were the install's, and went with their caches.
    EXPECT_EQ(file_text(office.folder / "cache-calls"), refresh);
    EXPECT_EQ(tree_of(user.path()), before);
}

TEST(InstallSequence, CachesOfFoldersTheUserHadAreRefreshedNotRemoved) {
    ensure_application();
    TestInstallSet set;
    FakeOffice office;
    add_fake_cache_tools(office);
    client::test::TempFolder user;
    client::test::ScopedVariable home("HOME", user.path());
    const std::string share = user / ".local/share";
    fs::create_directories(share + "/mime/packages");
    fs::create_directories(share + "/applications");
    write_file(share + "/mime/packages/other.xml", "<mime-info/>\n");
    write_file(share + "/applications/other.desktop", "[Desktop Entry]\n");

    RunInstall(set.set, choices_for(InstallScope::just_me), office.unopkg(), quiet());
    uninstall(user / ".local", office, false);
    const std::string refresh = "update-mime-database " + share + "/mime\n" +
                                "update-desktop-database " + share + "/applications\n";
    EXPECT_EQ(file_text(office.folder / "cache-calls"), refresh + refresh);
    EXPECT_TRUE(fs::exists(share + "/mime/mime.cache"));
    EXPECT_TRUE(fs::exists(share + "/applications/mimeinfo.cache"));
    EXPECT_TRUE(fs::exists(share + "/mime/packages/other.xml"));
    EXPECT_FALSE(fs::exists(share + "/mime/packages/vantrel-hvk.xml"));
}

TEST(InstallSequence, AFailedStepThenUninstallLeavesNothingBehind) {
    ensure_application();
    TestInstallSet set;
    FakeOffice office;
    write_file(office.folder / "fail-add", "");
    client::test::TempFolder user;
    client::test::ScopedVariable home("HOME", user.path());
    const auto before = tree_of(user.path());

    const std::string message = client::test::client_error_of(
        [&] { RunInstall(set.set, choices_for(InstallScope::just_me), office.unopkg(), quiet()); });
    EXPECT_EQ(message.rfind("Unable to register the Vantrel Calc add-in: unopkg ended with exit "
                            "code 1",
                            0),
              0u)
        << message;
    const std::string prefix = user / ".local";
    // Not complete: no record; the half-made registration was taken back.
    EXPECT_FALSE(fs::exists(prefix + "/lib/vantrel-desktop-5/uninstall/install.ini"));
    EXPECT_FALSE(IsCalcExtensionListed(office.unopkg(), false));

    const UninstallResult removal = uninstall(prefix, office, false);
    EXPECT_TRUE(removal.warnings.empty()) << removal.warnings.front();
    EXPECT_EQ(tree_of(user.path()), before);
}

TEST(InstallSequence, AFailedUpgradeLeavesTheInstallIncompleteAndTheDatabaseAsItWas) {
    ensure_application();
    TestInstallSet set;
    FakeOffice office;
    client::test::TempFolder user;
    client::test::ScopedVariable home("HOME", user.path());
    const std::string prefix = user / ".local";
    const std::string database =
        prefix + "/lib/vantrel-desktop-5/db/vantrel_desktop_mod_db.database";
    fs::create_directories(fs::path(database).parent_path());
    fs::copy_file(test::kVersion4Database, database);
    Connection(database).execute(
        "update modifications set molfile = 'not a molfile' where primary_name = 'Ac';");
    const std::string before = file_text(database);

    const std::string message = client::test::client_error_of(
        [&] { RunInstall(set.set, choices_for(InstallScope::just_me), office.unopkg(), quiet()); });
    EXPECT_EQ(message.rfind("Your database could not be upgraded: ", 0), 0u) << message;
    EXPECT_EQ(file_text(database), before);
    // Not complete: no record, so no one takes it for a working install.
    EXPECT_FALSE(fs::exists(prefix + "/lib/vantrel-desktop-5/uninstall/install.ini"));
    const UninstallResult removal = uninstall(prefix, office, false);
    EXPECT_TRUE(removal.warnings.empty()) << removal.warnings.front();
    EXPECT_EQ(file_text(database), before);  // the user's, never ours to remove
}

TEST(InstallSequence, TheVersionChoiceIsCheckedBeforeAnythingIsMade) {
    TestInstallSet set;
    FakeOffice office;
    client::test::TempFolder user;
    client::test::ScopedVariable home("HOME", user.path());
    for (const int index : {-1, 2}) {
        EXPECT_EQ(
            client::test::client_error_of([&] {
                RunInstall(set.set, {InstallScope::just_me, {}, index}, office.unopkg(), quiet());
            }),
            "Internal bug: Invalid LibreOffice version chosen (" + std::to_string(index) + ").");
    }
    EXPECT_TRUE(fs::is_empty(user.path()));
    EXPECT_EQ(office.calls(), "");
}

// A user with a home of their own and a fake LibreOffice, who installed for themselves once
// (without a window or with one); the install again replaces that install.
struct EarlierInstall {
    TestInstallSet set;
    FakeOffice office;
    client::test::TempFolder user;
    client::test::ScopedVariable home{"HOME", user.path()};
    const std::string prefix = user / ".local";
    const InstallChoices choices;

    explicit EarlierInstall(bool unattended) : choices{InstallScope::just_me, {}, 0, unattended} {
        ensure_application();
        EXPECT_TRUE(RunInstall(set.set, choices, office.unopkg(), quiet()).completed);
    }
    InstallOutcome install_again(const InstallCallbacks& callbacks) const {
        return RunInstall(set.set, choices, office.unopkg(), callbacks);
    }
};

InstallCallbacks replacing() {
    InstallCallbacks callbacks = quiet();
    callbacks.remove_previous = [](const std::string&) { return true; };
    return callbacks;
}

// The earlier install's uninstaller is a window of its own: a question of it would wait for an
// answer that nobody gives. While it lives, this ends that uninstaller after a generous while
// and, when asked to, as soon as a LibreOffice that another program started runs beside it
// (the uninstaller would ask the user to close it); the install that ran it then fails.
class UninstallerWatchdog {
  public:
    UninstallerWatchdog(const EarlierInstall& earlier, bool ended_by_an_office)
        : uninstaller_(earlier.prefix + "/lib/vantrel-desktop-5/bin/Setup_VantrelForSpreadsheets"),
          thread_([this, ended_by_an_office] { watch(ended_by_an_office); }) {}
    ~UninstallerWatchdog() {
        done_ = true;
        thread_.join();
    }
    UninstallerWatchdog(const UninstallerWatchdog&) = delete;
    UninstallerWatchdog& operator=(const UninstallerWatchdog&) = delete;

    // Whether it ended the uninstaller because an office ran beside it.
    bool ended_for_an_office() const { return ended_for_an_office_; }

  private:
    void watch(bool ended_by_an_office) {
        const auto end = std::chrono::steady_clock::now() + client::test::kPatience;
        while (!done_ && std::chrono::steady_clock::now() < end) {
            if (ended_by_an_office && CountProcesses(kOfficeProcess, false) > 0 &&
                end_uninstaller()) {
                ended_for_an_office_ = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!done_) {
            end_uninstaller();
        }
    }
    // Kills the running uninstaller (its file may be gone already); whether one ran.
    bool end_uninstaller() const {
        bool ended = false;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            std::error_code error;
            if (fs::read_symlink(entry.path() / "exe", error).string().starts_with(uninstaller_)) {
                ended = kill(std::stoi(entry.path().filename()), SIGKILL) == 0 || ended;
            }
        }
        return ended;
    }

    const std::string uninstaller_;
    std::atomic<bool> done_ = false;
    std::atomic<bool> ended_for_an_office_ = false;
    std::thread thread_;
};

TEST(InstallSequence, AnEarlierInstallIsRemovedByItsOwnUninstallerFirst) {
    // The earlier uninstaller is a window program of its own that would wait for a running
    // LibreOffice; an office a test before this one ended may still be closing.
    for (int wait = 0; wait < 300 && CountProcesses(kOfficeProcess, false) > 0; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (CountProcesses(kOfficeProcess, false) > 0) {
        GTEST_SKIP() << "LibreOffice runs";
    }
    client::test::ScopedVariable platform("QT_QPA_PLATFORM", "offscreen");
    const EarlierInstall earlier(false);
    const std::string& prefix = earlier.prefix;
    // A file of the earlier install that the new set no longer has must go.
    write_file(prefix + "/lib/vantrel-desktop-5/doc/old.txt", "old\n");
    fs::remove(earlier.set.set.folder + "/files/lib/vantrel-desktop-5/doc/README.md");

    std::string asked;
    InstallCallbacks keep = quiet();
    keep.remove_previous = [&](const std::string& name) {
        asked = name;
        return false;
    };
    EXPECT_TRUE(earlier.install_again(keep).cancelled);
    EXPECT_EQ(asked, "Vantrel for Spreadsheets - 2.4 2016-12-12 [single user]");
    EXPECT_TRUE(fs::exists(prefix + "/lib/vantrel-desktop-5/doc/README.md"));

    InstallOutcome outcome;
    std::string error;
    {
        // LibreOffice started meanwhile by another program of this machine is asked about.
        const UninstallerWatchdog watchdog(earlier, true);
        error = client_error_of([&] { outcome = earlier.install_again(replacing()); });
        if (watchdog.ended_for_an_office()) {
            GTEST_SKIP() << "LibreOffice started meanwhile";
        }
    }
    EXPECT_EQ(error, "(no exception)");
    EXPECT_TRUE(outcome.completed);
    EXPECT_FALSE(fs::exists(prefix + "/lib/vantrel-desktop-5/doc/README.md"));
    EXPECT_TRUE(fs::exists(prefix + "/lib/vantrel-desktop-5/doc/old.txt"));  // not ours
    // The earlier uninstaller removed its extension, the new install added it again.
    EXPECT_NE(earlier.office.calls().find("remove vantrel-calc.oxt\n"), std::string::npos);
    EXPECT_TRUE(IsCalcExtensionListed(earlier.office.unopkg(), false));
}

TEST(InstallSequence, LibreOfficeIsClosedBeforeAnEarlierInstallIsRemovedWithoutAWindow) {
    const EarlierInstall earlier(true);
    const std::string record = earlier.prefix + "/lib/vantrel-desktop-5/uninstall/install.ini";
    ASSERT_TRUE(fs::exists(record));

    // The user's Calc, left open; and no display for a window of the earlier uninstaller.
    const pid_t calc = test::start_program_in(earlier.office.folder / "office", kOfficeProcess);
    client::test::ScopedVariable no_display("QT_QPA_PLATFORM", "vantrel-no-display");
    std::vector<std::string> asked;
    InstallCallbacks callbacks;
    callbacks.remove_previous = [&](const std::string&) {
        asked.push_back("remove the earlier install");
        return true;
    };
    callbacks.spreadsheet_running = [&](const std::string&) {
        asked.push_back(fs::exists(record) ? "close LibreOffice, the earlier install still there"
                                           : "close LibreOffice, the earlier install gone");
        kill(calc, SIGTERM);
        waitpid(calc, nullptr, 0);
        // Offices that other programs run here are let be.
        return RunningChoice::ignore;
    };
    EXPECT_TRUE(earlier.install_again(callbacks).completed);
    EXPECT_EQ(asked,
              (std::vector<std::string>{"remove the earlier install",
                                        "close LibreOffice, the earlier install still there"}));
    EXPECT_NE(earlier.office.calls().find("remove vantrel-calc.oxt\n"), std::string::npos);
    EXPECT_TRUE(IsCalcExtensionListed(earlier.office.unopkg(), false));
}

// LibreOffice will not let the earlier install's add-in go: its uninstaller, run without a
// window, removes the rest and says what it left, which is no failure; the new install goes
// on and adds the add-in again. Run on its own, the uninstaller ends with the exit code of
// warnings and names them.
TEST(InstallSequence, AnEarlierInstallRemovedWithWarningsIsReplacedWithoutAWindow) {
    const EarlierInstall earlier(true);
    write_file(earlier.office.folder / "fail-remove", "");
    InstallOutcome outcome;
    EXPECT_EQ(client_error_of([&] { outcome = earlier.install_again(replacing()); }),
              "(no exception)");
    EXPECT_TRUE(outcome.completed);
    EXPECT_NE(earlier.office.calls().find("remove vantrel-calc.oxt\n"), std::string::npos);
    EXPECT_TRUE(IsCalcExtensionListed(earlier.office.unopkg(), false));

    const std::string installed = earlier.prefix + "/lib/vantrel-desktop-5";
    const ProgramOutput removal =
        RunForOutput(installed + "/bin/Setup_VantrelForSpreadsheets",
                     {"--uninstall", "--unattended"}, std::chrono::seconds(120));
    EXPECT_EQ(removal.exit_code, kExitDoneWithWarnings) << removal.output;
    EXPECT_NE(removal.output.find("Unable to unregister the Vantrel Calc add-in: unopkg ended "
                                  "with exit code 1."),
              std::string::npos)
        << removal.output;
    EXPECT_EQ(ReadRemainingItems(installed + "/uninstall/install.ini").size(), 1u);
}

// The user leaves LibreOffice running when the setup asks; the earlier install's uninstaller,
// a window of its own, does not ask the same again.
TEST(InstallSequence, LibreOfficeLeftRunningIsAskedAboutOnce) {
    client::test::ScopedVariable platform("QT_QPA_PLATFORM", "offscreen");
    const EarlierInstall earlier(false);
    const pid_t calc = test::start_program_in(earlier.office.folder / "office", kOfficeProcess);
    int asked = 0;
    InstallCallbacks callbacks = replacing();
    callbacks.spreadsheet_running = [&](const std::string&) {
        ++asked;
        return RunningChoice::ignore;
    };
    InstallOutcome outcome;
    std::string error;
    {
        const UninstallerWatchdog watchdog(earlier, false);
        error = client_error_of([&] { outcome = earlier.install_again(callbacks); });
    }
    kill(calc, SIGKILL);
    waitpid(calc, nullptr, 0);
    EXPECT_EQ(error, "(no exception)");
    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(asked, 1);
}

#ifdef CALC_EXTENSION
// The real add-in registered for everyone (into a folder of the test's own) and a user whose
// profile has taken it in, as Calc or unopkg do at their next start: an install for that user
// alone cannot enable a second copy, and is refused before anything is made. unopkg adds an
// extension for one user only when that user is not root; run as root, the user is "nobody".
TEST(InstallSequence, JustMeBesideTheAddInForEveryoneIsRefusedBeforeAnythingIsMade) {
    const std::string real_unopkg = "/usr/lib/libreoffice/program/unopkg";
    if (!fs::exists(real_unopkg)) {
        GTEST_SKIP() << "LibreOffice is not installed";
    }
    ensure_application();
    TestInstallSet set;
    fs::copy_file(CALC_EXTENSION,
                  set.set.folder + "/files/lib/vantrel-desktop-5/lib/" + kCalcExtensionFile,
                  fs::copy_options::overwrite_existing);
    client::test::TempFolder user;
    client::test::ScopedVariable home("HOME", user.path());
    client::test::TempFolder office;
    // The user's unopkg reads the installed add-in.
    fs::permissions(user.path(), fs::perms(0755));
    fs::permissions(office.path(), fs::perms(0755));
    for (const char* folder : {"home", "root", "everyone"}) {
        fs::create_directories(office / folder);
    }
    std::string as_user;
    if (geteuid() == 0) {
        ASSERT_EQ(chown((office / "home").c_str(), 65534, 65534), 0);
        as_user = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    // The shared extensions in the test's folder, added by the test's own user as root adds
    // them; the user's calls as that user, in a home of the test's.
    const std::string flags = "-env:UNO_SHARED_PACKAGES=file://" + office / "everyone" +
                              " -env:UNO_SHARED_PACKAGES_CACHE=file://" + office / "everyone/cache";
    test::write_program(office / "unopkg",
                        "#!/bin/sh\ncommand=$1\nshift\ncase \" $* \" in\n*' --shared '*) "
                        "exec env -i HOME='" +
                            office / "root" + "' PATH=/usr/bin:/bin " + real_unopkg +
                            " \"$command\" " + flags + " \"$@\" ;;\n*) exec " + as_user +
                            "env -i HOME='" + office / "home" + "' PATH=/usr/bin:/bin " +
                            real_unopkg + " \"$command\" " + flags + " \"$@\" ;;\nesac\n");
    const Unopkg unopkg{office / "unopkg", {}};
    RegisterCalcExtension(
        unopkg, set.set.folder + "/files/lib/vantrel-desktop-5/lib/" + kCalcExtensionFile, true);
    fs::permissions(office / "everyone", fs::perms(0755));
    for (const auto& entry : fs::recursive_directory_iterator(office / "everyone")) {
        fs::permissions(entry.path(), fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
    }
    const ProgramOutput taken_in = RunForOutput(unopkg.program, {"list"}, std::chrono::minutes(2));
    ASSERT_EQ(taken_in.exit_code, 0) << taken_in.output;

    const InstallOutcome outcome =
        RunInstall(set.set, choices_for(InstallScope::just_me), unopkg, quiet());
    EXPECT_FALSE(outcome.completed);
    EXPECT_EQ(outcome.refusal.rfind("Vantrel for Spreadsheets is installed for everyone on this "
                                    "machine, and LibreOffice gives its Calc add-in to every "
                                    "user: it cannot be added for you alone as well. Nothing was "
                                    "installed.",
                                    0),
              0u)
        << outcome.refusal;
    EXPECT_TRUE(fs::is_empty(user.path()));
    EXPECT_FALSE(IsCalcExtensionListed(unopkg, false));
}
#endif

TEST(InstallSequence, ProgramFilesTellTheirPrefix) {
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/local/lib/vantrel-desktop-5/bin/Setup_VantrelForSpreadsheets", "/usr/local"},
        {"/home/a b/.local/lib/vantrel-desktop-5/bin/VantrelAdmin", "/home/a b/.local"},
        {"/tmp/install-set/Setup_VantrelForSpreadsheets", ""},
        {"/opt/lib/other/bin/Setup_VantrelForSpreadsheets", ""},
    };
    for (const auto& [program, prefix] : cases) {
        EXPECT_EQ(PrefixOfProgram(program), prefix) << program;
    }
}

}  // namespace
}  // namespace quorvane::setup
