/*
 * Dialog that creates or edits one modification record: a name, a kind (residue with a residue
 * code, N-terminal or C-terminal), a structure held in a structure editor frame, alternative
 * names, comments and flags. PrepareNew or LoadFromDataSet fills the widgets with their signals
 * muted. After that, clicks on the kind buttons and the chooser run through ResidueClicked,
 * ChooserChanged and TerminalClicked, which may put a default structure in the frame until the
 * user gives one. The flags structure_is_chosen_ and structure_supplied_ decide whether a default
 * may replace the structure and whether accept reorients it before checking for duplicates and
 * saving. An optional plugin values window follows the dialog and is refreshed shortly after each
 * structure change.
 */
#include "clients/admin/modification_editor.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "clients/admin/editor_decisions.h"
#include "clients/admin/plugin_values_form.h"
#include "clients/admin/start_up.h"
#include "clients/admin/structure_frame.h"
#include "clients/rendering/paint_panel.h"
#include "clients/shared/cursor_guard.h"

namespace quorvane::admin {

// Default structure that TerminalClicked puts in the frame when the N-terminal kind is picked and
// no structure has been chosen yet.
const char kNTerminalTemplate[] =
    "\r\n  -ISIS-  02020910282D\r\n\r\n"
    "  2  1  0  0  0  0  0  0  0  0999 V2000\r\n"
    "    0.4292   -2.4042    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0\r\n"
    "    1.2542   -2.4042    0.0000 R#  0  0  0  0  0  0  0  0  0  0  0  0\r\n"
    "  1  2  1  0  0  0  0\r\n"
    "M  RGP  1   2   1\r\n"
    "M  END\r\n";
// Default structure for the C-terminal kind, used the same way as the N-terminal one.
const char kCTerminalTemplate[] =
    "\r\n  -ISIS-  02020910282D\r\n\r\n"
    "  2  1  0  0  0  0  0  0  0  0999 V2000\r\n"
    "    0.9000   -3.8417    0.0000 R#  0  0  0  0  0  0  0  0  0  0  0  0\r\n"
    "    1.7250   -3.8417    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\r\n"
    "  1  2  1  0  0  0  0\r\n"
    "M  RGP  1   1   1\r\n"
    "M  END\r\n";

namespace {

// Blocking the edit's signals means textChanged is not emitted, so handlers tied to it, such as
// the name edit's link to the structure frame, do not run for text set by code.
void set_text_quietly(QLineEdit* edit, const QString& text) {
    const QSignalBlocker quiet(edit);
    edit->setText(text);
}

}  // namespace

TEditModForm::TEditModForm(TAbstractDataModule& data, rendering::TUserDialogs& dialogs,
                           TOptionsForm& options, QWidget* parent)
    : TRecordEditor(data, dialogs, parent) {
    setObjectName("EditModForm");
    setWindowTitle("New modification");
    name_edit_ = new QLineEdit;
    name_edit_->setObjectName("NameEdit");
    // This textChanged connection keeps the structure frame's item name in step with what the user
    // types. Text set through SetNameQuietly skips it, which is why that method updates the frame
    // itself.
    TrackChanges(name_edit_);
    connect(name_edit_, &QLineEdit::textChanged, this,
            [this](const QString& name) { structure_frame_->SetItemName(name); });
    auto* name_label = new QLabel("Name");
    name_label->setBuddy(name_edit_);

    // The fields scroll on a screen too low for them all; OK and Cancel stay in view.
    auto* fields = new QWidget;
    auto* layout = new QVBoxLayout(fields);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(name_label);
    layout->addWidget(name_edit_);
    layout->addWidget(MakeTypeGroup());
    layout->addWidget(MakeStructureFrame(options), 1);
    layout->addWidget(MakeNamesPanel());
    auto* comments_label = new QLabel("Comments");
    comments_label->setBuddy(CommentsMemo());
    layout->addWidget(comments_label);
    CommentsMemo()->setFixedHeight(54);
    layout->addWidget(CommentsMemo());
    layout->addWidget(FlagGroup());
    auto* scrolled = new QScrollArea;
    scrolled->setObjectName("FieldsScrollArea");
    scrolled->setFrameShape(QFrame::NoFrame);
    scrolled->setWidgetResizable(true);
    scrolled->setWidget(fields);
    // As wide as the fields with the scroll bar beside them: they scroll only up and down.
    scrolled->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The width reserves room for a vertical scroll bar plus a small margin. For example, fields
    // 400 wide with a 16-pixel scroll bar give a minimum of 420.
    scrolled->setMinimumWidth(fields->minimumSizeHint().width() +
                              style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
    auto* dialog_layout = new QVBoxLayout(this);
    dialog_layout->addWidget(scrolled, 1);
    dialog_layout->addWidget(Buttons());
    // Every field shown where the screen has room; the screen fitting makes it smaller.
    const QMargins margins = dialog_layout->contentsMargins();
    // Height that shows every field without scrolling. For example, fields 600 high, buttons 30,
    // spacing 6 and margins 9 and 9 give 654, which beats the 557 floor.
    const int whole = fields->sizeHint().height() + Buttons()->sizeHint().height() +
                      dialog_layout->spacing() + margins.top() + margins.bottom();
    resize(std::max(445, scrolled->minimumWidth() + margins.left() + margins.right()),
           std::max(557, whole));

    // A 20 ms single-shot timer that restarts on each structure change, so a burst of edits
    // refreshes the plugin values only once, after the edits stop.
    plugin_update_timer_ = new QTimer(this);
    plugin_update_timer_->setObjectName("PluginUpdateTimer");
    plugin_update_timer_->setSingleShot(true);
    plugin_update_timer_->setInterval(20);
    connect(plugin_update_timer_, &QTimer::timeout, this, [this] {
        if (plugin_values_ != nullptr) {
            plugin_values_->ShowValues(Molfile());
        }
    });
    // When no plugin window is attached, nothing is scheduled.
    connect(structure_frame_, &TStructureEditorFrame::MolfileChanged, this, [this] {
        if (plugin_values_ != nullptr) {
            plugin_update_timer_->start();
        }
    });
}

void TEditModForm::SetPluginValuesForm(TPluginValuesForm* values) {
    plugin_values_ = values;
}

// Placing the values window on each activation brings it back beside the dialog whenever the
// dialog comes to the front.
bool TEditModForm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        PlacePluginWindow();
    }
    return TRecordEditor::event(event);
}

void TEditModForm::moveEvent(QMoveEvent* event) {
    TRecordEditor::moveEvent(event);
    // Moves that arrive before the dialog is shown are ignored, so a hidden dialog does not pop up
    // the values window.
    if (isVisible()) {
        PlacePluginWindow();
    }
}

void TEditModForm::hideEvent(QHideEvent* event) {
    TRecordEditor::hideEvent(event);
    // Hiding the dialog hides its values window too. The next activation shows it again through
    // PlacePluginWindow.
    if (plugin_values_ != nullptr) {
        plugin_values_->hide();
    }
}

void TEditModForm::PlacePluginWindow() {
    if (plugin_values_ == nullptr) {
        return;
    }
    // The window's position comes from the dialog's outer frame, title bar included, so it follows
    // every move.
    plugin_values_->move(PluginWindowTopLeft(frameGeometry()));
    if (plugin_values_->isHidden()) {
        plugin_values_->show();
        // The editor keeps the keyboard: the values window only shows.
        activateWindow();
    }
}

QWidget* TEditModForm::MakeTypeGroup() {
    auto* group = new QGroupBox("Modification type");
    group->setObjectName("ModificationTypeGroupBox");
    residue_button_ = new QRadioButton("Residue");
    residue_button_->setObjectName("ResidueModRadioButton");
    residue_code_chooser_ = new QComboBox;
    residue_code_chooser_->setObjectName("ResidueCodeChooser");
    residue_code_chooser_->addItems(ResidueChooserItemList(true));
    n_term_button_ = new QRadioButton("N-terminal");
    n_term_button_->setObjectName("NTermRadioButton");
    c_term_button_ = new QRadioButton("C-terminal");
    c_term_button_->setObjectName("CTermRadioButton");
    // The field updates run before KindChosen, so Kind() already reflects the button that was just
    // clicked.
    connect(residue_button_, &QRadioButton::clicked, this, [this] {
        ResidueClicked();
        KindChosen();
    });
    // Only user picks from the list land here. Programmatic setCurrentIndex calls do not emit
    // activated.
    connect(residue_code_chooser_, &QComboBox::activated, this, [this] { ChooserChanged(); });
    connect(n_term_button_, &QRadioButton::clicked, this, [this] {
        TerminalClicked(kNTerminalTemplate);
        KindChosen();
    });
    connect(c_term_button_, &QRadioButton::clicked, this, [this] {
        TerminalClicked(kCTerminalTemplate);
        KindChosen();
    });
    auto* row = new QHBoxLayout(group);
    row->addWidget(residue_button_);
    row->addWidget(residue_code_chooser_);
    row->addSpacing(16);
    row->addWidget(n_term_button_);
    row->addWidget(c_term_button_);
    row->addStretch();
    return group;
}

// Paste, load and the structure editor convert the structure back from the editor's form; a
// structure the core library cannot draw is kept with an empty picture.
QWidget* TEditModForm::MakeStructureFrame(TOptionsForm& options) {
    structure_frame_ = new TStructureEditorFrame(dialogs_, options, data_,
                                                 StructureFrameStyle::ModificationEditor());
    connect(structure_frame_, &TStructureEditorFrame::StructureSupplied, this,
            [this] { StructureSupplied(); });
    connect(structure_frame_, &TStructureEditorFrame::FileLoaded, this, &TEditModForm::FileLoaded);
    // The frame gets a callable rather than a value, so each structure it checks is tested against
    // the kind chosen at that moment.
    structure_frame_->SetModificationKind([this] { return StructureCheckWord(Kind()); });
    // Room for a side chain to be read among the dialog's fixed rows.
    structure_frame_->DrawingPanel()->setMinimumHeight(180);
    return structure_frame_;
}

QWidget* TEditModForm::MakeNamesPanel() {
    auto* panel = new QWidget;
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(0, 0, 0, 0);
    unique_key_label_ = new QLabel("Unique key");
    unique_key_label_->setObjectName("UniqueKeyLabel");
    // The label watches itself through eventFilter, so a double-click on it can unlock the key
    // field.
    unique_key_label_->installEventFilter(this);
    unique_key_edit_ = new QLineEdit;
    unique_key_edit_->setObjectName("UniqueKeyEdit");
    unique_key_edit_->setToolTip(
        "Double-click the \"Unique key\" label to enable editing of this field.");
    TrackChanges(unique_key_edit_);
    form->addRow(unique_key_label_, unique_key_edit_);
    // The lambda captures form by reference and runs only inside this method. The label
    // out-parameter may be null for rows whose label is never hidden.
    const auto add = [&](const QString& caption, const char* name, QLabel** label) {
        auto* edit = new QLineEdit;
        edit->setObjectName(name);
        TrackChanges(edit);
        auto* shown = new QLabel(caption);
        shown->setBuddy(edit);
        form->addRow(shown, edit);
        if (label != nullptr) {
            *label = shown;
        }
        return edit;
    };
    uniprot_name_edit_ = add("Uniprot name", "UniprotNameEdit", &uniprot_name_label_);
    uniprot_dform_name_edit_ =
        add("Uniprot D-form name", "UniprotDFormNameEdit", &uniprot_dform_name_label_);
    // No label is kept for this row because ResidueClicked never hides it.
    gpmaw_name_edit_ = add("GPMAW name", "GpmawNameEdit", nullptr);
    GiveFormLabelsRoom(*form);
    return panel;
}

bool TEditModForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == unique_key_label_ && event->type() == QEvent::MouseButtonDblClick) {
        EnableUniqueKey();
        // Returning true consumes the double-click, so the label does no further handling of it.
        return true;
    }
    return TRecordEditor::eventFilter(watched, event);
}

void TEditModForm::EnableUniqueKey() {
    unique_key_edit_->setEnabled(true);
    unique_key_edit_->setFocus();
    // Selecting the whole text lets the user overwrite the placeholder key, "-" for a new record,
    // in one go.
    unique_key_edit_->selectAll();
}

void TEditModForm::DisableUniqueKey() {
    // A disabled box takes the button face colour of the style.
    unique_key_edit_->setEnabled(false);
}

void TEditModForm::PrepareNew() {
    PrepareCommonValues();
    setWindowTitle("New modification");
    structure_is_chosen_ = false;
    structure_supplied_ = false;
    SetNameQuietly("");
    // Passing chosen as false leaves structure_is_chosen_ false, so a residue pick can still fill
    // in that residue's structure.
    SetStructure(kEmptyMolfile, false);
    set_text_quietly(unique_key_edit_, "-");
    DisableUniqueKey();
    residue_code_chooser_->setCurrentIndex(0);
    // Checking the residue button first makes it the starting kind. ResidueClicked then enables
    // the chooser and loads the structure for item 0.
    residue_button_->setChecked(true);
    ResidueClicked();
    n_term_button_->setChecked(false);
    c_term_button_->setChecked(false);
    for (QLineEdit* edit : {uniprot_name_edit_, uniprot_dform_name_edit_, gpmaw_name_edit_}) {
        set_text_quietly(edit, "");
    }
    PrepareCommonValues();
    // Recording the starting kind stops KindChosen from checking the structure again until the
    // user picks a different kind.
    shown_kind_ = Kind();
}

void TEditModForm::LoadFromDataSet(const TRecordTable& table) {
    setWindowTitle("Edit modification");
    // This is set before ResidueClicked runs, so ChooserChanged keeps the record's structure
    // instead of loading the chosen residue's default.
    structure_is_chosen_ = true;
    structure_supplied_ = false;
    SetNameQuietly(table.CurrentText("PRIMARY_NAME"));
    // A negative result means the record's code matches no chooser item. The chooser is then
    // cleared and the residue button is left unchecked.
    const int item = ChooserItemOfCode(ResidueChooserItems(true),
                                       table.CurrentText("RESIDUE_CODE").toStdString());
    residue_code_chooser_->setCurrentIndex(item);
    // No type is chosen until the record names one.
    for (QRadioButton* button : {residue_button_, n_term_button_, c_term_button_}) {
        // An auto-exclusive radio button cannot be unchecked by setChecked(false), so exclusivity
        // is turned off briefly to clear all three.
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
    residue_button_->setChecked(item >= 0);
    ResidueClicked();
    const QString endpoint = table.CurrentText("TERMINAL_ENDPOINT");
    n_term_button_->setChecked(endpoint == "N");
    c_term_button_->setChecked(endpoint == "C");
    // The record's structure arrives without marking it supplied, so accept stores it without
    // reorienting it unless the user gives a new one.
    SetStructure(table.CurrentText("STRUCTURE").toStdString(), false);
    set_text_quietly(unique_key_edit_, table.CurrentText("STRUCTURE_KEY_UNIQUE_EXTRA"));
    DisableUniqueKey();
    set_text_quietly(uniprot_name_edit_, table.CurrentText("UNIPROT_NAME"));
    set_text_quietly(uniprot_dform_name_edit_, table.CurrentText("UNIPROT_NAME_DFORM"));
    set_text_quietly(gpmaw_name_edit_, table.CurrentText("GPMAW_NAME"));
    LoadCommonValues(table);
    shown_kind_ = Kind();
}

void TEditModForm::SetStructure(const std::string& molfile, bool chosen) {
    // The flag is only ever raised here, never cleared. Only PrepareNew and LoadFromDataSet reset
    // it.
    if (chosen) {
        structure_is_chosen_ = true;
    }
    structure_frame_->SetMolfile(molfile);
}

const std::string& TEditModForm::Molfile() const {
    return structure_frame_->Molfile();
}

void TEditModForm::SetNameQuietly(const QString& name) {
    set_text_quietly(name_edit_, name);
    structure_frame_->SetItemName(name);
}

void TEditModForm::ResidueClicked() {
    const bool residue = residue_button_->isChecked();
    // Besides toggling the chooser, the UniProt fields are shown only for the residue kind, since
    // only residues carry those names.
    residue_code_chooser_->setEnabled(residue);
    for (QWidget* widget :
         std::initializer_list<QWidget*>{uniprot_name_label_, uniprot_name_edit_,
                                         uniprot_dform_name_label_, uniprot_dform_name_edit_}) {
        widget->setVisible(residue);
    }
    ChooserChanged();
}

void TEditModForm::ChooserChanged() {
    // A residue's default structure is loaded only while the chooser is active, has a selection
    // and no structure has been chosen. The residue code is the first character of the item text.
    if (residue_code_chooser_->isEnabled() && residue_code_chooser_->currentIndex() >= 0 &&
        !structure_is_chosen_) {
        // Errors raised while fetching the structure are shown to the user by ShowErrorsOf, and
        // the structure is then left as it was.
        dialogs_.ShowErrorsOf(this, [&] {
            SetStructure(
                data_.GetResidueStructure(residue_code_chooser_->currentText().at(0).toLatin1()),
                false);
        });
    }
    // The change is reported even when no structure was loaded, since the residue code itself is
    // part of the record.
    DataChanged(residue_code_chooser_);
}

void TEditModForm::TerminalClicked(const char* template_molfile) {
    // With the residue button now unchecked, this disables the chooser, hides the UniProt fields,
    // and the inner ChooserChanged loads nothing.
    ResidueClicked();
    if (!structure_is_chosen_) {
        SetStructure(template_molfile, false);
    }
    DataChanged(nullptr);
}

// The structure the user gave, or the record's, is checked against the kind chosen now, as it
// is when it is given: the user learns at once that it fits no modification of the kind, and
// supplies one that does, rather than learning it from OK.
void TEditModForm::KindChosen() {
    const ModificationKind kind = Kind();
    // Repeated clicks on the same kind do not check the structure again.
    if (kind == shown_kind_) {
        return;
    }
    shown_kind_ = kind;
    if (structure_is_chosen_) {
        // The transformed result is thrown away. The call is made only for the errors it raises
        // against the new kind.
        dialogs_.ShowErrorsOf(
            this, [&] { data_.TransformStructure(Molfile(), StructureCheckWord(kind), "APO"); });
    }
}

// Paste, load or the structure editor gave the structure.
void TEditModForm::StructureSupplied() {
    // Once the user supplies a structure, later residue or terminal picks no longer replace it,
    // and accept reorients it before saving.
    structure_is_chosen_ = true;
    structure_supplied_ = true;
    DataChanged(structure_frame_);
}

void TEditModForm::FileLoaded(const QString& base_name) {
    // The file's base name fills the name only when the name is empty, so a typed name is never
    // overwritten.
    if (name_edit_->text().isEmpty()) {
        SetNameQuietly(base_name);
    }
}

bool TEditModForm::IsStandardResidueName(const QString& name) const {
    return admin::IsStandardResidueName(StandardResidueNames(ResidueChooserItems(true)),
                                        name.toStdString());
}

// The residue code and endpoint are passed in because accept derives them from the chosen kind.
// Everything else is read from the widgets.
ModificationValues TEditModForm::Values(const std::string& residue_code,
                                        const std::string& terminal_endpoint) const {
    ModificationValues values;
    values.primary_name = name_edit_->text().toStdString();
    values.molfile = Molfile();
    values.unique_extra_key = unique_key_edit_->text().toStdString();
    values.residue_code = residue_code;
    values.terminal_endpoint = terminal_endpoint;
    values.uniprot_name = uniprot_name_edit_->text().toStdString();
    values.uniprot_name_dform = uniprot_dform_name_edit_->text().toStdString();
    values.gpmaw_name = gpmaw_name_edit_->text().toStdString();
    values.comments = CommentsText();
    values.is_local_edit = LocalEdit();
    values.is_enabled = Enabled();
    return values;
}

// A molfile drawn elsewhere may run from its acid side to its amino side, or hang its group
// the wrong way: every protein using it would be drawn folded over itself. The core's cleaning
// turns it (mirror images with inverted wedges, so the configuration stays). What it cannot
// turn is stored as given, and the data module's checks say what is wrong with it.
std::string TEditModForm::OrientedMolfile(const std::string& terminal_endpoint) {
    try {
        // A single-space endpoint is transformed with an empty endpoint and the first mode. Any
        // other endpoint is passed through with the second mode.
        if (terminal_endpoint == " ") {
            return data_.TransformStructure(Molfile(), "", "CLR");
        }
        return data_.TransformStructure(Molfile(), terminal_endpoint, "CLT");
    } catch (const std::exception&) {
        return Molfile();
    }
}

ModificationKind TEditModForm::Kind() const {
    // The buttons are tested in a fixed order, and kNone comes back only when none is checked, as
    // after loading a record with no type.
    if (residue_button_->isChecked()) {
        return ModificationKind::kResidue;
    }
    if (n_term_button_->isChecked()) {
        return ModificationKind::kNTerminal;
    }
    return c_term_button_->isChecked() ? ModificationKind::kCTerminal : ModificationKind::kNone;
}

void TEditModForm::accept() {
    const ModificationKind kind = Kind();
    if (kind == ModificationKind::kNone) {
        dialogs_.ShowError(this, "Inconsistent state: No modification type defined.");
        return;
    }
    // With no selection the item is empty rather than the text of an arbitrary entry, and
    // CodesOfKind turns the kind and item into the stored codes.
    const QString item = residue_code_chooser_->currentIndex() >= 0
                             ? residue_code_chooser_->currentText()
                             : QString();
    const ModificationCodes codes = CodesOfKind(kind, item.toStdString());
    const std::string& terminal_endpoint = codes.terminal_endpoint;
    std::string finding;
    try {
        // The busy cursor covers the reorienting, key computation and duplicate check, and is
        // restored when the block exits, whether normally or by an exception.
        const auto busy = client::NewCursorGuard();
        if (structure_supplied_) {
            // The reoriented structure replaces the frame's structure before the keys are
            // computed, so the duplicate check and the saved record both use it.
            SetStructure(OrientedMolfile(terminal_endpoint), false);
        }
        const StructureKeys keys = data_.GetStructureKeys(Molfile());
        finding = DuplicateFinding(
            data_.DupcheckModificationKeys(record_id_, keys, unique_key_edit_->text().toStdString(),
                                           terminal_endpoint[0]),
            kind, StandardResidueNames(ResidueChooserItems(true)));
    } catch (const std::exception& error) {
        dialogs_.ShowError(this, QString::fromUtf8(error.what()));
        return;
    }
    if (!finding.empty()) {
        dialogs_.ShowMessage(this, "Duplicate structure",
                             QString::fromStdString(DuplicateMessage(finding)),
                             rendering::TUserDialogs::Icon::kWarning);
        // After a duplicate warning the unique key field is unlocked and focused, so the user can
        // enter a distinguishing key and press OK again.
        EnableUniqueKey();
        return;
    }
    const ModificationValues values = Values(codes.residue_code, terminal_endpoint);
    Save([&] {
        // An empty record id means a new record, which is inserted. An existing record first runs
        // the BeforeUpdate hook, when one is set, and is then updated.
        if (record_id_.empty()) {
            data_.InsertModification(values);
            return;
        }
        if (BeforeUpdate) {
            BeforeUpdate(*this);
        }
        data_.UpdateModification(record_id_, values);
    });
}

}  // namespace quorvane::admin
