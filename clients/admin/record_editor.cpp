#include "clients/admin/record_editor.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <cmath>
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

namespace {

// The width that a label's text takes as the label draws it on its screen: the last column its
// glyphs ink, drawn unclipped at the screen's pixel ratio, in the label's own units. The
// underline of a shortcut letter parts the text where the font would kern it ("&Terminal" is
// drawn 2 pixels wider than it measures), and hinting, smoothing or a scaled screen can ink
// beyond the width that the font's metrics give too.
int DrawnTextWidth(const QLabel& label) {
    const QFontMetrics metrics(label.font());
    const QSize measured = metrics.size(Qt::TextShowMnemonic, label.text());
    // Room for what reaches past the measure.
    const QRect area(0, 0, measured.width() + 2 * metrics.height(), 2 * metrics.height());
    const qreal ratio = label.devicePixelRatioF();
    QImage drawn((QSizeF(area.size()) * ratio).toSize(), QImage::Format_Grayscale8);
    drawn.setDevicePixelRatio(ratio);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    painter.setFont(label.font());
    painter.setPen(Qt::black);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, label.text());
    painter.end();
    for (int x = drawn.width() - 1; x >= 0; --x) {
        for (int y = 0; y < drawn.height(); ++y) {
            if (qGray(drawn.pixel(x, y)) < 255) {
                return std::max(measured.width(), static_cast<int>(std::ceil((x + 1) / ratio)));
            }
        }
    }
    return measured.width();
}

// Keeps a form label as wide as its text is drawn, plus half a blank of room, whenever it is
// shown (then on the screen it is drawn on) or its font changes.
class DrawnWidthKeeper : public QObject {
  public:
    explicit DrawnWidthKeeper(QLabel& label) : QObject(&label), label_(label) {
        label.installEventFilter(this);
        Fit();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::FontChange:
            case QEvent::StyleChange:
            case QEvent::ScreenChangeInternal:
                if (watched == &label_) {
                    Fit();
                }
                break;
            default:
                break;
        }
        return false;
    }

  private:
    void Fit() {
        const QMargins margins = label_.contentsMargins();
        // Half a blank: the text does not touch the field that follows.
        const int room = std::max(2, label_.fontMetrics().horizontalAdvance(QLatin1Char(' ')) / 2);
        label_.setMinimumWidth(margins.left() + DrawnTextWidth(label_) + room + margins.right());
    }

    QLabel& label_;
};

}  // namespace

void GiveFormLabelsRoom(QFormLayout& form) {
    for (int row = 0; row < form.rowCount(); ++row) {
        const QLayoutItem* item = form.itemAt(row, QFormLayout::LabelRole);
        auto* label = item != nullptr ? qobject_cast<QLabel*>(item->widget()) : nullptr;
        if (label != nullptr && !label->text().isEmpty()) {
            new DrawnWidthKeeper(*label);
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
