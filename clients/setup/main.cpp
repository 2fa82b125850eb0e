// Setup_VantrelForSpreadsheets: installs the spreadsheet edition from its install set, and
// removes it again when the installed copy is started with "--uninstall"; with "--unattended"
// either is done without a window.
#include <QApplication>
#include <iostream>
#include <string>
#include <vector>

#include "clients/setup/install_sequence.h"
#include "clients/setup/setup_dialogs.h"
#include "clients/setup/setup_switches.h"
#include "clients/setup/setup_window.h"
#include "clients/setup/shipped_database.h"
#include "clients/setup/unattended.h"
#include "clients/shared/core_home.h"

int main(int argc, char* argv[]) {
    using namespace quorvane::setup;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (HasSwitch(arguments, "--self-test")) {
        // The installed copy checks the install it belongs to, whatever the caller's home.
        SetHomeFromProgram(quorvane::client::OwnProgramFile());
        try {
            SelfTestCore();
            return 0;
        } catch (const std::exception& error) {
            std::cerr << error.what() << "\n";
            return 1;
        }
    }
    if (HasSwitch(arguments, "--unattended")) {
        QCoreApplication application(argc, argv);
        return RunUnattended(
            {arguments, quorvane::client::OwnProgramFile(), kShippedDatabaseSha256, {}}, std::cout,
            std::cerr);
    }
    QApplication application(argc, argv);
    QtSetupDialogs dialogs;
    SetupWindow window(ContextOfProgram(arguments, kShippedDatabaseSha256), dialogs);
    window.show();
    return application.exec();
}
