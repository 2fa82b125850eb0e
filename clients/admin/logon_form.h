#pragma once
// The start-up dialog of the administration program: the user names the modification database
// file when the command line did not.

#include <QDialog>

#include "clients/rendering/user_dialogs.h"

class QLineEdit;

namespace quorvane::admin {

class TMyLogonForm : public QDialog {
    Q_OBJECT

  public:
    explicit TMyLogonForm(rendering::TUserDialogs& dialogs, QWidget* parent = nullptr);

    QLineEdit* FileNameEdit() const { return file_name_edit_; }
    QString FileName() const;

  public slots:
    // Closes only on the name of an existing file; otherwise says why and keeps the dialog.
    void accept() override;

  private:
    void Browse();

    rendering::TUserDialogs& dialogs_;
    QLineEdit* file_name_edit_ = nullptr;
};

}  // namespace quorvane::admin
