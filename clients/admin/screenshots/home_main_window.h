#pragma once
// The main window as the screenshot programs of the administration program picture it.

#include <QString>
#include <string>

#include "clients/admin/main_form.h"
#include "clients/admin/sqlite_data_module_v5.h"
#include "clients/rendering/user_dialogs.h"

namespace quorvane::admin::screenshots {

// The main window of a home folder with its data module and dialogs.
struct HomeMainWindow {
    explicit HomeMainWindow(const char* home)
        : home(home), form(data, dialogs, QString::fromLocal8Bit(home) + "/bin") {}

    // Shows the window on the home's database at the size it opens at for a new user; false
    // when it did not start.
    bool Start() {
        form.show();
        return form.Start({home + "/db/vantrel_desktop_mod_db.database"});
    }

    std::string home;
    rendering::TQtUserDialogs dialogs;
    TSqLiteDataModuleV5 data;
    TMainForm form;
};

}  // namespace quorvane::admin::screenshots
