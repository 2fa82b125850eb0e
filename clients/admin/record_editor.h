#pragma once
// What the record editors of the administration program share: the "Flags" group with "Local
// edit" and "Enabled", the comments memo, OK and Cancel, the change tracking that ticks "Local
// edit" and enables OK, and the reporting of a refused write while the dialog stays open.

#include <QDialog>
#include <QStringList>
#include <functional>
#include <string>

#include "clients/admin/abstract_data_module.h"
#include "clients/rendering/user_dialogs.h"

class QCheckBox;
class QFormLayout;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace quorvane::admin {

// The items of a residue chooser (editor_decisions.h) for a combo box.
QStringList ResidueChooserItemList(bool with_pyl_and_xaa);

// Makes the form's label column as wide as its labels' texts are drawn, with room after them. A
// form makes a label as wide as the font's metrics say its text is, yet a shortcut letter's
// underline, hinting, smoothing or a scaled screen can draw the text wider than it measures, and
// the label's last letter would be cut off with the field starting on it. Each label is measured as
// drawn on its screen, again whenever it is shown or its font changes. Call it once the rows are
// added.
void GiveFormLabelsRoom(QFormLayout& form);

class TRecordEditor : public QDialog {
    Q_OBJECT

  public:
    QPushButton* OkButton() const { return ok_button_; }
    QCheckBox* LocalEditFlag() const { return local_edit_flag_; }
    QCheckBox* EnabledFlag() const { return enabled_flag_; }
    QPlainTextEdit* CommentsMemo() const { return comments_memo_; }

  protected:
    TRecordEditor(TAbstractDataModule& data, rendering::TUserDialogs& dialogs, QWidget* parent);

    // The record was changed through a control: "Local edit" is ticked unless that box itself
    // was the one changed, and OK is enabled.
    void DataChanged(QObject* sender);
    // Calls DataChanged whenever the user changes the control.
    void TrackChanges(QLineEdit* edit);
    void TrackChanges(QCheckBox* box);

    QGroupBox* FlagGroup() const { return flag_group_; }
    QWidget* Buttons() const { return buttons_; }

    // A new record: no id, comments cleared, both flags ticked, OK enabled.
    void PrepareCommonValues();
    // A stored record: its id, comments and flags; OK disabled until something changes.
    void LoadCommonValues(const TRecordTable& table);

    // The comments to store: the loaded ones byte for byte while the memo shows them unchanged.
    std::string CommentsText() const;
    bool LocalEdit() const;
    bool Enabled() const;

    // Runs the write with the busy cursor and closes with OK; a refusal is shown as an error
    // and the dialog keeps its values.
    void Save(const std::function<void()>& write);

    // The box that takes the focus, caret behind its text, when the dialog shows.
    virtual QLineEdit* FirstBox() const = 0;
    void showEvent(QShowEvent* event) override;

    TAbstractDataModule& data_;
    rendering::TUserDialogs& dialogs_;
    std::string record_id_;

  private:
    // The comments of the loaded record as stored; empty for a new one.
    std::string stored_comments_;
    QGroupBox* flag_group_;
    QCheckBox* local_edit_flag_;
    QCheckBox* enabled_flag_;
    QPlainTextEdit* comments_memo_;
    QWidget* buttons_;
    QPushButton* ok_button_;
};

}  // namespace quorvane::admin
