#pragma once
// The editor's About box: its name, version and date, and the version text of the core
// library it uses.

#include <QDialog>

class QLabel;
class QPlainTextEdit;

namespace quorvane::client {
class CoreLibrary;
}  // namespace quorvane::client

namespace quorvane::editor {

class TAboutBox : public QDialog {
  public:
    TAboutBox(client::CoreLibrary& library, QWidget* parent);
};

}  // namespace quorvane::editor
