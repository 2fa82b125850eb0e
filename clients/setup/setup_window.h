#pragma once
// The setup program's main window, "Quorvane - Vantrel for Spreadsheets installer". In install
// mode it detects LibreOffice, lets the user choose the scope ("Everyone" under /usr/local,
// "Just me" under ~/.local) and the LibreOffice version, and runs the install sequence; in
// uninstall mode (the installed copy started with "--uninstall") it removes the install that
// holds it. Everything it asks goes through SetupDialogs.

#include <QElapsedTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "clients/setup/calc_detection.h"
#include "clients/setup/install_sequence.h"
#include "clients/setup/setup_dialogs.h"

class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

namespace quorvane::client {
class DesktopOpener;
}

namespace quorvane::setup {

struct SetupContext {
    std::vector<std::string> arguments;
    std::string program_file;  // the running program, resolved
    InstallSet install_set;
    std::function<CalcDetection()> detect = DetectCalc;
    Unopkg unopkg;  // without a program: the unopkg beside the detected soffice
    std::string everyone_prefix = "/usr/local";
    std::string just_me_prefix;  // empty: ~/.local
    bool administrator = false;
    int elevation = 0;           // 1 when running as root
    std::function<void()> quit;  // ends the program
};

// The context of the running program: its arguments, file, install set and rights.
SetupContext ContextOfProgram(const std::vector<std::string>& arguments,
                              const std::string& database_sha256);

class SetupWindow : public QWidget {
  public:
    SetupWindow(SetupContext context, SetupDialogs& dialogs);

    // What the start timer does 50 ms after the window is shown: the detection, or in uninstall
    // mode reading install.ini (and with "--start" the removal at once).
    void Start();
    void Install();
    void RemoveInstall();
    // The install progress line, as each step shows it (in step mode also in a box).
    void show_progress(const QString& text);

    bool done() const { return done_; }
    bool ready() const { return ready_; }  // the start's work is done
    std::string prefix() const;
    int version_index() const;

    QLabel* description;
    QGroupBox* scope_group;
    QRadioButton* everyone;
    QRadioButton* just_me;
    QLabel* install_dir_label;
    QFrame* admin_warning;
    QGroupBox* version_group;
    std::vector<QRadioButton*> versions;
    QLabel* detection_label;
    QLabel* install_progress;
    QLabel* uninstall_progress;
    QPushButton* install_button;
    QPushButton* cancel_button;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void build();
    void prepare_uninstall_mode();
    void update_install_dir();
    void on_install_option_changed();
    void detect_calc();
    // The window grows to the height its contents need at its width: the detection's text and
    // the progress line come after it was fitted, and a wrapped label given less height than
    // its text needs draws its lines under the next one.
    void fit_height();
    void show_remove_progress(const QString& text);
    bool install_after_choices();
    void finish_install(const InstallOutcome& outcome);
    std::string example_folder(bool shared, const std::string& home) const;
    void open_documents(const CompletedChoices& choices, const std::string& example_folder,
                        const std::string& home);
    void open_document(const std::string& document, const char* caption);
    void report_opening_failure(const QString& text);
    void wait_for_openings();
    Unopkg unopkg() const;
    std::string installed_prefix() const;

    SetupContext context_;
    SetupDialogs& dialogs_;
    // Opens the documents and folders through xdg-open and tells when no program opened one.
    client::DesktopOpener* opener_;
    // The documents given to the opener, with the caption that tells of each one's failure.
    std::vector<std::pair<std::string, const char*>> opened_documents_;
    // While the install runs, the progress line counts the seconds of a long step.
    QTimer* step_clock_;
    QElapsedTimer step_started_;
    QString step_text_;
    QButtonGroup* version_buttons_;
    bool uninstall_mode_ = false;
    bool step_mode_ = false;
    bool shared_ = false;
    bool done_ = false;
    bool started_ = false;
    bool ready_ = false;
    int detected_index_ = -1;
    std::string soffice_;
    std::string uninstall_prefix_;
};

}  // namespace quorvane::setup
