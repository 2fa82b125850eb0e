// Saves pictures of the setup window in install mode (as a plain user and as an administrator
// without root rights, and while it installs), in uninstall mode, and of its other windows
// (the licence is the install set's):
//   show_setup_window FOLDER
#include <QApplication>
#include <QDir>
#include <QFile>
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

// windowed: the LibreOffice found has its window (else only the headless Calc).
SetupContext context(bool administrator, std::vector<std::string> arguments = {},
                     bool windowed = true) {
    SetupContext result;
    result.arguments = std::move(arguments);
    result.program_file = "/usr/local/lib/vantrel-desktop-5/bin/Setup_VantrelForSpreadsheets";
    result.detect = [windowed] {
        return CalcDetection{"/usr/lib/libreoffice/program/soffice", "7.4.7.2", 64, windowed};
    };
    result.administrator = administrator;
    result.quit = [] {};
    return result;
}

// A window after its start, saved; with a progress text, as while that step runs, in the size
// the window then has.
void save_window(SetupContext setup, const QString& folder, const QString& name,
                 const QString& progress = {}) {
    QtSetupDialogs dialogs;
    SetupWindow window(std::move(setup), dialogs);
    window.show();
    window.Start();
    if (progress.isEmpty()) {
        save(window, folder, name);
        return;
    }
    window.install_button->setEnabled(false);
    window.show_progress(progress);
    QApplication::processEvents();
    window.grab().save(folder + "/" + name + ".png");
}

QString licence_text() {
    QFile file(LICENSE_FILE);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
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
    save_window(context(false, {}, false), folder, "7-installing-headless-calc",
                "Installing Vantrel files...");
    save_window(context(false, {"--uninstall"}), folder, "8-uninstall");

    EulaDialog eula(nullptr, licence_text());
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
