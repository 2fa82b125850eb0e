#pragma once
// The main window as the screenshot programs of the administration program picture it.

#include <string>

#include "clients/admin/main_form.h"

namespace quorvane::admin::screenshots {

// Shows the main window on the database of the home folder at the size of the pictures; false
// when it did not start.
inline bool StartMainWindow(TMainForm& form, const char* home) {
    form.show();
    if (!form.Start({std::string(home) + "/db/vantrel_desktop_mod_db.database"})) {
        return false;
    }
    form.resize(1182, 760);
    return true;
}

}  // namespace quorvane::admin::screenshots
