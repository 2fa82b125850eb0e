// The setup window clicked through offscreen, with a fake LibreOffice on the path, an install
// set in a temporary folder and the user's answers given by the test.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <map>
#include <sstream>

#include "clients/setup/calc_detection.h"
#include "clients/setup/install_set_test_support.h"
#include "clients/setup/install_utils.h"
#include "clients/setup/program_output.h"
#include "clients/setup/setup_dialogs.h"
#include "clients/setup/setup_test_support.h"
#include "clients/setup/setup_window.h"

namespace quorvane::setup {
namespace {

namespace fs = std::filesystem;
using client::test::ScopedVariable;
using client::test::TempFolder;
using test::FakeOffice;
using test::TestInstallSet;
using test::tree_of;

void ensure_widgets() {
    static int argc = 1;
    static char name[] = "setup_window_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application =
        QApplication::instance() != nullptr ? nullptr : new QApplication(argc, argv);
    (void)application;
}

// Answers as the test says and writes down what the user was shown, "caption: text".
class ScriptedDialogs : public SetupDialogs {
  public:
    std::vector<std::string> shown;
    std::map<std::string, Answer> answers;  // by caption; yes otherwise
    bool agree = true;
    bool as_offered = false;  // the completed window taken as offered, not as ticked
    CompletedChoices offered;
    std::array<bool, 4> ticked{};  // the completed window's boxes as the user leaves them

    Answer Ask(QWidget*, const QString& caption, const QString& text, bool, bool) override {
        note(caption, text);
        const auto answer = answers.find(caption.toStdString());
        return answer == answers.end() ? Answer::yes : answer->second;
    }
    void Inform(QWidget*, const QString& caption, const QString& text) override {
        note(caption, text);
    }
    bool Confirm(QWidget*, const QString& caption, const QString& text) override {
        note(caption, text);
        return true;
    }
    void ShowError(QWidget*, const QString& text) override { note("Error", text); }
    bool AgreeToLicence(QWidget*, const QString& licence) override {
        note("Licence", licence);
        return agree;
    }
    CompletedChoices ShowCompleted(QWidget*, const CompletedChoices& choices) override {
        note("Setup completed successfully", "");
        offered = choices;
        return as_offered ? choices : CompletedChoices{choices.enabled, ticked};
    }
    void ShowDatabasePermissions(QWidget*, const QString& database, const QString&) override {
        note("Database permissions", database);
    }
    void ShowWarnings(QWidget*, const QStringList& warnings) override {
        note("Warnings", warnings.join('\n'));
    }
    RunningChoice SpreadsheetRunning(QWidget*, const QString&, bool) override {
        return RunningChoice::ignore;
    }
    CopyFailureChoice CopyFailed(QWidget*, const QString& message) override {
        note("Error installing file", message);
        return CopyFailureChoice::abort;
    }

    std::string captions() const {
        std::string text;
        for (const std::string& line : shown) {
            text += line.substr(0, line.find(':')) + "\n";
        }
        return text;
    }

  private:
    void note(const QString& caption, const QString& text) {
        shown.push_back((caption + ": " + text).toStdString());
    }
};

// A user with a home of their own, a fake LibreOffice and an install set.
struct Machine {
    TestInstallSet set;
    FakeOffice office;
    client::test::TempFolder user;
    client::test::ScopedVariable home{"HOME", user.path()};
    client::test::ScopedVariable config{"XDG_CONFIG_HOME", std::nullopt};
    bool quit = false;

    SetupContext context(std::vector<std::string> arguments = {}, std::string program_file = {}) {
        SetupContext context;
        context.arguments = std::move(arguments);
        context.program_file =
            program_file.empty() ? set.set.folder + "/Setup_VantrelForSpreadsheets" : program_file;
        context.install_set = set.set;
        context.quit = [this] { quit = true; };
        return context;
    }
};

// An xdg-open of the test's own in the folder, which is first on the path: it writes each
// document it is given as a line of "xdg-opened" beside it, or, with no viewer, answers as
// the real one does on a system without a program for the document.
void use_xdg_open(const fs::path& folder, bool viewer) {
    test::write_program(folder / "xdg-open",
                        viewer ? "#!/bin/sh\nprintf '%s\\n' \"$1\" >>\"${0%/*}/xdg-opened\"\n"
                               : "#!/bin/sh\necho \"xdg-open: no method available for opening "
                                 "'$1'\" >&2\nexit 3\n");
}

// What that xdg-open was given, sorted: several run at once.
std::vector<std::string> xdg_opened(const fs::path& folder) {
    std::vector<std::string> documents;
    std::istringstream lines(client::test::file_text(folder / "xdg-opened"));
    for (std::string line; std::getline(lines, line);) {
        documents.push_back(line);
    }
    std::sort(documents.begin(), documents.end());
    return documents;
}

void show_and_start(SetupWindow& window) {
    window.show();
    // The detection runs 50 ms after the window is shown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.ready(); }, client::test::kPatienceMs));
}

TEST(SetupWindow, APlainUserInstallsJustForThemselvesAndRemovesItAgain) {
    ensure_widgets();
    Machine machine;
    const auto before = tree_of(machine.user.path());
    ScriptedDialogs dialogs;
    SetupWindow window(machine.context(), dialogs);
    show_and_start(window);
    EXPECT_EQ(window.windowTitle(), "Quorvane - Vantrel for Spreadsheets installer");
    EXPECT_FALSE(window.scope_group->isEnabled());
    EXPECT_TRUE(window.just_me->isChecked());
    EXPECT_FALSE(window.admin_warning->isVisible());
    EXPECT_EQ(window.install_dir_label->text().toStdString(),
              "Installing into: " + machine.user / ".local");
    EXPECT_TRUE(window.versions[0]->isChecked());  // 7.4 was detected
    EXPECT_EQ(window.version_group->title(), "LibreOffice version");
    EXPECT_TRUE(window.detection_label->text().startsWith("Found LibreOffice 7.4.7.2"));
    // The fake office has no window system plug-in, as the headless Calc.
    EXPECT_TRUE(window.detection_label->text().contains(
        "To work with Vantrel in Calc, install the package \"libreoffice-calc\"."));

    QTest::mouseClick(window.install_button, Qt::LeftButton);
    EXPECT_EQ(dialogs.captions(), "Licence\nSetup completed successfully\n") << dialogs.shown[0];
    EXPECT_TRUE(window.done());
    EXPECT_EQ(window.cancel_button->text(), "Close");
    EXPECT_EQ(window.install_progress->text(), "Setup completed.");
    EXPECT_FALSE(window.version_group->isEnabled());
    // No example data in this set: the two example boxes stay off.
    EXPECT_FALSE(window.done() && dialogs.offered.enabled[0]);
    const std::string home = machine.user / ".local/lib/vantrel-desktop-5";
    ASSERT_TRUE(fs::exists(home + "/uninstall/install.ini"));

    // The installed copy in uninstall mode, started as the desktop entry starts it.
    ScriptedDialogs removal_dialogs;
    SetupWindow removal(
        machine.context({"--UNINSTALL"}, home + "/bin/Setup_VantrelForSpreadsheets"),
        removal_dialogs);
    show_and_start(removal);
    EXPECT_EQ(removal.windowTitle(), "Quorvane - Vantrel for Spreadsheets uninstaller");
    EXPECT_EQ(removal.install_button->text(), "&Remove");
    EXPECT_EQ(removal.version_group->title(), "Install location");
    EXPECT_TRUE(removal.install_button->isEnabled());
    EXPECT_FALSE(removal.scope_group->isVisible());
    EXPECT_FALSE(removal.versions[0]->isVisible());
    QTest::mouseClick(removal.install_button, Qt::LeftButton);
    ASSERT_EQ(removal_dialogs.captions(), "Uninstall complete\n") << removal_dialogs.shown[0];
    EXPECT_NE(removal_dialogs.shown[0].find("located on your Desktop."), std::string::npos);
    EXPECT_TRUE(machine.quit);
    EXPECT_EQ(tree_of(machine.user.path()), before);
}

// Whether the label shows all its lines: a wrapped label given less height than its text
// needs draws its lines under its neighbours.
bool shows_in_full(const QLabel* label) {
    return label->height() >= label->heightForWidth(label->width());
}

// The detection's text comes after the window was fitted, and the progress line appears when
// the install starts: the window grows, and no line of one is drawn under the other.
TEST(SetupWindow, TheDetectionTextAndTheProgressLineShowInFull) {
    ensure_widgets();
    Machine machine;
    ScriptedDialogs dialogs;
    SetupWindow window(machine.context(), dialogs);
    show_and_start(window);
    // The fake office has no window: the text says so on lines of their own.
    ASSERT_TRUE(window.detection_label->text().contains("libreoffice-calc"));
    EXPECT_GT(window.detection_label->heightForWidth(window.detection_label->width()),
              2 * window.detection_label->fontMetrics().height());
    EXPECT_TRUE(shows_in_full(window.detection_label));

    QTest::mouseClick(window.install_button, Qt::LeftButton);
    ASSERT_TRUE(window.install_progress->isVisible());
    EXPECT_TRUE(shows_in_full(window.detection_label));
    EXPECT_TRUE(shows_in_full(window.install_progress));
    EXPECT_FALSE(
        window.detection_label->geometry().intersects(window.install_progress->geometry()));
}

TEST(SetupWindow, TheCompletedWindowAsOfferedOpensTheUsersGuideAndReleaseNotes) {
    ensure_widgets();
    Machine machine;
    // The documents as the build made them, where the install set has them.
    const std::vector<std::string> documents = {"VantrelForSpreadsheets_2.4_UsersGuide.pdf",
                                                "VantrelForSpreadsheets_2.4_ReleaseNotes.pdf"};
    for (const std::string& name : documents) {
        fs::copy_file(std::string(DOCUMENTS_DIR) + "/" + name,
                      machine.set.set.folder + "/files/lib/vantrel-desktop-5/doc/" + name);
    }
    const fs::path desktop = machine.office.folder / "program";
    use_xdg_open(desktop, true);
    ScriptedDialogs dialogs;
    dialogs.as_offered = true;
    SetupWindow window(machine.context(), dialogs);
    show_and_start(window);
    QTest::mouseClick(window.install_button, Qt::LeftButton);

    EXPECT_EQ(dialogs.captions(), "Licence\nSetup completed successfully\n");
    const std::string doc = machine.user / ".local/lib/vantrel-desktop-5/doc/";
    EXPECT_EQ(xdg_opened(desktop),
              (std::vector<std::string>{doc + documents[1], doc + documents[0]}));
    EXPECT_TRUE(machine.quit);
}

// The documents are there but no program on the system shows PDF documents: xdg-open says so
// on its error output only, which the user of a desktop menu never sees. The setup tells it
// for each document, before it ends.
TEST(SetupWindow, SaysWhenNoProgramShowsTheUsersGuideOrTheReleaseNotes) {
    ensure_widgets();
    Machine machine;
    // In the order of their captions.
    const std::vector<std::pair<std::string, std::string>> documents = {
        {"VantrelForSpreadsheets_2.4_ReleaseNotes.pdf", "Error opening Release Notes"},
        {"VantrelForSpreadsheets_2.4_UsersGuide.pdf", "Error opening User's Guide"}};
    for (const auto& [name, caption] : documents) {
        fs::copy_file(std::string(DOCUMENTS_DIR) + "/" + name,
                      machine.set.set.folder + "/files/lib/vantrel-desktop-5/doc/" + name);
    }
    use_xdg_open(machine.office.folder / "program", false);
    ScriptedDialogs dialogs;
    dialogs.as_offered = true;
    SetupWindow window(machine.context(), dialogs);
    show_and_start(window);
    QTest::mouseClick(window.install_button, Qt::LeftButton);

    ASSERT_EQ(dialogs.shown.size(), 4u) << dialogs.captions();
    // The two xdg-opens run at once; either may answer first.
    std::vector<std::string> told(dialogs.shown.begin() + 2, dialogs.shown.end());
    std::sort(told.begin(), told.end());
    const std::string doc = machine.user / ".local/lib/vantrel-desktop-5/doc/";
    for (std::size_t index = 0; index < documents.size(); ++index) {
        const std::string path = doc + documents[index].first;
        EXPECT_EQ(told[index], documents[index].second + ": Unable to open " + path +
                                   ":\n\nNo program on this system opened it. xdg-open said:\n"
                                   "xdg-open: no method available for opening '" +
                                   path + "'");
    }
    EXPECT_TRUE(machine.quit);
}

TEST(SetupWindow, TheWindowPaintsAndCountsTheSecondsWhileTheAddInIsRegistered) {
    ensure_widgets();
    Machine machine;
    client::test::write_file(machine.office.folder / "slow-add", "");
    ScriptedDialogs dialogs;
    SetupWindow window(machine.context(), dialogs);
    show_and_start(window);
    QStringList seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (seen.isEmpty() || seen.back() != window.install_progress->text()) {
            seen << window.install_progress->text();
        }
    });
    watch.start(100);
    QTest::mouseClick(window.install_button, Qt::LeftButton);
    watch.stop();
    // The add-in takes three seconds: the count reaches two at least (a busy machine may
    // paint a later second in place of one).
    int counted = -1;
    const QRegularExpression step("^Installing LibreOffice Calc add-in\\.\\.\\. \\((\\d+) s\\)$");
    for (const QString& text : seen) {
        const QRegularExpressionMatch match = step.match(text);
        counted = match.hasMatch() ? std::max(counted, match.captured(1).toInt()) : counted;
    }
    EXPECT_GE(counted, 2) << seen.join(" | ").toStdString();
    EXPECT_EQ(window.install_progress->text(), "Setup completed.");
}

TEST(SetupWindow, AFailedInstallSaysIncompleteAndItsUninstallerRemovesIt) {
    ensure_widgets();
    Machine machine;
    client::test::write_file(machine.office.folder / "fail-add", "");
    const auto before = tree_of(machine.user.path());
    ScriptedDialogs dialogs;
    SetupWindow window(machine.context(), dialogs);
    show_and_start(window);
    QTest::mouseClick(window.install_button, Qt::LeftButton);
    ASSERT_EQ(dialogs.captions(), "Licence\nError\n");
    EXPECT_NE(dialogs.shown[1].find("The installation is incomplete."), std::string::npos)
        << dialogs.shown[1];
    EXPECT_EQ(window.install_progress->text(), "Installation incomplete.");
    EXPECT_FALSE(window.done());

    // No record was written; the installed uninstaller finds its install by its own place.
    const std::string home = machine.user / ".local/lib/vantrel-desktop-5";
    ScriptedDialogs removal_dialogs;
    SetupWindow removal(
        machine.context({"--uninstall"}, home + "/bin/Setup_VantrelForSpreadsheets"),
        removal_dialogs);
    show_and_start(removal);
    EXPECT_EQ(removal.detection_label->text().toStdString(),
              "Installed in: " + machine.user / ".local (just me)");
    QTest::mouseClick(removal.install_button, Qt::LeftButton);
    EXPECT_EQ(removal_dialogs.captions(), "Uninstall complete\n");
    EXPECT_EQ(tree_of(machine.user.path()), before);
}

TEST(SetupWindow, DeclinedLicenceOrUnsupportedVersionLeavesTheMachineUnchanged) {
    ensure_widgets();
    Machine machine;
    ScriptedDialogs dialogs;
    dialogs.agree = false;
    SetupWindow window(machine.context(), dialogs);
    show_and_start(window);
    QTest::mouseClick(window.install_button, Qt::LeftButton);
    EXPECT_EQ(dialogs.captions(), "Licence\n");
    EXPECT_TRUE(fs::is_empty(machine.user.path()));

    FakeOffice old_office("LibreOffice 6.4.7.2 40(Build:2)");
    ScriptedDialogs old_dialogs;
    SetupWindow old(machine.context(), old_dialogs);
    show_and_start(old);
    EXPECT_EQ(old.version_group->title(), "LibreOffice version (unsupported version)");
    EXPECT_EQ(old.version_index(), -1);
    QTest::mouseClick(old.install_button, Qt::LeftButton);
    ASSERT_EQ(old_dialogs.shown.size(), 1u);
    EXPECT_EQ(old_dialogs.shown[0],
              "Error: Internal bug: Invalid LibreOffice version chosen (-1).");
    EXPECT_TRUE(fs::is_empty(machine.user.path()));
}

TEST(SetupWindow, ScopeAndWarningFollowTheUsersRights) {
    ensure_widgets();
    Machine machine;
    ScriptedDialogs dialogs;
    struct Case {
        bool administrator;
        int elevation;
        bool warning;
        bool may_choose;
    };
    for (const Case& rights :
         {Case{false, 0, false, false}, Case{true, 0, true, false}, Case{true, 1, false, true}}) {
        SetupContext context = machine.context();
        context.administrator = rights.administrator;
        context.elevation = rights.elevation;
        context.everyone_prefix = "/usr/local";
        SetupWindow window(std::move(context), dialogs);
        show_and_start(window);
        EXPECT_EQ(window.admin_warning->isVisible(), rights.warning);
        EXPECT_EQ(window.scope_group->isEnabled(), rights.may_choose);
        // Root is offered what LibreOffice lets root do: the add-in for every user.
        EXPECT_EQ(window.everyone->isChecked(), rights.elevation != 0);
        if (rights.may_choose) {
            EXPECT_EQ(window.install_dir_label->text(), "Installing into: /usr/local");
        }
        window.hide();
    }
}

TEST(SetupWindow, RootWhoChoosesJustMeIsToldWhyBeforeAnythingIsMade) {
    ensure_widgets();
    Machine machine;
    ScriptedDialogs dialogs;
    SetupContext context = machine.context();
    context.administrator = true;
    context.elevation = 1;
    SetupWindow window(std::move(context), dialogs);
    show_and_start(window);
    QTest::mouseClick(window.just_me, Qt::LeftButton);
    QTest::mouseClick(window.install_button, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0],
              "Error: As root, LibreOffice adds the Calc add-in only for every user: choose "
              "\"Everyone\", or start this setup program as the user it is for.");
    EXPECT_TRUE(fs::is_empty(machine.user.path()));
    EXPECT_EQ(machine.office.calls(), "");
}

TEST(SetupWindow, JustMeBesideTheAddInForEveryoneIsRefusedWithNothingMade) {
    ensure_widgets();
    Machine machine;
    client::test::write_file(machine.office.folder / "added-shared",
                             "URL: file:///usr/local/lib/vantrel-desktop-5/lib/vantrel-calc.oxt\n");
    ScriptedDialogs dialogs;
    SetupWindow window(machine.context(), dialogs);
    show_and_start(window);
    QTest::mouseClick(window.install_button, Qt::LeftButton);
    ASSERT_EQ(dialogs.captions(), "Licence\nError\n");
    EXPECT_EQ(dialogs.shown[1].rfind("Error: Vantrel for Spreadsheets is installed for everyone on "
                                     "this machine",
                                     0),
              0u)
        << dialogs.shown[1];
    EXPECT_EQ(dialogs.shown[1].find("incomplete"), std::string::npos) << dialogs.shown[1];
    EXPECT_TRUE(window.install_button->isEnabled());
    EXPECT_FALSE(window.done());
    EXPECT_TRUE(fs::is_empty(machine.user.path()));
}

TEST(SetupWindow, StepModeShowsEachStepAndClosingAsksUntilDone) {
    ensure_widgets();
    Machine machine;
    ScriptedDialogs dialogs;
    dialogs.answers["Cancel setup"] = Answer::no;
    SetupWindow window(machine.context({"--step"}), dialogs);
    show_and_start(window);
    EXPECT_EQ(dialogs.shown.front(),
              "Step mode: About to do this: Checking your system configuration...");
    EXPECT_FALSE(window.close());
    EXPECT_EQ(dialogs.shown.back().rfind("Cancel setup: This will cancel the setup", 0), 0u);

    dialogs.shown.clear();
    QTest::mouseClick(window.install_button, Qt::LeftButton);
    std::string steps;
    for (const std::string& line : dialogs.shown) {
        if (line.rfind("Step mode: About to do this: ", 0) == 0) {
            steps += line.substr(29) + "\n";
        }
    }
    EXPECT_EQ(steps,
              "Installing...\nInstalling Vantrel files...\nInstalling desktop entries...\n"
              "Installing LibreOffice Calc add-in...\nInstallation completed.\nSetup completed.\n");
    EXPECT_TRUE(window.close());
}

#ifdef VANTREL_EXAMPLE_DATA
TEST(SetupWindow, TheExampleFolderIsOfferedCopiedAndItsWorkbooksOpenedInOneOffice) {
    ensure_widgets();
    Machine machine;
    // What an earlier install left in the user's environment.
    ScopedVariable stale("VANTREL_FOR_SPREADSHEETS_5_HOME", machine.user / "old-home");
    fs::copy(VANTREL_EXAMPLE_DATA, machine.set.set.example_folder());
    use_xdg_open(machine.office.folder / "program", true);
    ScriptedDialogs dialogs;
    dialogs.ticked = {true, true, false, false};
    SetupWindow window(machine.context(), dialogs);
    show_and_start(window);
    QTest::mouseClick(window.install_button, Qt::LeftButton);

    EXPECT_EQ(dialogs.captions(), "Licence\nExample data option\nSetup completed successfully\n");
    EXPECT_NE(dialogs.shown[1].find("Would you like to make a Desktop folder\nwith example data"),
              std::string::npos)
        << dialogs.shown[1];
    EXPECT_EQ(dialogs.offered.enabled, (std::array<bool, 4>{true, true, true, true}));
    EXPECT_EQ(dialogs.offered.checked, (std::array<bool, 4>{true, true, true, true}));
    const std::string examples = machine.user / ("Desktop/" + std::string(kExampleDataFolder));
    EXPECT_EQ(tree_of(examples), tree_of(VANTREL_EXAMPLE_DATA));
    const std::vector<std::string> workbooks = {examples + "/" + kIntroductionWorkbook,
                                                examples + "/" + kCellPicturesWorkbook};
    for (const std::string& workbook : workbooks) {
        EXPECT_TRUE(fs::is_regular_file(workbook)) << workbook;
    }
    // Both workbooks in one start of the office that the add-in was registered with, which
    // finds the new install by the environment; the introduction being open ends the setup.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !machine.office.opened().empty(); },
                                client::test::kPatienceMs));
    EXPECT_EQ(machine.office.opened(), machine.user / ".local/lib/vantrel-desktop-5: " +
                                           workbooks[0] + " " + workbooks[1] + "\n");
    EXPECT_TRUE(xdg_opened(machine.office.folder / "program").empty());
    EXPECT_TRUE(machine.quit);
}

// Installed again, the user keeps the example folder of the first install: its workbooks are
// offered all the same, and the user's own copy of a workbook is left as it is.
TEST(SetupWindow, AnExampleFolderKeptFromAnEarlierInstallIsStillOffered) {
    ensure_widgets();
    Machine machine;
    fs::copy(VANTREL_EXAMPLE_DATA, machine.set.set.example_folder());
    const std::string examples = machine.user / ("Desktop/" + std::string(kExampleDataFolder));
    fs::create_directories(examples);
    const std::string workbook = examples + "/" + kIntroductionWorkbook;
    client::test::write_file(workbook, "the user's own");
    ScriptedDialogs dialogs;
    dialogs.answers["Example data folder exists"] = Answer::no;
    dialogs.ticked = {false, false, false, false};
    SetupWindow window(machine.context(), dialogs);
    show_and_start(window);
    QTest::mouseClick(window.install_button, Qt::LeftButton);

    EXPECT_EQ(dialogs.captions(),
              "Licence\nExample data option\nExample data folder exists\nSetup completed "
              "successfully\n");
    EXPECT_EQ(dialogs.offered.enabled, (std::array<bool, 4>{true, true, true, true}));
    EXPECT_EQ(dialogs.offered.checked, (std::array<bool, 4>{true, true, true, true}));
    EXPECT_EQ(client::test::file_text(workbook), "the user's own");
}
#endif

#if defined(VANTREL_EXAMPLE_DATA) && defined(CALC_EXTENSION)
// The real LibreOffice, headless, in place of the fake one: the extensions for everyone in a
// folder of its own, listening on a pipe of its own so that the test can look at what it
// opened.
struct RealOffice {
    client::test::TempFolder folder;
    client::test::ScopedVariable path{"PATH", folder / "program:/usr/bin:/bin"};
    std::string pipe = "vantrel_setup_test_" + std::to_string(getpid());

    RealOffice() {
        fs::create_directories(folder / "program");
        const std::string flags = "-env:UNO_SHARED_PACKAGES=file://" + folder / "everyone" +
                                  " -env:UNO_SHARED_PACKAGES_CACHE=file://" +
                                  folder / "everyone/cache";
        test::write_program(folder / "program/soffice",
                            "#!/bin/sh\n[ \"$1\" = --version ] && exec /usr/bin/soffice "
                            "--version\nexec /usr/bin/soffice --headless --norestore " +
                                flags + " '--accept=pipe,name=" + pipe + ";urp;' \"$@\"\n");
        test::write_program(folder / "program/unopkg",
                            "#!/bin/sh\ncommand=$1\nshift\nexec /usr/bin/unopkg \"$command\" " +
                                flags + " \"$@\"\n");
    }
    ~RealOffice() {
        // An office the test could not end.
        for (const pid_t process : FindProcesses(kOfficeProcess, false)) {
            if (client::test::file_text("/proc/" + std::to_string(process) + "/cmdline")
                    .find(pipe) != std::string::npos) {
                kill(process, SIGKILL);
            }
        }
    }
};
#endif

// An install for everyone by root, on a home where LibreOffice never ran; the completed window
// taken as offered. Both workbooks open in Calc and compute at once; the two documents go to
// the desktop's viewer.
TEST(SetupWindow, TheWorkbooksOfTheCompletedWindowComputeInCalcOnAFreshHome) {
#if !defined(VANTREL_EXAMPLE_DATA) || !defined(CALC_EXTENSION)
    GTEST_SKIP() << "the build has no Calc add-in";
#else
    if (!fs::exists("/usr/bin/soffice")) {
        GTEST_SKIP() << "LibreOffice is not installed";
    }
    if (geteuid() != 0) {
        GTEST_SKIP() << "an install for everyone needs root";
    }
    ensure_widgets();
    Machine machine;
    RealOffice office;
    use_xdg_open(office.folder / "program", true);
    const std::string staged = machine.set.set.folder + "/files/lib/vantrel-desktop-5/";
    fs::copy_file(CALC_EXTENSION, staged + "lib/vantrel-calc.oxt",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(SHEET_SERVER, staged + "bin/VantrelComServer");
    for (const char* name : {"VantrelForSpreadsheets_2.4_UsersGuide.pdf",
                             "VantrelForSpreadsheets_2.4_ReleaseNotes.pdf"}) {
        fs::copy_file(std::string(DOCUMENTS_DIR) + "/" + name, staged + "doc/" + name);
    }
    fs::copy(VANTREL_EXAMPLE_DATA, machine.set.set.example_folder());
    client::test::TempFolder root;
    ScriptedDialogs dialogs;
    dialogs.as_offered = true;
    SetupContext context = machine.context();
    context.administrator = true;
    context.elevation = 1;
    context.everyone_prefix = root / "usr/local";
    SetupWindow window(std::move(context), dialogs);
    show_and_start(window);
    QTest::mouseClick(window.install_button, Qt::LeftButton);
    ASSERT_TRUE(window.done()) << dialogs.shown.back();
    EXPECT_EQ(dialogs.captions(),
              "Licence\nExample data option\nDatabase permissions\nSetup completed "
              "successfully\n");

    const ProgramOutput opened =
        RunForOutput("/usr/bin/python3",
                     {std::string(SETUP_TEST_DATA) + "/opened_workbooks.py", office.pipe, "2",
                      "150", "--pictures"},
                     std::chrono::seconds(200));
    // Every picture drawn, and neither workbook asks to be saved when closed untouched.
    EXPECT_EQ(opened.output,
              "VantrelForSpreadsheets_CellPictures_Demo.ods 0 9/9 unmodified\n"
              "VantrelForSpreadsheets_Introduction.ods 0 0/0 unmodified\n");
    const std::string doc = root / "usr/local/lib/vantrel-desktop-5/doc/";
    EXPECT_EQ(xdg_opened(office.folder / "program"),
              (std::vector<std::string>{doc + "VantrelForSpreadsheets_2.4_ReleaseNotes.pdf",
                                        doc + "VantrelForSpreadsheets_2.4_UsersGuide.pdf"}));
#endif
}

// The licence file as the install set has it, its lines broken by hand before the box's own
// width breaks them again: the box shows each paragraph as one line, which it wraps.
TEST(SetupWindow, TheLicenceIsShownInParagraphsThatTheBoxWraps) {
    ensure_widgets();
    const QString licence = QString::fromStdString(client::test::file_text(LICENSE_FILE));
    EulaDialog eula(nullptr, licence);
    eula.show();
    const QString shown = eula.text->toPlainText();
    // Nothing is lost or moved, and the paragraphs and the empty lines between them stay.
    EXPECT_EQ(shown.simplified(), licence.simplified());
    const auto count = [](const QStringList& lines, bool empty) {
        return std::count_if(lines.begin(), lines.end(),
                             [empty](const QString& line) { return line.isEmpty() == empty; });
    };
    const QStringList file_lines = licence.trimmed().split('\n');
    const QStringList shown_lines = shown.trimmed().split('\n');
    long paragraphs = 0;
    for (qsizetype index = 0; index < file_lines.size(); ++index) {
        paragraphs +=
            !file_lines[index].isEmpty() && (index == 0 || file_lines[index - 1].isEmpty());
    }
    EXPECT_EQ(count(shown_lines, false), paragraphs);
    EXPECT_EQ(count(shown_lines, true), count(file_lines, true));
    EXPECT_TRUE(
        shown_lines.contains("Quorvane grants you a non-exclusive licence to install and "
                             "use Vantrel for Spreadsheets 2.4 and Vantrel Desktop on the "
                             "computers of your organisation."))
        << shown.toStdString();
    EXPECT_EQ(eula.text->lineWrapMode(), QPlainTextEdit::WidgetWidth);

    // Lists keep their items, and a Windows line end is a line end.
    const std::pair<QString, QString> cases[] = {
        {"Terms:\n1. one\n2. two\n   more\n- three\n", "Terms:\n1. one\n2. two more\n- three\n"},
        {"a\r\nb\r\n\r\n\r\nc", "a b\n\n\nc"},
        {"  Indented\n  more\n\n* item", "  Indented more\n\n* item"},
    };
    for (const auto& [text, reflowed] : cases) {
        EXPECT_EQ(ReflowParagraphs(text), reflowed) << text.toStdString();
    }
}

TEST(SetupWindow, OtherWindowsAnswerByTheirButtons) {
    ensure_widgets();
    EulaDialog eula(nullptr, "terms");
    EXPECT_TRUE(eula.decline_button->isDefault());
    QTimer::singleShot(0, eula.agree_button, [&] { eula.agree_button->click(); });
    EXPECT_EQ(eula.exec(), QDialog::Accepted);

    CompletedChoices offered;
    offered.enabled[1] = false;
    CompletedDialog completed(nullptr, offered);
    completed.boxes[0]->setChecked(false);
    const CompletedChoices chosen = completed.choices();
    EXPECT_EQ(chosen.checked, (std::array<bool, 4>{false, false, true, true}));

    DatabasePermissionsDialog without_examples(nullptr, "/db", "");
    EXPECT_FALSE(without_examples.example_button->isEnabled());
    WarningsDialog warnings(nullptr, {"a", "b"});
    warnings.copy_button->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "a\nb");
    EXPECT_EQ(ExpandMemoLineBreaks("one\\n\ntwo"), "one\ntwo");

    // The running-LibreOffice window names what its abort ends.
    for (const auto& [removing, texts] :
         {std::pair{false, QStringList{"&Retry", "&Abort install", "&Ignore"}},
          std::pair{true, QStringList{"&Retry", "&Abort uninstall", "&Ignore"}}}) {
        SpreadsheetRunningDialog running(nullptr, "running", removing);
        QStringList shown;
        for (const QPushButton* button : running.findChildren<QPushButton*>()) {
            shown << button->text();
        }
        EXPECT_EQ(shown, texts) << removing;
    }
}

// The boxes and the warnings window show a failure as the user is to read it: the core
// library's texts without the classes of their errors.
TEST(SetupDialogs, TellFailuresWithoutErrorClasses) {
    ensure_widgets();
    QtSetupDialogs dialogs;
    const QString failure =
        "Your database could not be upgraded: class sqlite3x::database_error: database is "
        "locked";
    const QString shown = "Your database could not be upgraded: database is locked";
    std::vector<QString> seen;
    // Reads the window the call opens, then closes it as the user would.
    const auto read_and_close = [&seen] {
        QTimer::singleShot(0, [&seen] {
            QWidget* window = QApplication::activeModalWidget();
            ASSERT_NE(window, nullptr);
            if (auto* box = qobject_cast<QMessageBox*>(window)) {
                seen.push_back(box->text());
            } else if (auto* warnings = dynamic_cast<WarningsDialog*>(window)) {
                seen.push_back(warnings->items->item(0)->text());
            }
            window->close();
        });
    };
    read_and_close();
    dialogs.ShowError(nullptr, failure);
    read_and_close();
    dialogs.Inform(nullptr, "Self-test", failure);
    read_and_close();
    dialogs.ShowWarnings(nullptr, {failure});
    EXPECT_EQ(seen, (std::vector<QString>{shown, shown, shown}));
}

}  // namespace
}  // namespace quorvane::setup
