// VantrelAdmin: keeps the modification database of the core library.
#include <QApplication>
#include <QFileInfo>
#include <string>
#include <vector>

#include "clients/admin/main_form.h"
#include "clients/admin/sqlite_data_module_v5.h"
#include "clients/admin/start_up.h"
#include "clients/shared/core_home.h"
#include "clients/shared/file_utils.h"

int main(int argc, char* argv[]) {
    using namespace quorvane::admin;
    QApplication application(argc, argv);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // Before the first call into the core library, which reads the home once.
    const std::string program_file = quorvane::client::OwnProgramFile();
    ResolveCoreHome(arguments, program_file);
    quorvane::client::MendNotedRewritesAtStart();

    quorvane::rendering::TQtUserDialogs dialogs;
    TSqLiteDataModuleV5 data;
    TMainForm main_form(data, dialogs,
                        QFileInfo(QString::fromStdString(program_file)).absolutePath());
    main_form.show();
    try {
        if (!main_form.Start(arguments)) {
            return 0;
        }
    } catch (const std::exception& error) {
        // The window stays, without data, as after any failed start.
        dialogs.ShowError(&main_form, QString::fromUtf8(error.what()));
    }
    return application.exec();
}
