/*
 * Drives the setup program's main window in two modes: install, and uninstall when started with
 * "--uninstall". The constructor builds every widget; the first show sets the scope and install
 * folder, then a short timer calls Start, which either reads the uninstall record or detects Calc.
 * The main button then runs Install, which gathers choices and the licence, calls RunInstall with
 * callbacks that send every question through SetupDialogs and ends in finish_install, or, in
 * uninstall mode, RemoveInstall. shared_, uninstall_prefix_ and soffice_ carry what Start and
 * Install learn into the later steps. A successful removal always ends through context_.quit, an
 * install only when documents were chosen to open.
 */
#include "clients/setup/setup_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>
#include <filesystem>

#include "clients/setup/install_utils.h"
#include "clients/setup/setup_dialogs.h"
#include "clients/setup/setup_switches.h"
#include "clients/setup/uninstall.h"
#include "clients/shared/client_error.h"
#include "clients/shared/core_home.h"
#include "clients/shared/cursor_guard.h"
#include "clients/shared/desktop_opener.h"
#include "clients/shared/shell_utils.h"

namespace quorvane::setup {

namespace fs = std::filesystem;

namespace {

// Start runs from the event loop after this delay rather than inside showEvent itself.
constexpr int kStartDelayMs = 50;
// Interval of the install's elapsed-time tick, and also the divisor that turns milliseconds into
// whole seconds: 2500 ms shows as " (2 s)".
constexpr int kStepClockMs = 1000;
// How long the setup, ending after it opened documents, waits for xdg-open to tell whether a
// program took them: a missing viewer is told within a second or two, while a viewer that
// xdg-open runs itself keeps it running as long as the document is shown.
constexpr int kOpeningWaitMs = 10000;
// How often wait_for_openings checks whether the opener is still busy.
constexpr int kOpeningPollMs = 50;

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Replaces every occurrence of from in the current title, as QString::replace does.
void replace_in_caption(QWidget* widget, const QString& from, const QString& to) {
    widget->setWindowTitle(widget->windowTitle().replace(from, to));
}

// Why a workbook cannot be given to Calc (as the desktop's opener would say), empty when it can.
std::string WorkbookRefusal(const std::string& workbook) {
    // The error_code overload reports a failure through error instead of throwing, and its message
    // becomes part of the refusal.
    std::error_code error;
    const fs::file_status status = fs::status(workbook, error);
    if (error) {
        return "Unable to open " + workbook + ":\n\n" + error.message();
    }
    // Folders and other non-regular entries are refused too; since fs::status follows links, a
    // link to a regular file passes.
    if (!fs::is_regular_file(status)) {
        return "Unable to open " + workbook + ":\n\nIt is not a document.";
    }
    return {};
}

}  // namespace

// Fills the context from the running process: the install set is the folder holding this program,
// paired with the given database checksum.
SetupContext ContextOfProgram(const std::vector<std::string>& arguments,
                              const std::string& database_sha256) {
    SetupContext context;
    context.arguments = arguments;
    context.program_file = client::OwnProgramFile();
    context.install_set = {fs::path(context.program_file).parent_path().string(), database_sha256};
    context.administrator = IsUserAdministrator();
    context.elevation = GetTokenElevation();
    // The window ends the program only through this callback.
    context.quit = [] { QApplication::quit(); };
    return context;
}

SetupWindow::SetupWindow(SetupContext context, SetupDialogs& dialogs)
    : context_(std::move(context)), dialogs_(dialogs) {
    // Both switches are read once here; "--start" and the leave-running switch are read again
    // where they are used.
    uninstall_mode_ = HasSwitch(context_.arguments, "--uninstall");
    step_mode_ = HasSwitch(context_.arguments, "--step");
    // build must run before prepare_uninstall_mode, which edits the widgets it creates.
    build();
    if (uninstall_mode_) {
        prepare_uninstall_mode();
    }
}

void SetupWindow::build() {
    // Failures the opener reports after it was handed a document come back through
    // report_opening_failure; wait_for_openings polls its busy state before the program quits.
    opener_ = new client::DesktopOpener(
        [this](const QString& text) { report_opening_failure(text); }, this);
    setWindowTitle("Quorvane - Vantrel for Spreadsheets installer");
    setStyleSheet("SetupWindow, QGroupBox { background: white; }");
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    auto* logo = new QLabel(
        "<b style='font-size:18pt; color:#1b4f8a'>Vantrel</b>"
        "<span style='font-size:12pt'> for Spreadsheets</span>");
    layout->addWidget(logo);
    auto* ruler = new QFrame;
    ruler->setFrameShape(QFrame::HLine);
    layout->addWidget(ruler);
    // Two lines in the form, shown as one.
    description = new QLabel(QString("This will install the Vantrel for Spreadsheets add-in "
                                     "%ADD_IN_VERSION% \ninto LibreOffice Calc.")
                                 .replace("%ADD_IN_VERSION%", kProductVersion)
                                 .remove('\n'));
    description->setWordWrap(true);
    layout->addWidget(description);

    scope_group = new QGroupBox("Install for");
    auto* scope_layout = new QVBoxLayout(scope_group);
    auto* scope_row = new QHBoxLayout;
    everyone = new QRadioButton("Everyone");
    just_me = new QRadioButton("Just me");
    // Only the starting state: showEvent sets the real choice from the elevation.
    just_me->setChecked(true);
    scope_row->addWidget(everyone);
    scope_row->addWidget(just_me);
    scope_row->addStretch();
    scope_layout->addLayout(scope_row);
    install_dir_label = new QLabel;
    scope_layout->addWidget(install_dir_label);
    layout->addWidget(scope_group);
    // Only everyone's signal is connected: the two buttons share a parent and exclude each other,
    // so toggled fires on every change between them and the shown folder follows both.
    connect(everyone, &QRadioButton::toggled, this, [this] { update_install_dir(); });

    admin_warning = new QFrame;
    admin_warning->setStyleSheet("QFrame { background: #8b0000; } QLabel { color: yellow; }");
    auto* warning_layout = new QVBoxLayout(admin_warning);
    auto* warning_text = new QLabel(
        "You are running this from an administrator account without root rights. If you need "
        "to perform an installation for \"Everyone\", re-run this setup program as root, for "
        "example with \"sudo\".");
    warning_text->setWordWrap(true);
    warning_layout->addWidget(warning_text);
    // Hidden until showEvent decides from the context whether it applies.
    admin_warning->setVisible(false);
    layout->addWidget(admin_warning);

    version_group = new QGroupBox("LibreOffice version");
    auto* version_layout = new QGridLayout(version_group);
    // Button ids are indexes into kCalcVersionChoices, so checkedId gives version_index directly,
    // and -1 while no button is checked.
    version_buttons_ = new QButtonGroup(this);
    version_buttons_->setExclusive(true);
    for (std::size_t index = 0; index < kCalcVersionChoices.size(); ++index) {
        auto* button = new QRadioButton(q(kCalcVersionChoices[index]));
        versions.push_back(button);
        version_buttons_->addButton(button, static_cast<int>(index));
        version_layout->addWidget(button, 0, static_cast<int>(index));
    }
    detection_label = new QLabel;
    detection_label->setWordWrap(true);
    // The detection text spans every version column in the row below the buttons.
    version_layout->addWidget(detection_label, 1, 0, 1, static_cast<int>(versions.size()));
    install_progress = new QLabel("Install progress...");
    uninstall_progress = new QLabel("Uninstall progress...");
    // Both progress labels take the same grid row below the detection text and start hidden.
    for (QLabel* label : {install_progress, uninstall_progress}) {
        QFont font = label->font();
        font.setBold(true);
        font.setItalic(true);
        label->setFont(font);
        label->setVisible(false);
        version_layout->addWidget(label, 2, 0, 1, static_cast<int>(versions.size()));
    }
    layout->addWidget(version_group);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    install_button = new QPushButton("&Install");
    install_button->setDefault(true);
    cancel_button = new QPushButton("&Cancel");
    buttons->addWidget(install_button);
    buttons->addWidget(cancel_button);
    layout->addLayout(buttons);
    // One button serves both modes; prepare_uninstall_mode relabels it "&Remove".
    connect(install_button, &QPushButton::clicked, this, [this] {
        if (uninstall_mode_) {
            RemoveInstall();
        } else {
            Install();
        }
    });
    // Cancel goes through close, so closeEvent can ask before the window goes.
    connect(cancel_button, &QPushButton::clicked, this, &QWidget::close);
    setMinimumWidth(560);

    step_clock_ = new QTimer(this);
    step_clock_->setInterval(kStepClockMs);
    // While RunInstall runs, this only fires when events are processed, as in the pause callback
    // or a dialog; it appends whole seconds since the last show_progress, for example " (3 s)".
    connect(step_clock_, &QTimer::timeout, this, [this] {
        install_progress->setText(step_text_ +
                                  QString(" (%1 s)").arg(step_started_.elapsed() / kStepClockMs));
    });
}

void SetupWindow::prepare_uninstall_mode() {
    // Every occurrence is replaced, so "This will install ... into LibreOffice Calc." becomes
    // "This will remove ... from LibreOffice Calc.".
    description->setText(description->text().replace("install", "remove").replace("into", "from"));
    replace_in_caption(this, "installer", "uninstaller");
    install_button->setText("&Remove");
    // Stays disabled until Start has read the uninstall record.
    install_button->setEnabled(false);
    scope_group->setVisible(false);
    // Its versions are hidden; it shows where the install is.
    version_group->setTitle("Install location");
}

void SetupWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // showEvent runs each time the window is shown again; this guard keeps the setup from starting
    // twice.
    if (started_) {
        return;
    }
    started_ = true;
    // The warning fits an administrator without root who is installing: administrator true and
    // elevation 0 shows it, while elevation 1 hides it and enables the scope choice.
    const bool warn = context_.administrator && context_.elevation == 0 && !uninstall_mode_;
    admin_warning->setVisible(warn);
    const bool may_choose = context_.administrator && context_.elevation != 0;
    scope_group->setEnabled(may_choose);
    // Root may add the Calc add-in only for every user.
    (context_.elevation != 0 ? everyone : just_me)->setChecked(true);
    update_install_dir();
    adjustSize();
    if (screen() != nullptr) {
        move(screen()->availableGeometry().center() - rect().center());
    }
    QTimer::singleShot(kStartDelayMs, this, [this] { Start(); });
}

// everyone_prefix is returned as given; an empty just_me_prefix falls back to the default, which
// may throw ClientError, caught by update_install_dir.
std::string SetupWindow::prefix() const {
    if (everyone->isChecked()) {
        return context_.everyone_prefix;
    }
    return context_.just_me_prefix.empty() ? DefaultInstallPrefix(InstallScope::just_me)
                                           : context_.just_me_prefix;
}

// -1 while no version button is checked.
int SetupWindow::version_index() const {
    return version_buttons_->checkedId();
}

void SetupWindow::update_install_dir() {
    try {
        install_dir_label->setText("Installing into: " + q(prefix()));
    } catch (const client::ClientError& error) {
        install_dir_label->setText(QString::fromUtf8(error.what()));
    }
}

// In uninstall mode the version buttons are hidden, since the group shows the install location
// instead.
void SetupWindow::on_install_option_changed() {
    install_button->setEnabled(version_index() >= 0);
    for (QRadioButton* button : versions) {
        button->setVisible(!uninstall_mode_);
    }
}

// Grows the window to the height its layout needs at the current width and never shrinks it.
void SetupWindow::fit_height() {
    // The group boxes lay out their new text first, so that the window's layout sees it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    layout()->activate();
    // Height for the current width counts the extra lines of word-wrapped labels.
    const int needed = layout()->totalHeightForWidth(width());
    if (needed > height()) {
        resize(width(), needed);
    }
}

// Records the step text and when it began, for the step clock's elapsed seconds.
void SetupWindow::show_progress(const QString& text) {
    step_text_ = text;
    step_started_.start();
    install_progress->setText(text);
    install_progress->setVisible(true);
    fit_height();
    // repaint paints at once, because the step that follows may run without returning to the event
    // loop.
    install_progress->repaint();
    // In step mode each step waits until the user closes the box before it runs.
    if (step_mode_) {
        dialogs_.Inform(this, "Step mode: About to do this", text);
    }
}

void SetupWindow::show_remove_progress(const QString& text) {
    // Unlike show_progress, this adds an ellipsis and keeps no step time for the clock.
    uninstall_progress->setText(text + "...");
    uninstall_progress->setVisible(true);
    fit_height();
    uninstall_progress->repaint();
    if (step_mode_) {
        dialogs_.Inform(this, "Step mode: About to do this", text);
    }
}

// The prefix this running copy sits in, derived from its own program file.
std::string SetupWindow::installed_prefix() const {
    return PrefixOfProgram(context_.program_file);
}

void SetupWindow::Start() {
    // The guard restores the cursor when Start returns, on either path.
    const client::TCursorGuard hourglass = client::NewCursorGuard();
    done_ = false;
    if (uninstall_mode_) {
        show_progress("Checking for installed components; please wait...");
        const std::string own_prefix = installed_prefix();
        // The record is read from this copy's own prefix, not from any folder chosen in the
        // window.
        const UninstallerData data = ReadUninstallerData(own_prefix + "/" + kUninstallEntryFile);
        shared_ = data.shared;
        uninstall_prefix_ = data.install_dir;
        // A failed install wrote no record; its manifest still tells what to remove.
        if (uninstall_prefix_.empty() && !own_prefix.empty() &&
            fs::exists(own_prefix + "/" + kManifestFile)) {
            uninstall_prefix_ = own_prefix;
            // Installs for one user live below their home.
            const char* user_home = std::getenv("HOME");
            // Shared unless the prefix starts with HOME plus a slash: with HOME=/home/u,
            // /home/u/.local/x is just me and /opt/x is everyone; the slash keeps /home/user2 from
            // matching /home/u, and an unset HOME counts as shared.
            shared_ =
                user_home == nullptr || own_prefix.rfind(std::string(user_home) + "/", 0) != 0;
        }
        // A recorded index outside the buttons, such as -1, checks nothing.
        if (data.version_index >= 0 && data.version_index < static_cast<int>(versions.size())) {
            versions[data.version_index]->setChecked(true);
        }
        on_install_option_changed();
        detection_label->setText(uninstall_prefix_.empty()
                                     ? QString("No install location logged.")
                                     : "Installed in: " + q(uninstall_prefix_) +
                                           (shared_ ? " (for everyone)" : " (just me)"));
        fit_height();
        install_progress->setVisible(false);
        // Enabled even when no location was logged; RemoveInstall then shows the fatal error.
        install_button->setEnabled(true);
        ready_ = true;
        // "--start" removes without waiting for a click, with both buttons hidden.
        if (HasSwitch(context_.arguments, "--start")) {
            install_button->setVisible(false);
            cancel_button->setVisible(false);
            RemoveInstall();
        }
        return;
    }
    // Install mode: detection fills the version choice, and the Install button stays as built.
    show_progress("Checking your system configuration...");
    detect_calc();
    install_progress->setVisible(false);
    ready_ = true;
}

void SetupWindow::detect_calc() {
    // context_.detect supplies the Calc program, its version, its bit width and whether it has a
    // window.
    const CalcDetection detection = context_.detect();
    soffice_ = detection.program;
    // VersionChoiceIndex gives a negative index for an unsupported or unknown version; then no
    // button is checked and the group title says so.
    detected_index_ = VersionChoiceIndex(detection.version);
    if (detected_index_ >= 0) {
        versions[detected_index_]->setChecked(true);
    } else {
        version_group->setTitle(version_group->title() + " (unsupported version)");
    }
    if (detection.program.empty()) {
        detection_label->setText("LibreOffice was not found.");
    } else {
        detection_label->setText(
            "Found LibreOffice " +
            q(detection.version.empty() ? "(version unknown)" : detection.version) +
            (detection.width != 0 ? QString(", %1-bit").arg(detection.width) : QString()) + ": " +
            q(detection.program) +
            (detection.windowed ? QString()
                                : QString("\nThis LibreOffice has no window (only the headless "
                                          "Calc is installed). To work with Vantrel in Calc, "
                                          "install the package \"libreoffice-calc\".")));
    }
    fit_height();
}

Unopkg SetupWindow::unopkg() const {
    Unopkg result = context_.unopkg;
    if (result.program.empty()) {
        // A program given in the context wins; otherwise unopkg is looked for from the detected
        // soffice, or from a fresh search when detection found none.
        result.program = FindUnopkg(soffice_.empty() ? FindSoffice() : soffice_);
    }
    return result;
}

void SetupWindow::Install() {
    const int chosen = version_index();
    // Asked only when detection found a supported version and the user picked another one; No and
    // Cancel both stop the install.
    if (detected_index_ >= 0 && chosen != detected_index_) {
        const Answer sure = dialogs_.Ask(
            this, "LibreOffice version overridden",
            "You are manually overriding the detected version of LibreOffice. Are you sure you "
            "want to do this ?\n\n(To re-detect your installed LibreOffice version, restart the "
            "installer.)",
            true, false);
        if (sure != Answer::yes) {
            return;
        }
    }
    // Checked before anything is shown or copied.
    if (chosen < 0) {
        dialogs_.ShowError(
            this, QString("Internal bug: Invalid LibreOffice version chosen (%1).").arg(chosen));
        return;
    }
    // From here on shared_ follows the scope button the user chose.
    shared_ = everyone->isChecked();
    // Root may install only for everyone, so a root user who chose Just me is stopped before the
    // licence is shown.
    if (!shared_ && context_.elevation != 0) {
        dialogs_.ShowError(this,
                           "As root, LibreOffice adds the Calc add-in only for every user: choose "
                           "\"Everyone\", or start this setup program as the user it is for.");
        return;
    }
    QFile licence(q(context_.install_set.licence_file()));
    const QString licence_text =
        licence.open(QIODevice::ReadOnly) ? QString::fromUtf8(licence.readAll()) : QString();
    if (!dialogs_.AgreeToLicence(this, licence_text)) {
        return;
    }
    // Anything thrown during the install is shown with advice for the partly installed prefix;
    // refusals and cancellation are handled inside install_after_choices.
    try {
        install_after_choices();
    } catch (const std::exception& error) {
        show_progress("Installation incomplete.");
        dialogs_.ShowError(
            this, QString::fromUtf8(error.what()) + "\n\n" + q(IncompleteInstallAdvice(prefix())));
    }
}

bool SetupWindow::install_after_choices() {
    InstallCallbacks callbacks;
    // Each callback sends RunInstall's messages and questions through dialogs_, with this window
    // as owner.
    callbacks.progress = [this](const std::string& text) { show_progress(q(text)); };
    callbacks.remove_previous = [this](const std::string& name) {
        return dialogs_.Confirm(this, "Existing version installed",
                                q(name) +
                                    " is installed. It will be removed before the new "
                                    "version is installed; your data is preserved.");
    };
    callbacks.database_issue = [this](const std::string& text) {
        dialogs_.Inform(this, "Database version issue", q(text));
    };
    callbacks.copy_failure = [this](const std::string& message) {
        return dialogs_.CopyFailed(this, q(message));
    };
    callbacks.spreadsheet_running = [this](const std::string& message) {
        // false: the running-office window offers to abort the install, not an uninstall.
        return dialogs_.SpreadsheetRunning(this, q(message), false);
    };
    callbacks.pause = [](std::chrono::milliseconds time) {
        // The window keeps painting meanwhile.
        QEventLoop loop;
        QTimer::singleShot(time, &loop, &QEventLoop::quit);
        // User input is held back, so no button can be clicked during the pause, while timers and
        // painting go on, the step clock included.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    };
    // version_index() is at least 0 here, since Install returned early on -1.
    InstallChoices choices{shared_ ? InstallScope::everyone : InstallScope::just_me, prefix(),
                           version_index()};
    InstallOutcome outcome;
    {
        const client::TCursorGuard hourglass = client::NewCursorGuard();
        install_button->setEnabled(false);
        install_button->setDefault(false);
        step_clock_->start();
        const auto stop_clock = qScopeGuard([this] { step_clock_->stop(); });
        outcome = RunInstall(context_.install_set, choices, unopkg(), callbacks);
    }
    // A refusal hides the progress and is shown as an error; cancellation is silent.
    if (!outcome.refusal.empty()) {
        install_progress->setVisible(false);
        dialogs_.ShowError(this, q(outcome.refusal));
    }
    // Both a refusal and a cancellation re-enable Install for another try and skip the completion
    // steps.
    if (outcome.cancelled || !outcome.refusal.empty()) {
        install_button->setEnabled(true);
        return false;
    }
    finish_install(outcome);
    return true;
}

std::string SetupWindow::example_folder(bool shared, const std::string& home) const {
    // A shared install keeps example data under its home; a just-me install puts it in the desktop
    // folder.
    return shared ? home + "/" + kExampleDataFolder : client::GetDesktopDir() + kExampleDataFolder;
}

void SetupWindow::finish_install(const InstallOutcome& outcome) {
    // Set first, so that from here on closing the window asks nothing.
    done_ = true;
    cancel_button->setText("Close");
    cancel_button->setDefault(true);
    cancel_button->setFocus();
    scope_group->setEnabled(false);
    version_group->setEnabled(false);

    CompletedChoices choices;
    // The two workbook choices start disabled and unchecked; they are turned on only when example
    // data is offered and accepted.
    choices.enabled[0] = choices.enabled[1] = false;
    choices.checked[0] = choices.checked[1] = false;
    const std::string examples = example_folder(shared_, outcome.home);
    // The example question is asked only when the install set holds an example folder.
    if (fs::is_directory(context_.install_set.example_folder())) {
        const QString place = shared_ ? "folder in the Vantrel home directory" : "Desktop folder";
        if (dialogs_.Ask(this, "Example data option",
                         "Would you like to make a " + place +
                             "\nwith example data files and spreadsheets ?",
                         false, false) == Answer::yes) {
            show_progress("Copying example files...");
            // An existing folder needs a second yes, whose default is No; a missing one is copied
            // to at once.
            const bool go_on =
                !fs::exists(examples) ||
                dialogs_.Ask(this, "Example data folder exists",
                             "The folder \n\n" + q(examples) +
                                 "\n\nalready exists.\n\nWould you still like to copy example "
                                 "data to this folder\n(existing files will be overwritten) ?",
                             false, true) == Answer::yes;
            if (go_on) {
                const std::vector<std::string> failures =
                    CopyExampleData(context_.install_set.example_folder(), examples);
                if (!failures.empty()) {
                    QStringList lines;
                    for (const std::string& line : failures) {
                        lines << q(line);
                    }
                    dialogs_.Inform(
                        this, "Error(s) copying example data",
                        "Some example files could not be copied:\n\n" + lines.join('\n'));
                }
            }
            // A folder the user kept, from an earlier install, holds the workbooks as well.
            choices.enabled[0] = choices.enabled[1] = true;
            choices.checked[0] = choices.checked[1] = true;
        }
    }
    show_progress("Setup completed.");
    // Only shared installs show the permissions window; its example button gets a folder only when
    // the workbooks were offered.
    if (shared_) {
        dialogs_.ShowDatabasePermissions(this, q(outcome.home + "/db"),
                                         choices.enabled[0] ? q(examples) : QString());
    }
    const CompletedChoices chosen = dialogs_.ShowCompleted(this, choices);
    open_documents(chosen, examples, outcome.home);
    // The program quits itself when the introduction or a PDF was chosen; with only the cell
    // pictures demo, or nothing, the window stays open for Close.
    if (chosen.checked[0] || chosen.checked[2] || chosen.checked[3]) {
        // Waiting first lets failures the opener reports still reach a window before the program
        // quits.
        wait_for_openings();
        context_.quit();
    }
}

void SetupWindow::open_documents(const CompletedChoices& choices, const std::string& example_folder,
                                 const std::string& home) {
    // What opens next (Calc, its add-in and the add-in's server) inherits this process's
    // environment: it names the new install, whatever an earlier one left there.
    setenv("VANTREL_FOR_SPREADSHEETS_5_HOME", home.c_str(), 1);
    // Indexes match CompletedChoices: 0 and 1 are workbooks in the example folder, 2 and 3 are
    // PDFs in the home's doc folder.
    const std::pair<std::string, const char*> documents[] = {
        {example_folder + "/" + kIntroductionWorkbook, "Error opening Introduction spreadsheet"},
        {example_folder + "/" + kCellPicturesWorkbook,
         "Error opening Cell Pictures demo spreadsheet"},
        {home + "/doc/VantrelForSpreadsheets_2.4_UsersGuide.pdf", "Error opening User's Guide"},
        {home + "/doc/VantrelForSpreadsheets_2.4_ReleaseNotes.pdf", "Error opening Release Notes"}};
    // The workbooks open together in one office process, started once: two offices started
    // at once on a profile that has not seen the add-in yet leave it out of both.
    const std::string soffice = soffice_.empty() ? FindSoffice() : soffice_;
    std::vector<std::string> workbooks;
    const char* caption = nullptr;  // of the first workbook, for a failed start
    // With no Calc found, a checked workbook goes to the desktop opener; otherwise a refused one
    // is reported and the rest are gathered for one start.
    for (std::size_t index = 0; index < 2; ++index) {
        if (!choices.checked[index]) {
            continue;
        }
        if (soffice.empty()) {
            open_document(documents[index].first, documents[index].second);
        } else if (const std::string refusal = WorkbookRefusal(documents[index].first);
                   !refusal.empty()) {
            dialogs_.Inform(this, documents[index].second, q(refusal));
        } else {
            workbooks.push_back(documents[index].first);
            // Keeps the first workbook's caption: with both checked, a failed start is reported
            // under the introduction's caption.
            caption = caption != nullptr ? caption : documents[index].second;
        }
    }
    if (!workbooks.empty()) {
        try {
            // One command line holding every gathered workbook, so a single office process opens
            // them all.
            client::RunCommandLine(soffice, workbooks, false, {});
        } catch (const std::exception& error) {
            dialogs_.Inform(this, caption, QString::fromUtf8(error.what()));
        }
    }
    // The user's guide and release notes go to the desktop opener.
    for (std::size_t index = 2; index < choices.checked.size(); ++index) {
        if (choices.checked[index]) {
            open_document(documents[index].first, documents[index].second);
        }
    }
}

void SetupWindow::open_document(const std::string& document, const char* caption) {
    try {
        // Recorded before the open, so a failure the opener reports later still finds its caption;
        // an entry stays even when the open throws at once.
        opened_documents_.emplace_back(document, caption);
        client::ShellOpen(document);
    } catch (const std::exception& error) {
        dialogs_.Inform(this, caption, QString::fromUtf8(error.what()));
    }
}

void SetupWindow::report_opening_failure(const QString& text) {
    // The opener names the document as it was given; a folder of the permissions window has
    // no caption of its own.
    for (const auto& [document, caption] : opened_documents_) {
        // Matches by prefix, for example "Unable to open /x/doc/Guide.pdf: ...", and shows the
        // text under the caption the document was opened with; any other text is shown as a plain
        // error.
        if (text.startsWith("Unable to open " + q(document) + ":")) {
            dialogs_.Inform(this, caption, text);
            return;
        }
    }
    dialogs_.ShowError(this, text);
}

// Runs a local event loop, polling every 50 ms, until the opener is idle or 10 s have passed;
// returns at once when it is already idle.
void SetupWindow::wait_for_openings() {
    if (!opener_->busy()) {
        return;
    }
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!opener_->busy() || waited.elapsed() >= kOpeningWaitMs) {
            loop.quit();
        }
    });
    poll.start(kOpeningPollMs);
    loop.exec();
}

void SetupWindow::RemoveInstall() {
    // Read before the try, so that the ending below knows whether to skip the completion message.
    const bool at_once = HasSwitch(context_.arguments, "--start");
    try {
        const client::TCursorGuard hourglass = client::NewCursorGuard();
        version_group->setEnabled(false);
        // Checked inside the try, so this error is shown like any other uninstall failure.
        if (uninstall_prefix_.empty()) {
            throw client::ClientError(
                "Fatal uninstall error: No install location logged. Please contact " +
                std::string(kSupportAddress) + ".");
        }
        UninstallOptions options;
        options.prefix = uninstall_prefix_;
        options.shared = shared_;
        const bool asked_before = HasSwitch(context_.arguments, kLeaveOfficeRunningSwitch);
        options.spreadsheet_running = [this, asked_before](const std::string& message) {
            // With the leave-running switch on the command line the question is not shown and the
            // answer is ignore.
            return asked_before ? RunningChoice::ignore
                                : dialogs_.SpreadsheetRunning(this, q(message), true);
        };
        const Unopkg calc = unopkg();
        // The add-in removal captures the unopkg found now but reads shared_ when it is called.
        options.remove_addin = [calc, this](std::vector<std::string>& warnings) {
            RemoveCalcExtension(calc, shared_, warnings);
        };
        options.progress = [this](const std::string& step) { show_remove_progress(q(step)); };
        const UninstallResult result = Uninstall(options);
        // Warnings do not stop the uninstall: they are listed, and the removal still counts as
        // done.
        if (!result.warnings.empty()) {
            QStringList lines;
            for (const std::string& line : result.warnings) {
                lines << q(line);
            }
            dialogs_.ShowWarnings(this, lines);
        }
    } catch (const std::exception& error) {
        // After an error the window stays open and the program does not quit.
        dialogs_.ShowError(this, QString::fromUtf8(error.what()));
        return;
    }
    uninstall_progress->setVisible(false);
    done_ = true;
    // With "--start" no completion message is shown; the window instead blocks for one second
    // before the program quits.
    if (at_once) {
        QThread::msleep(1000);
    } else {
        const QString place = shared_ ? "in the Vantrel installation directory (\"" +
                                            q(InstallHome(uninstall_prefix_)) + "\")"
                                      : "on your Desktop";
        dialogs_.Inform(this, "Uninstall complete",
                        "Vantrel for Spreadsheets has been removed.\n\nIf you installed example "
                        "files they can be removed by\nmanually deleting the "
                        "VantrelForSpreadsheets_ExampleData/\nfolder located " +
                            place + ".");
    }
    context_.quit();
}

void SetupWindow::closeEvent(QCloseEvent* event) {
    // Only an unfinished install asks; uninstall mode and a finished setup close at once, and the
    // question's default is No.
    if (!uninstall_mode_ && !done_ &&
        dialogs_.Ask(this, "Cancel setup",
                     "This will cancel the setup of Vantrel for Spreadsheets. Are you sure ?",
                     false, true) != Answer::yes) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace quorvane::setup
