#pragma once
// The about box: the core library versions this program was made for, the version of the core
// library it is connected to, and the credit for the toolkit of the substructure plug-in.
// A new box is made for each showing.

#include <QDialog>

#include "clients/admin/abstract_data_module.h"

class QPlainTextEdit;

namespace quorvane::admin {

class TAboutBox : public QDialog {
    Q_OBJECT

  public:
    explicit TAboutBox(TAbstractDataModule& data, QWidget* parent = nullptr);

    QPlainTextEdit* ValidVersionsMemo() const { return valid_versions_memo_; }
    QPlainTextEdit* ServerVersionMemo() const { return server_version_memo_; }

  private:
    QPlainTextEdit* valid_versions_memo_;
    QPlainTextEdit* server_version_memo_;
};

}  // namespace quorvane::admin
