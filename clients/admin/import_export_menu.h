#pragma once
// The main window's import, export and backup: the "File" menu entries that open the import
// and export dialogs (each made on first use and kept), the reload after accepted imports, and
// the automatic backup that the closing main window waits for.

#include <QObject>
#include <functional>
#include <vector>

#include "clients/admin/export_form.h"

class QAction;
class QMainWindow;
class QMenu;

namespace quorvane::admin {

class TAbstractDataModule;
class TBackupForm;
class TImportForm;
class TImportFromClipboardForm;

class TImportExportMenu : public QObject {
    Q_OBJECT

  public:
    TImportExportMenu(QMainWindow& main_window, TAbstractDataModule& data,
                      rendering::TUserDialogs& dialogs, client::CoreLibrary& core,
                      std::function<ShownRecords()> shown_records, std::function<void()> refresh);

    // Adds the entries to the menu; returns those that need a version 5 database (export also
    // works with older ones).
    std::vector<QAction*> AddActions(QMenu& file_menu);
    // "Export..."; none for a remote database.
    QAction* ExportAction() const { return export_action_; }

    void ShowImport();
    void ShowImportFromClipboard();
    void ShowExport();
    // When automatic backup is enabled: shows the backup window if a backup is due and waits,
    // in a local event loop, until it has closed; the main window's menus and grids are off
    // meanwhile.
    void BackUpIfDue();

    TImportForm* ImportForm();
    TImportFromClipboardForm* ClipboardForm();
    TExportForm* ExportForm();
    TBackupForm* BackupForm();

  private:
    template <class Form>
    int show_centred(Form& form);

    QMainWindow& main_window_;
    TAbstractDataModule& data_;
    rendering::TUserDialogs& dialogs_;
    client::CoreLibrary& core_;
    std::function<ShownRecords()> shown_records_;
    std::function<void()> refresh_;
    QAction* export_action_ = nullptr;
    TImportForm* import_form_ = nullptr;
    TImportFromClipboardForm* clipboard_form_ = nullptr;
    TExportForm* export_form_ = nullptr;
    TBackupForm* backup_form_ = nullptr;
};

}  // namespace quorvane::admin
