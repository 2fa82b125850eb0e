/*
 * Builds a dialog that shows the version the admin program expects and the one the core library
 * reports, and offers a check box to allow the reported one. ShowVersions fills the message and
 * the read-only box. When the box is ticked, closing writes the reported version to the
 * allowed-versions file, and any error is shown through the dialogs object.
 */
#include "clients/admin/version_check_form.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "clients/admin/start_up.h"

namespace quorvane::admin {

TVersionCheckForm::TVersionCheckForm(rendering::TUserDialogs& dialogs,
                                     std::string allowed_versions_path, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), allowed_versions_path_(std::move(allowed_versions_path)) {
    setWindowTitle("Version mismatch");
    message_ = new QLabel;
    message_->setWordWrap(true);
    reported_ = new QPlainTextEdit;
    reported_->setReadOnly(true);
    reported_->setMaximumHeight(80);
    allow_ = new QCheckBox("&Allow this version - I have checked that it works.");
    auto* close = new QPushButton("&Close");
    close->setDefault(true);
    // Close is the default button, so Enter also runs accept and the same allow-or-not step.
    connect(close, &QPushButton::clicked, this, &TVersionCheckForm::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message_);
    layout->addWidget(new QLabel("Version reported by Vantrel"));
    layout->addWidget(reported_);
    layout->addWidget(allow_);
    layout->addWidget(close, 0, Qt::AlignRight);
}

void TVersionCheckForm::ShowVersions(const std::string& expected, const std::string& reported) {
    message_->setText("This is the admin tool for \n\n  " + QString::fromStdString(expected) +
                      "\n\nbut Vantrel reports a different version. You should use matching "
                      "versions only - otherwise behavior may be undefined.");
    reported_->setPlainText(QString::fromStdString(reported));
}

void TVersionCheckForm::accept() {
    if (allow_->isChecked()) {
        // Any error thrown while writing is shown under this title and does not leave accept, so
        // the dialog still closes.
        dialogs_.ShowErrorsOf(this, "Error adding version to allowed version list", [&] {
            // Only the first line of the reported text is stored, so a report that runs over
            // several lines still adds one entry.
            const QString first_line = reported_->toPlainText().section('\n', 0, 0);
            AddAllowedVersion(allowed_versions_path_, first_line.toStdString());
        });
    }
    // Runs whether or not the write succeeded.
    QDialog::accept();
}

}  // namespace quorvane::admin
