#include "clients/admin/record_editor.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "clients/admin/editor_decisions.h"
#include "clients/shared/cursor_guard.h"

namespace quorvane::admin {

QStringList ResidueChooserItemList(bool with_pyl_and_xaa) {
    QStringList items;
    for (const std::string& item : ResidueChooserItems(with_pyl_and_xaa)) {
        items << QString::fromStdString(item);
    }
    return items;
}

void GiveFormLabelsRoom(QFormLayout& form) {
    for (int row = 0; row < form.rowCount(); ++row) {
        const QLayoutItem* item = form.itemAt(row, QFormLayout::LabelRole);
        auto* label = item != nullptr ? qobject_cast<QLabel*>(item->widget()) : nullptr;
        if (label != nullptr) {
            // Half a blank: more than a glyph ever overhangs its measure.
            const int room =
                std::max(2, label->fontMetrics().horizontalAdvance(QLatin1Char(' ')) / 2);
            label->setContentsMargins(0, 0, room, 0);
        }
    }
}

TRecordEditor::TRecordEditor(TAbstractDataModule& data, rendering::TUserDialogs& dialogs,
                             QWidget* parent)
    : QDialog(parent), data_(data), dialogs_(dialogs) {
    flag_group_ = new QGroupBox("Flags");
    flag_group_->setObjectName("FlagGroupBox");
    local_edit_flag_ = new QCheckBox("Local edit");
    local_edit_flag_->setObjectName("LocalEditFlag");
    enabled_flag_ = new QCheckBox("Enabled");
    enabled_flag_->setObjectName("EnabledFlag");
    auto* flags = new QHBoxLayout(flag_group_);
    flags->addWidget(local_edit_flag_);
    flags->addWidget(enabled_flag_);
    flags->addStretch();
    TrackChanges(local_edit_flag_);
    TrackChanges(enabled_flag_);

    comments_memo_ = new QPlainTextEdit;
    comments_memo_->setObjectName("CommentsMemo");
    comments_memo_->setTabChangesFocus(true);
    connect(comments_memo_, &QPlainTextEdit::textChanged, this,
            [this] { DataChanged(comments_memo_); });

    auto* buttons = new QDialogButtonBox;
    ok_button_ = buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
    ok_button_->setObjectName("OkButton");
    ok_button_->setDefault(true);
    QPushButton* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancel->setObjectName("CancelButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    buttons_ = buttons;
}

void TRecordEditor::DataChanged(QObject* sender) {
    if (sender != local_edit_flag_) {
        local_edit_flag_->setChecked(true);
    }
    ok_button_->setEnabled(true);
}

void TRecordEditor::TrackChanges(QLineEdit* edit) {
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { DataChanged(edit); });
}

void TRecordEditor::TrackChanges(QCheckBox* box) {
    connect(box, &QCheckBox::clicked, this, [this, box] { DataChanged(box); });
}

void TRecordEditor::PrepareCommonValues() {
    record_id_.clear();
    stored_comments_.clear();
    {
        const QSignalBlocker quiet(comments_memo_);
        comments_memo_->clear();
    }
    local_edit_flag_->setChecked(true);
    enabled_flag_->setChecked(true);
    ok_button_->setEnabled(true);
}

void TRecordEditor::LoadCommonValues(const TRecordTable& table) {
    record_id_ = table.CurrentText("ID").toStdString();
    stored_comments_ = table.CurrentText("COMMENTS").toStdString();
    {
        const QSignalBlocker quiet(comments_memo_);
        comments_memo_->setPlainText(QString::fromStdString(ShownComments(stored_comments_)));
    }
    enabled_flag_->setChecked(table.CurrentText("IS_ENABLED") == "Y");
    local_edit_flag_->setChecked(table.CurrentText("IS_LOCAL_EDIT") == "Y");
    ok_button_->setEnabled(false);
}

std::string TRecordEditor::CommentsText() const {
    return StoredComments(stored_comments_, comments_memo_->toPlainText().toStdString());
}

bool TRecordEditor::LocalEdit() const {
    return local_edit_flag_->isChecked();
}

bool TRecordEditor::Enabled() const {
    return enabled_flag_->isChecked();
}

void TRecordEditor::Save(const std::function<void()>& write) {
    try {
        const auto busy = client::NewCursorGuard();
        write();
    } catch (const std::exception& error) {
        dialogs_.ShowError(this, QString::fromUtf8(error.what()));
        return;
    }
    QDialog::accept();
}

void TRecordEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    QLineEdit* box = FirstBox();
    box->setFocus();
    box->setCursorPosition(box->text().size());
    // Showing a dialog may hand the focus on as a tab would, selecting the whole text; the
    // caret stays behind the text all the same.
    QTimer::singleShot(0, box, [box] {
        box->deselect();
        box->setCursorPosition(box->text().size());
    });
}

}  // namespace quorvane::admin
