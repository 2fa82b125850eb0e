/*
 * Builds the start-up dialog that asks for the modification database file: a name field with a
 * browse button that fills it through the shared dialogs, and OK and Cancel buttons. OK runs the
 * overriding accept, which keeps the dialog open with an error until the field names an existing
 * file; the caller then reads FileName.
 */
#include "clients/admin/logon_form.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvane::admin {

TMyLogonForm::TMyLogonForm(rendering::TUserDialogs& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    setWindowTitle("Vantrel admin startup");
    auto* group = new QGroupBox("Modification database file");
    auto* text = new QLabel(
        "Please locate a modification database file. This is a SQLite3 datafile that will have a "
        "\".database\" extension.");
    text->setWordWrap(true);
    file_name_edit_ = new QLineEdit;
    file_name_edit_->setObjectName("ModDbFileNameEdit");
    file_name_edit_->setMinimumWidth(360);
    auto* browse = new QPushButton("...");
    browse->setObjectName("BrowseButton");
    connect(browse, &QPushButton::clicked, this, &TMyLogonForm::Browse);
    auto* row = new QHBoxLayout;
    row->addWidget(file_name_edit_);
    row->addWidget(browse);
    auto* group_layout = new QVBoxLayout(group);
    group_layout->addWidget(text);
    group_layout->addLayout(row);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Routed to the override below, so OK never closes the dialog before the name is checked.
    connect(buttons, &QDialogButtonBox::accepted, this, &TMyLogonForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TMyLogonForm::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Locate database file"));
    layout->addWidget(group);
    layout->addWidget(buttons);
}

QString TMyLogonForm::FileName() const {
    return file_name_edit_->text();
}

void TMyLogonForm::Browse() {
    const QString chosen = dialogs_.ChooseFileToOpen(
        this, "Open modification database", "Modification databases (*.database);;All files (*)",
        file_name_edit_->text());
    // An empty result means the chooser was cancelled, and the name already typed stays.
    if (!chosen.isEmpty()) {
        file_name_edit_->setText(chosen);
    }
}

void TMyLogonForm::accept() {
    const QString name = FileName();
    if (name.isEmpty()) {
        // Focus goes back to the name field so the user can correct it after the message.
        file_name_edit_->setFocus();
        dialogs_.ShowError(this, "You must select a file or type a file name.");
        return;
    }
    // isFile is also false for a folder, so a folder is refused here.
    if (!QFileInfo(name).isFile()) {
        file_name_edit_->setFocus();
        dialogs_.ShowError(this, "The file " + name + " does not exist.");
        return;
    }
    QDialog::accept();
}

}  // namespace quorvane::admin
