#include "clients/admin/import_dialog.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextOption>

namespace quorvane::admin {
namespace {

// Enter in the window's edit boxes must not start or decide an import.
QPushButton* button(const QString& caption) {
    auto* made = new QPushButton(caption);
    made->setAutoDefault(false);
    return made;
}

}  // namespace

TImportDialog::TImportDialog(client::CoreLibrary& core, rendering::TUserDialogs& dialogs,
                             const QString& import_caption, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    import_button_ = button(import_caption);
    cancel_button_ = button("&Cancel import");
    accept_button_ = button("&Accept import");
    discard_button_ = button("&Discard import");
    close_button_ = button("Cl&ose");

    log_ = new QPlainTextEdit;
    log_->setObjectName("RichEditLog");
    log_->setReadOnly(true);
    // Nothing in it is undone: no memory for that with every line of a long import.
    log_->setUndoRedoEnabled(false);
    // Long lines (a long name, a long message of the core library) wrap inside the log.
    log_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    log_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    driver_ = new TImportDriver(
        core, dialogs, {this, log_, cancel_button_, accept_button_, discard_button_}, this);
    connect(driver_, &TImportDriver::ChangesAccepted, this, [this] { accepted_ = true; });
    connect(close_button_, &QPushButton::clicked, this, &TImportDialog::close);
}

void TImportDialog::reject() {
    if (!driver_->RefuseClose()) {
        QDialog::reject();
    }
}

}  // namespace quorvane::admin
