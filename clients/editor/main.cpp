// HvkEditor: edits one HVK text with its sequence and structure pictures beside it. The first
// argument names the file to edit; "/show_debug_console" opens the caret analysis console.
#include <QApplication>
#include <QStringList>

#include "clients/editor/main_form.h"
#include "clients/rendering/user_dialogs.h"
#include "clients/shared/core_home.h"
#include "clients/shared/core_library.h"
#include "clients/shared/file_utils.h"

int main(int argc, char* argv[]) {
    using namespace quorvane::client;
    using quorvane::editor::TMainForm;
    QApplication application(argc, argv);
    // Before the first call into the core library, which reads the home once.
    FindCoreHomeNextToProgram(QCoreApplication::applicationDirPath().toStdString());
    MendNotedRewritesAtStart();
    quorvane::rendering::TQtUserDialogs dialogs;
    TMainForm main_form(core(), dialogs);
    main_form.Start(QCoreApplication::arguments().mid(1));
    main_form.show();
    return application.exec();
}
