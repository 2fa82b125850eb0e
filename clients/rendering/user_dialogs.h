#pragma once
// Every message box and file dialog of the client programs goes through this interface, so that
// their windows can be driven by tests that answer in place of the user.

#include <QString>
#include <functional>

class QWidget;

namespace quorvane::rendering {

class TUserDialogs {
  public:
    enum class Icon { kInformation, kWarning, kError };

    virtual ~TUserDialogs() = default;

    virtual void ShowMessage(QWidget* parent, const QString& title, const QString& text,
                             Icon icon) = 0;
    // True for Yes; No is the default button.
    virtual bool AskYesNo(QWidget* parent, const QString& title, const QString& text,
                          Icon icon) = 0;
    // The chosen existing file; empty when the user cancelled. Filters as QFileDialog takes
    // them ("Molfiles (*.mol);;All files (*)").
    virtual QString ChooseFileToOpen(QWidget* parent, const QString& title, const QString& filter,
                                     const QString& start) = 0;
    // The chosen file name; the dialog asks before an existing file is overwritten.
    virtual QString ChooseFileToSave(QWidget* parent, const QString& title, const QString& filter,
                                     const QString& start) = 0;
    // The chosen existing folder; empty when the user cancelled.
    virtual QString ChooseFolder(QWidget* parent, const QString& title, const QString& start) = 0;

    // A failed action: its text under the program's name (the application's name), with the
    // error icon. An error class that leads the text or one of its lines is left out
    // (client::WithoutErrorClass).
    void ShowError(QWidget* parent, const QString& text);
    // Runs the action; an error it throws is shown as a failed action (ShowError), or with the
    // error icon under `title` where one is given, rather than leaving the event handler. True
    // when the action ran through.
    bool ShowErrorsOf(QWidget* parent, const std::function<void()>& action);
    bool ShowErrorsOf(QWidget* parent, const QString& title, const std::function<void()>& action);
};

// The file to save to, the extension (".mol") added to a name that has none. The file dialog
// asked about the name as typed, so an existing file of the completed name is replaced only
// after the user agreed. Empty when the user cancelled or declined.
QString ChooseFileToSaveWithExtension(TUserDialogs& dialogs, QWidget* parent, const QString& title,
                                      const QString& filter, const QString& start,
                                      const QString& extension);

// The real dialogs: QMessageBox and QFileDialog.
class TQtUserDialogs : public TUserDialogs {
  public:
    void ShowMessage(QWidget* parent, const QString& title, const QString& text,
                     Icon icon) override;
    bool AskYesNo(QWidget* parent, const QString& title, const QString& text, Icon icon) override;
    QString ChooseFileToOpen(QWidget* parent, const QString& title, const QString& filter,
                             const QString& start) override;
    QString ChooseFileToSave(QWidget* parent, const QString& title, const QString& filter,
                             const QString& start) override;
    QString ChooseFolder(QWidget* parent, const QString& title, const QString& start) override;
};

}  // namespace quorvane::rendering
