/*
 * Builds two dialogs on TRecordEditor, one for an alternative name of a modification and one for a
 * UniProt terminal name. Each constructor creates its fields and hands them to TrackChanges or,
 * through signal connections, to DataChanged, then stacks them above the comments, flags and
 * buttons the base class provides. PrepareNew clears the fields for a new record, and
 * LoadFromDataSet fills them from the table's current row. accept copies the fields into a values
 * struct and gives Save a lambda that inserts when record_id_ is empty and updates otherwise. In
 * the terminal name editor, the residue code chooser and the residue modification edit clear each
 * other.
 */
#include "clients/admin/name_editors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "clients/admin/editor_decisions.h"

namespace quorvane::admin {
namespace {

QLineEdit* new_edit(const char* name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    return edit;
}

// Both editors give their check box the same object name, which the tests' click helper looks up
// with findChild.
QCheckBox* new_dform_box() {
    auto* box = new QCheckBox("D-form");
    box->setObjectName("DFormCheckBox");
    return box;
}

// QSignalBlocker silences every signal of the edit, textChanged included, until it goes out of
// scope at the end of the function, so filling a field from code emits nothing.
void set_text_quietly(QLineEdit* edit, const QString& text) {
    const QSignalBlocker quiet(edit);
    edit->setText(text);
}

// The form's fields above the comments, flags and buttons that every record editor has.
void lay_out(TRecordEditor& editor, QFormLayout* fields, QPlainTextEdit* comments, QWidget* flags,
             QWidget* buttons) {
    GiveFormLabelsRoom(*fields);
    // Passing the editor makes this its top-level layout, and the widgets added below are
    // reparented to the editor.
    auto* layout = new QVBoxLayout(&editor);
    layout->addLayout(fields);
    auto* comments_label = new QLabel("Comments");
    comments_label->setBuddy(comments);
    layout->addWidget(comments_label);
    // Stretch 1 sends the extra height to the comments box when the dialog grows.
    layout->addWidget(comments, 1);
    layout->addWidget(flags);
    layout->addWidget(buttons);
}

}  // namespace

TEditAltNameForm::TEditAltNameForm(TAbstractDataModule& data, rendering::TUserDialogs& dialogs,
                                   QWidget* parent)
    : TRecordEditor(data, dialogs, parent) {
    setObjectName("EditAltNameForm");
    name_edit_ = new_edit("NameEdit");
    dform_check_box_ = new_dform_box();
    TrackChanges(name_edit_);
    TrackChanges(dform_check_box_);
    auto* fields = new QFormLayout;
    fields->addRow("&Name", name_edit_);
    // An empty label puts the check box in the field column, under the name edit.
    fields->addRow("", dform_check_box_);
    lay_out(*this, fields, CommentsMemo(), FlagGroup(), Buttons());
    resize(426, 202);
}

void TEditAltNameForm::PrepareNew(const std::string& modification_id,
                                  const QString& modification_name) {
    PrepareCommonValues();
    // Read only by accept, which inserts under this modification when the record is new.
    modification_id_ = modification_id;
    setWindowTitle("New alternative name for \"" + modification_name + "\".");
    set_text_quietly(name_edit_, "");
    dform_check_box_->setChecked(false);
}

void TEditAltNameForm::LoadFromDataSet(const TRecordTable& table,
                                       const QString& modification_name) {
    // The modification id matters only for a new record, so it is cleared when a stored one is
    // loaded.
    modification_id_.clear();
    setWindowTitle("Edit alternative name for \"" + modification_name + "\".");
    set_text_quietly(name_edit_, table.CurrentText("ALTERNATIVE_NAME"));
    // TRANSFORM holds "d" for the D-form; any other value, an empty one included, leaves the box
    // unchecked.
    dform_check_box_->setChecked(table.CurrentText("TRANSFORM") == "d");
    LoadCommonValues(table);
}

void TEditAltNameForm::accept() {
    AltNameValues values;
    values.alternative_name = name_edit_->text().toStdString();
    values.dform = dform_check_box_->isChecked();
    values.comments = CommentsText();
    values.is_local_edit = LocalEdit();
    values.is_enabled = Enabled();
    // The lambda captures values by reference, so Save has to run it before accept returns; it
    // inserts under modification_id_ when record_id_ is empty and updates the loaded record
    // otherwise.
    Save([&] {
        if (record_id_.empty()) {
            data_.InsertAltName(modification_id_, values);
        } else {
            data_.UpdateAltName(record_id_, values);
        }
    });
}

TEditUniTermForm::TEditUniTermForm(TAbstractDataModule& data, rendering::TUserDialogs& dialogs,
                                   QWidget* parent)
    : TRecordEditor(data, dialogs, parent) {
    setObjectName("EditUniTermForm");
    name_edit_ = new_edit("NameEdit");
    terminal_mod_name_edit_ = new_edit("TerminalModNameEdit");
    terminal_end_point_combo_box_ = new QComboBox;
    terminal_end_point_combo_box_->setObjectName("TerminalEndPointComboBox");
    // The item texts are the stored end point values: accept saves currentText, LoadFromDataSet
    // finds the stored text, and PrepareNew selects index 0, "N".
    terminal_end_point_combo_box_->addItems({"N", "C"});
    residue_code_chooser_ = new QComboBox;
    residue_code_chooser_->setObjectName("ResidueCodeChooser");
    // Each item starts with the one-letter residue code, as in "N / Asn", which accept takes as
    // the first character.
    residue_code_chooser_->addItems(ResidueChooserItemList(false));
    residue_mod_name_edit_ = new_edit("ResidueModNameEdit");
    dform_check_box_ = new_dform_box();

    // The end point, residue code and residue modification are not passed to TrackChanges; their
    // connections below call DataChanged with the widget instead.
    TrackChanges(name_edit_);
    TrackChanges(terminal_mod_name_edit_);
    TrackChanges(dform_check_box_);
    // A changed end point names another terminal modification: it must be possible to save.
    connect(terminal_end_point_combo_box_, &QComboBox::activated, this,
            [this] { DataChanged(terminal_end_point_combo_box_); });
    // activated fires only when the user picks an item, not on setCurrentIndex, so PrepareNew and
    // LoadFromDataSet select items without clearing the residue modification.
    connect(residue_code_chooser_, &QComboBox::activated, this, [this] { ResidueCodeChosen(); });
    // textEdited likewise fires only for typing, not for setText.
    connect(residue_mod_name_edit_, &QLineEdit::textEdited, this,
            [this] { ResidueModNameEdited(); });

    auto* fields = new QFormLayout;
    fields->addRow("&Name", name_edit_);
    fields->addRow("&Terminal modification name", terminal_mod_name_edit_);
    fields->addRow("Terminal end point", terminal_end_point_combo_box_);
    fields->addRow("Residue code", residue_code_chooser_);
    fields->addRow("Residue modification", residue_mod_name_edit_);
    fields->addRow("", dform_check_box_);
    lay_out(*this, fields, CommentsMemo(), FlagGroup(), Buttons());
    resize(426, 314);
}

// Keeps a residue code and a residue modification from both being set: picking a code empties the
// modification name, so accept stores the code alone.
void TEditUniTermForm::ResidueCodeChosen() {
    set_text_quietly(residue_mod_name_edit_, "");
    DataChanged(residue_code_chooser_);
}

// The reverse case: typing a modification name deselects the code, and accept then stores an empty
// code. The blocker keeps the deselection from emitting the chooser's own signals, and its scope
// ends before DataChanged runs.
void TEditUniTermForm::ResidueModNameEdited() {
    {
        const QSignalBlocker quiet(residue_code_chooser_);
        residue_code_chooser_->setCurrentIndex(-1);
    }
    DataChanged(residue_mod_name_edit_);
}

void TEditUniTermForm::PrepareNew() {
    PrepareCommonValues();
    setWindowTitle("New Uniprot terminal name");
    set_text_quietly(name_edit_, "");
    set_text_quietly(terminal_mod_name_edit_, "");
    // Index 0 is "N"; the index -1 below leaves no residue code selected.
    terminal_end_point_combo_box_->setCurrentIndex(0);
    residue_code_chooser_->setCurrentIndex(-1);
    set_text_quietly(residue_mod_name_edit_, "");
    dform_check_box_->setChecked(false);
}

void TEditUniTermForm::LoadFromDataSet(const TRecordTable& table) {
    setWindowTitle("Edit Uniprot terminal name");
    set_text_quietly(name_edit_, table.CurrentText("NAME"));
    set_text_quietly(terminal_mod_name_edit_, table.CurrentText("TERMINAL_MOD_NAME"));
    // findText gives -1 for a value that is neither "N" nor "C", leaving no end point selected, so
    // accept would then store an empty text.
    terminal_end_point_combo_box_->setCurrentIndex(
        terminal_end_point_combo_box_->findText(table.CurrentText("TERMINAL_ENDPOINT")));
    // The stored one-letter code is turned into an index into the chooser's items.
    residue_code_chooser_->setCurrentIndex(ChooserItemOfCode(
        ResidueChooserItems(false), table.CurrentText("RESIDUE_CODE").toStdString()));
    set_text_quietly(residue_mod_name_edit_, table.CurrentText("RESIDUE_MOD_NAME"));
    // Here the D-form belongs to the residue and is read from RESIDUE_TRANSFORM, where "d" checks
    // the box.
    dform_check_box_->setChecked(table.CurrentText("RESIDUE_TRANSFORM") == "d");
    LoadCommonValues(table);
}

void TEditUniTermForm::accept() {
    UniTermValues values;
    values.name = name_edit_->text().toStdString();
    values.terminal_mod_name = terminal_mod_name_edit_->text().toStdString();
    values.terminal_endpoint = terminal_end_point_combo_box_->currentText().toStdString();
    // The code is the item's first character, so "N / Asn" gives "N"; with no item selected, as
    // after a modification name is typed, the code is empty.
    values.residue_code = residue_code_chooser_->currentIndex() >= 0
                              ? residue_code_chooser_->currentText().left(1).toStdString()
                              : std::string();
    values.residue_mod_name = residue_mod_name_edit_->text().toStdString();
    values.residue_dform = dform_check_box_->isChecked();
    values.comments = CommentsText();
    values.is_local_edit = LocalEdit();
    values.is_enabled = Enabled();
    // As in the alternative name editor: insert when there is no record_id_, update otherwise.
    Save([&] {
        if (record_id_.empty()) {
            data_.InsertUniTermName(values);
        } else {
            data_.UpdateUniTermName(record_id_, values);
        }
    });
}

}  // namespace quorvane::admin
