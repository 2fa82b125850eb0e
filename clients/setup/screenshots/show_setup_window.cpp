// Saves pictures of the setup window in install mode (as a plain user and as an administrator
// without root rights), in uninstall mode, and of its other windows:
//   show_setup_window FOLDER
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "clients/setup/setup_dialogs.h"
#include "clients/setup/setup_window.h"

namespace {

using namespace quorvane::setup;

void save(QWidget& widget, const QString& folder, const QString& name) {
    widget.show();
    widget.adjustSize();
    QApplication::processEvents();
    widget.grab().save(folder + "/" + name + ".png");
}

SetupContext context(bool administrator, std::vector<std::string> arguments = {}) {
    SetupContext result;
    result.arguments = std::move(arguments);
    result.program_file = "/usr/local/lib/vantrel-desktop-5/bin/Setup_VantrelForSpreadsheets";
    result.detect = [] {
        return CalcDetection{"/usr/lib/libreoffice/program/soffice", "7.4.7.2", 64, true};
    };
    result.administrator = administrator;
    result.quit = [] {};
    return result;
}

// A window after its start, saved; with a progress text, as while that step runs.
void save_window(SetupContext setup, const QString& folder, const QString& name,
                 const QString& progress = {}) {
    QtSetupDialogs dialogs;
    SetupWindow window(std::move(setup), dialogs);
    window.show();
    window.Start();
    if (!progress.isEmpty()) {
        window.install_button->setEnabled(false);
        window.install_progress->setText(progress);
        window.install_progress->setVisible(true);
    }
    save(window, folder, name);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc < 2) {
        return 2;
    }
    const QString folder = argv[1];
    QDir().mkpath(folder);
    save_window(context(false), folder, "1-install");
    save_window(context(true), folder, "2-install-administrator-without-root");
    save_window(context(false), folder, "7-installing", "Installing Vantrel files...");
    save_window(context(false, {"--uninstall"}), folder, "8-uninstall");

    EulaDialog eula(nullptr,
                    "VANTREL END USER LICENSE AGREEMENT\n\nThis is the licence text "
                    "of the install set (LICENSE.TXT).\n");
    save(eula, folder, "3-licence");
    CompletedChoices choices;
    choices.enabled[0] = choices.enabled[1] = false;
    choices.checked[0] = choices.checked[1] = false;
    CompletedDialog completed(nullptr, choices);
    save(completed, folder, "5-completed");
    DatabasePermissionsDialog permissions(nullptr, "/usr/local/lib/vantrel-desktop-5/db",
                                          "/usr/local/lib/vantrel-desktop-5/"
                                          "VantrelForSpreadsheets_ExampleData");
    save(permissions, folder, "4-database-permissions");
    SpreadsheetRunningDialog running(
        nullptr,
        "You have 1 instance(s) of LibreOffice running.\nYou need to close these "
        "instances before the Vantrel add-in can be configured.",
        false);
    save(running, folder, "6-libreoffice-running");
    WarningsDialog warnings(nullptr, {"Could not remove file \"/usr/local/lib/vantrel-desktop-5/"
                                      "bin/VantrelComServer\"."});
    save(warnings, folder, "9-warnings");
    return 0;
}
