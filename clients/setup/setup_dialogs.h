#pragma once
// The setup program's windows besides its main window, and the questions it asks: the licence
// agreement, the completed window, the database permissions window, the warnings window and
// the window shown while LibreOffice runs. The main window asks everything through
// SetupDialogs, so that tests can answer for the user; QtSetupDialogs shows the real windows.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>

#include "clients/setup/install_utils.h"
#include "clients/setup/uninstall.h"

class QCheckBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace quorvane::setup {

enum class Answer { yes, no, cancel };

// The completed window's four choices: introduction, cell pictures demo, user's guide,
// release notes.
struct CompletedChoices {
    std::array<bool, 4> enabled{true, true, true, true};
    std::array<bool, 4> checked{true, true, true, true};
};

class SetupDialogs {
  public:
    virtual ~SetupDialogs() = default;
    virtual Answer Ask(QWidget* owner, const QString& caption, const QString& text,
                       bool with_cancel, bool default_no) = 0;
    virtual void Inform(QWidget* owner, const QString& caption, const QString& text) = 0;
    // An information box with OK (true) and Cancel.
    virtual bool Confirm(QWidget* owner, const QString& caption, const QString& text) = 0;
    virtual void ShowError(QWidget* owner, const QString& text) = 0;
    virtual bool AgreeToLicence(QWidget* owner, const QString& licence) = 0;
    virtual CompletedChoices ShowCompleted(QWidget* owner, const CompletedChoices& choices) = 0;
    virtual void ShowDatabasePermissions(QWidget* owner, const QString& database_folder,
                                         const QString& example_folder) = 0;
    virtual void ShowWarnings(QWidget* owner, const QStringList& warnings) = 0;
    // removing: asked by the uninstall, whose abort button says so.
    virtual RunningChoice SpreadsheetRunning(QWidget* owner, const QString& message,
                                             bool removing) = 0;
    virtual CopyFailureChoice CopyFailed(QWidget* owner, const QString& message) = 0;
};

class QtSetupDialogs : public SetupDialogs {
  public:
    Answer Ask(QWidget* owner, const QString& caption, const QString& text, bool with_cancel,
               bool default_no) override;
    void Inform(QWidget* owner, const QString& caption, const QString& text) override;
    bool Confirm(QWidget* owner, const QString& caption, const QString& text) override;
    void ShowError(QWidget* owner, const QString& text) override;
    bool AgreeToLicence(QWidget* owner, const QString& licence) override;
    CompletedChoices ShowCompleted(QWidget* owner, const CompletedChoices& choices) override;
    void ShowDatabasePermissions(QWidget* owner, const QString& database_folder,
                                 const QString& example_folder) override;
    void ShowWarnings(QWidget* owner, const QStringList& warnings) override;
    RunningChoice SpreadsheetRunning(QWidget* owner, const QString& message,
                                     bool removing) override;
    CopyFailureChoice CopyFailed(QWidget* owner, const QString& message) override;
};

// "Vantrel End User License Agreement (EULA)": accepted by "I &Agree". The licence file's
// paragraphs are reflowed to the box's width.
class EulaDialog : public QDialog {
  public:
    EulaDialog(QWidget* owner, const QString& licence);
    QPlainTextEdit* text;
    QPushButton* agree_button;
    QPushButton* decline_button;
};

// "Setup completed successfully".
class CompletedDialog : public QDialog {
  public:
    CompletedDialog(QWidget* owner, const CompletedChoices& choices);
    CompletedChoices choices() const;
    std::array<QCheckBox*, 4> boxes{};
};

// "Database permissions": who may change the shared database, and the two folder buttons.
class DatabasePermissionsDialog : public QDialog {
  public:
    DatabasePermissionsDialog(QWidget* owner, const QString& database_folder,
                              const QString& example_folder);
    QPushButton* database_button;
    QPushButton* example_button;
};

// "Warnings": what the uninstall could not remove.
class WarningsDialog : public QDialog {
  public:
    WarningsDialog(QWidget* owner, const QStringList& warnings);
    QListWidget* items;
    QPushButton* copy_button;
};

// "LibreOffice is running": "&Retry", "&Abort install" (or "&Abort uninstall"), "&Ignore".
class SpreadsheetRunningDialog : public QDialog {
  public:
    SpreadsheetRunningDialog(QWidget* owner, const QString& message, bool removing);
    RunningChoice choice = RunningChoice::retry;
};

// Text written with the two characters backslash and n as line markers: real line breaks
// removed, each marker made a line break.
QString ExpandMemoLineBreaks(QString text);

// A plain text file's paragraphs for a box that wraps its lines: the lines of a paragraph
// joined by blanks, so that the file's own line breaks do not break a sentence a second time.
// Empty lines stay, and so does the line break before a list item ("- ", "* ", "1. ", "1) ").
QString ReflowParagraphs(const QString& text);

}  // namespace quorvane::setup
