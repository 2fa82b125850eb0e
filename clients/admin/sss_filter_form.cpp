/*
 * Builds the query dialog: a structure editor frame takes the space above a row holding a bold
 * searching label, hidden at first, and then OK and Cancel. SetQuery and GetQuery pass the molfile
 * straight to and from the frame. OK shows the label and accepts. showEvent hides the label again,
 * so a dialog shown once more does not still display it from the last search.
 */
#include "clients/admin/sss_filter_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "clients/admin/structure_frame.h"

namespace quorvane::admin {

TEditSssFilterForm::TEditSssFilterForm(rendering::TUserDialogs& dialogs, TOptionsForm& options,
                                       TAbstractDataModule& data, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("Edit substructure query");
    setObjectName("EditSssFilterForm");
    resize(424, 311);

    // Parented to the dialog, which deletes it; stretch 1 below gives it all the extra height.
    frame_ = new TStructureEditorFrame(dialogs, options, data, {}, this);
    frame_->SetItemName("SSS query");

    searching_label_ = new QLabel("Searching... please wait...");
    searching_label_->setObjectName("SearchingLabel");
    QFont bold = searching_label_->font();
    bold.setBold(true);
    searching_label_->setFont(bold);
    searching_label_->hide();
    auto* ok = new QPushButton("&OK");
    ok->setObjectName("OkButton");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("CancelButton");
    connect(ok, &QPushButton::clicked, this, &TEditSssFilterForm::accept_query);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(searching_label_);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame_, 1);
    layout->addLayout(buttons);
}

void TEditSssFilterForm::SetQuery(const std::string& molfile) {
    frame_->SetMolfile(molfile);
}

const std::string& TEditSssFilterForm::GetQuery() const {
    return frame_->Molfile();
}

void TEditSssFilterForm::showEvent(QShowEvent* event) {
    searching_label_->hide();
    QDialog::showEvent(event);
}

void TEditSssFilterForm::accept_query() {
    // The search runs while the grid filters, after the dialog has closed.
    searching_label_->show();
    // repaint draws the label at once, before accept returns and the search begins.
    repaint();
    accept();
}

}  // namespace quorvane::admin
