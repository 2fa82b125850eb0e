#pragma once
// Shown when the core library reports a version the program was not made for: the expected and
// the reported version, and a check box with which the user allows the reported version from
// then on.

#include <QDialog>
#include <string>

#include "clients/rendering/user_dialogs.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;

namespace quorvane::admin {

class TVersionCheckForm : public QDialog {
    Q_OBJECT

  public:
    // allowed_versions_path: the file of the versions the user allowed.
    TVersionCheckForm(rendering::TUserDialogs& dialogs, std::string allowed_versions_path,
                      QWidget* parent = nullptr);

    void ShowVersions(const std::string& expected, const std::string& reported);
    QCheckBox* AllowCheckBox() const { return allow_; }
    QLabel* MessageLabel() const { return message_; }

  public slots:
    // "&Close": adds the reported version to the allowed ones when the box is ticked.
    void accept() override;

  private:
    rendering::TUserDialogs& dialogs_;
    std::string allowed_versions_path_;
    QLabel* message_ = nullptr;
    QPlainTextEdit* reported_ = nullptr;
    QCheckBox* allow_ = nullptr;
};

}  // namespace quorvane::admin
