/*
 * Implements the real dialogs and the helpers built on the interface's virtual methods. ShowError
 * and both ShowErrorsOf overloads turn a failure into one error message through ShowMessage, so
 * whichever subclass is in use decides how it appears. ChooseFileToSaveWithExtension completes a
 * typed name and asks through AskYesNo before replacing a file. TQtUserDialogs maps each call onto
 * a modal QMessageBox or a static QFileDialog function, with message_icon translating the
 * interface's icons.
 */
#include "clients/rendering/user_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "clients/shared/client_error.h"

namespace quorvane::rendering {

namespace {

// kError, and any value no case names, leaves the switch and ends as Critical, so every path
// returns an icon.
QMessageBox::Icon message_icon(TUserDialogs::Icon icon) {
    switch (icon) {
        case TUserDialogs::Icon::kInformation:
            return QMessageBox::Information;
        case TUserDialogs::Icon::kWarning:
            return QMessageBox::Warning;
        case TUserDialogs::Icon::kError:
            break;
    }
    return QMessageBox::Critical;
}

}  // namespace

void TUserDialogs::ShowError(QWidget* parent, const QString& text) {
    // The text passes through std::string and back, which Qt converts as UTF-8 both ways, so
    // non-ASCII characters survive the removal of the error class.
    ShowMessage(parent, QCoreApplication::applicationName(),
                QString::fromStdString(client::WithoutErrorClass(text.toStdString())),
                Icon::kError);
}

bool TUserDialogs::ShowErrorsOf(QWidget* parent, const std::function<void()>& action) {
    return ShowErrorsOf(parent, QCoreApplication::applicationName(), action);
}

bool TUserDialogs::ShowErrorsOf(QWidget* parent, const QString& title,
                                const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const std::exception& error) {
        ShowMessage(parent, title, QString::fromStdString(client::WithoutErrorClass(error.what())),
                    Icon::kError);
        return false;
    }
}

QString ChooseFileToSaveWithExtension(TUserDialogs& dialogs, QWidget* parent, const QString& title,
                                      const QString& filter, const QString& start,
                                      const QString& extension) {
    QString path = dialogs.ChooseFileToSave(parent, title, filter, start);
    // An empty path is a cancel and is returned as it is. A name with any suffix is kept as typed:
    // with ".mol", "a.txt" stays "a.txt", while "notes" becomes "notes.mol".
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty()) {
        return path;
    }
    path += extension;
    // The save dialog's own overwrite question covered only the typed name, so the completed name
    // is checked here. Declining returns empty, the same as a cancel.
    if (QFileInfo::exists(path) &&
        !dialogs.AskYesNo(parent, title, QString("\"%1\" already exists. Replace it?").arg(path),
                          TUserDialogs::Icon::kWarning)) {
        return {};
    }
    return path;
}

void TQtUserDialogs::ShowMessage(QWidget* parent, const QString& title, const QString& text,
                                 Icon icon) {
    QMessageBox box(message_icon(icon), title, text, QMessageBox::Ok, parent);
    box.exec();
}

bool TQtUserDialogs::AskYesNo(QWidget* parent, const QString& title, const QString& text,
                              Icon icon) {
    // exec blocks until the user answers. Any result other than Yes, including closing the box,
    // counts as No.
    QMessageBox box(message_icon(icon), title, text, QMessageBox::Yes | QMessageBox::No, parent);
    // Enter never confirms what the user did not choose.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString TQtUserDialogs::ChooseFileToOpen(QWidget* parent, const QString& title,
                                         const QString& filter, const QString& start) {
    return QFileDialog::getOpenFileName(parent, title, start, filter);
}

QString TQtUserDialogs::ChooseFileToSave(QWidget* parent, const QString& title,
                                         const QString& filter, const QString& start) {
    return QFileDialog::getSaveFileName(parent, title, start, filter);
}

QString TQtUserDialogs::ChooseFolder(QWidget* parent, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, title, start);
}

}  // namespace quorvane::rendering
