#pragma once
// The editor's About box: its name, version and date, and the version text of the core
// library it uses.

#include <QDialog>

class QLabel;
class QPlainTextEdit;

namespace quorvane::client {

class CoreLibrary;

class TAboutBox : public QDialog {
  public:
    TAboutBox(CoreLibrary& library, QWidget* parent);
};

}  // namespace quorvane::client
