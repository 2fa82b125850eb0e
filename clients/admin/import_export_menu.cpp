/*
 * Builds the File menu's import and export entries and opens their dialogs, each created on first
 * request with the main window as its Qt parent and reused afterwards, centred over the main
 * window and run modally. An accepted file import reloads the modifications and UniProt terminal
 * names under a busy cursor, and an accepted clipboard import runs the refresh callback; both show
 * any error through the dialogs object. Automatic backup reads the options settings on each call.
 * When the backup window stays open, it blocks in a local event loop with the main window's menu
 * bar and central widget disabled until that window emits Closed.
 */
#include "clients/admin/import_export_menu.h"

#include <QAction>
#include <QEventLoop>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <exception>

#include "clients/admin/abstract_data_module.h"
#include "clients/admin/admin_settings.h"
#include "clients/admin/backup_form.h"
#include "clients/admin/import_form.h"
#include "clients/admin/import_from_clipboard_form.h"
#include "clients/admin/start_up.h"
#include "clients/rendering/user_dialogs.h"
#include "clients/shared/cursor_guard.h"

namespace quorvane::admin {

TImportExportMenu::TImportExportMenu(QMainWindow& main_window, TAbstractDataModule& data,
                                     rendering::TUserDialogs& dialogs, client::CoreLibrary& core,
                                     std::function<ShownRecords()> shown_records,
                                     std::function<void()> refresh)
    : QObject(&main_window),
      main_window_(main_window),
      data_(data),
      dialogs_(dialogs),
      core_(core),
      shown_records_(std::move(shown_records)),
      refresh_(std::move(refresh)) {}

std::vector<QAction*> TImportExportMenu::AddActions(QMenu& file_menu) {
    std::vector<QAction*> need_version_5;
    // A remote database gets only the separator, so the returned list is empty and ExportAction
    // stays null.
    if (!data_.IsRemote()) {
        QAction* from_file = file_menu.addAction("&Import from file...");
        QAction* from_clipboard = file_menu.addAction("Import from &clipboard...");
        connect(from_file, &QAction::triggered, this, &TImportExportMenu::ShowImport);
        connect(from_clipboard, &QAction::triggered, this,
                &TImportExportMenu::ShowImportFromClipboard);
        // Only the two import actions go back to the caller, to be enabled by database version;
        // export_action_ is left out of the list.
        need_version_5 = {from_file, from_clipboard};
        export_action_ = file_menu.addAction("&Export...");
        connect(export_action_, &QAction::triggered, this, &TImportExportMenu::ShowExport);
    }
    file_menu.addSeparator();
    return need_version_5;
}

template <class Form>
int TImportExportMenu::show_centred(Form& form) {
    // The form's current size is what gets centred, so it must already be sized. exec runs the
    // form modally, and its result is passed back even though the callers here ignore it.
    form.move(CenterOver(main_window_.geometry(), form.size()));
    return form.exec();
}

TImportForm* TImportExportMenu::ImportForm() {
    if (import_form_ == nullptr) {
        // Parented to the main window, which owns it. Later calls reuse this same form, so its
        // state, such as the typed file name, carries over between showings.
        import_form_ = new TImportForm(core_, dialogs_, &main_window_);
    }
    return import_form_;
}

TImportFromClipboardForm* TImportExportMenu::ClipboardForm() {
    if (clipboard_form_ == nullptr) {
        clipboard_form_ = new TImportFromClipboardForm(core_, data_, dialogs_, &main_window_);
    }
    return clipboard_form_;
}

TExportForm* TImportExportMenu::ExportForm() {
    if (export_form_ == nullptr) {
        export_form_ = new TExportForm(core_, dialogs_, shown_records_, &main_window_);
    }
    return export_form_;
}

TBackupForm* TImportExportMenu::BackupForm() {
    if (backup_form_ == nullptr) {
        backup_form_ = new TBackupForm(core_, dialogs_, &main_window_);
    }
    return backup_form_;
}

void TImportExportMenu::ShowImport() {
    TImportForm& form = *ImportForm();
    // Clears the accepted flag left by an earlier showing, so a form closed without accepting this
    // time is not taken for an accepted one.
    form.Prepare();
    show_centred(form);
    if (!form.Accepted()) {
        return;
    }
    // The data sets are reloaded only after accepted changes. An error from either reload is shown
    // instead of leaving the menu slot as an exception.
    dialogs_.ShowErrorsOf(&main_window_, [this] {
        const auto busy = client::NewCursorGuard();
        data_.ReloadModifications();
        data_.ReloadUniTermNames();
    });
}

void TImportExportMenu::ShowImportFromClipboard() {
    TImportFromClipboardForm& form = *ClipboardForm();
    show_centred(form);
    if (!form.Accepted()) {
        return;
    }
    dialogs_.ShowErrorsOf(&main_window_, refresh_);
}

void TImportExportMenu::ShowExport() {
    TExportForm& form = *ExportForm();
    form.LoadSettings();
    show_centred(form);
}

void TImportExportMenu::BackUpIfDue() {
    try {
        // Read fresh on each call, so a change to the backup option counts at the next check.
        if (!ReadOptionsSettings(*OpenSettings()).backup_enabled) {
            return;
        }
        TBackupForm& backup = *BackupForm();
        // Placed 200 pixels right of the main window's left edge, level with its top, rather than
        // centred.
        backup.move(main_window_.geometry().left() + 200, main_window_.geometry().top());
        QEventLoop wait;
        // Connected before StartIfDue, so the loop ends when the backup window closes. If the
        // window is not visible after the start, the loop is never entered.
        connect(&backup, &TBackupForm::Closed, &wait, &QEventLoop::quit);
        backup.StartIfDue();
        if (backup.isVisible()) {
            // Nothing may act while the program waits (Qt ignores a second close meanwhile).
            main_window_.menuBar()->setEnabled(false);
            main_window_.centralWidget()->setEnabled(false);
            wait.exec();
        }
    } catch (const std::exception& error) {
        // Any standard exception from reading the settings, creating the form or starting the
        // backup is reported here instead of reaching the caller.
        dialogs_.ShowError(&main_window_,
                           "Error running backup:\n\n" + QString::fromUtf8(error.what()));
    }
}

}  // namespace quorvane::admin
