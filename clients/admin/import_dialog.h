#pragma once
// What the two import windows share: the import, cancel, accept, discard and close buttons,
// the log, the import driver behind them and the accepted flag; a window that waits for the
// user's decision on an import does not close.

#include <QDialog>

#include "clients/admin/import_driver.h"

class QPushButton;
class QPlainTextEdit;

namespace quorvane::admin {

class TImportDialog : public QDialog {
    Q_OBJECT

  public:
    // True once the user accepted an import.
    bool Accepted() const { return accepted_; }

    QPushButton* ImportButton() const { return import_button_; }
    QPushButton* CancelButton() const { return cancel_button_; }
    QPushButton* AcceptButton() const { return accept_button_; }
    QPushButton* DiscardButton() const { return discard_button_; }
    QPushButton* CloseButton() const { return close_button_; }
    QPlainTextEdit* Log() const { return log_; }
    TImportDriver& Driver() { return *driver_; }

  public slots:
    void reject() override;

  protected:
    // The buttons and the log are made here; the window lays them out.
    TImportDialog(client::CoreLibrary& core, rendering::TUserDialogs& dialogs,
                  const QString& import_caption, QWidget* parent);

    rendering::TUserDialogs& dialogs_;
    QPushButton* import_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    QPushButton* accept_button_ = nullptr;
    QPushButton* discard_button_ = nullptr;
    QPushButton* close_button_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    TImportDriver* driver_ = nullptr;
    bool accepted_ = false;
};

}  // namespace quorvane::admin
