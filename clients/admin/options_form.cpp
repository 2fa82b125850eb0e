/*
 * Builds a two-page options dialog, one page for the structure editor command and special-atom
 * mapping and one for automatic backup, and moves values between its controls and the settings
 * file. The constructor makes every control before it loads the stored settings, so ShowValues and
 * ControlValues can rely on all control pointers being set. OK checks the backup folder, then
 * opens the settings file again and either writes the control values or warns that it cannot. The
 * dialog closes as accepted in both cases, so the getters keep the new values, while Cancel
 * reloads the file into the controls.
 */
#include "clients/admin/options_form.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>

#include "clients/admin/admin_settings.h"
#include "clients/admin/editor_command.h"
#include "clients/shared/client_error.h"
#include "clients/shared/file_utils.h"
#include "clients/shared/settings_file.h"

namespace quorvane::admin {

using client::ClientError;

namespace {

// File name of the helper program; the helper button looks for it directly inside program_folder_.
const char* const kBridgeProgram = "structure_editor_bridge";

QString qt_text(const std::string& text) {
    return QString::fromStdString(text);
}

// Page buttons are not auto-default, so pressing Enter in a field triggers the dialog's default OK
// button rather than whichever page button last had focus.
QPushButton* button(const QString& caption, const char* object_name, QWidget* parent) {
    auto* made = new QPushButton(caption, parent);
    made->setObjectName(object_name);
    made->setAutoDefault(false);
    return made;
}

// Parents the label to the buddy's parent, so the buddy must already sit on its page; the buddy
// link also makes the & mnemonic in the caption move focus to that control.
QLabel* buddy_label(const QString& caption, QWidget* buddy) {
    auto* label = new QLabel(caption, buddy->parentWidget());
    label->setBuddy(buddy);
    return label;
}

}  // namespace

TOptionsForm::TOptionsForm(rendering::TUserDialogs& dialogs, const QString& program_folder,
                           QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), program_folder_(program_folder) {
    setObjectName("OptionsForm");
    setWindowTitle("Options");
    pages_ = new QTabWidget(this);
    pages_->setObjectName("PageControl");
    // The page builders fill in the control pointers that every getter and slot dereferences, so
    // they run before anything reads them.
    structure_editor_page_ = MakeStructureEditorPage();
    backup_page_ = MakeBackupPage();
    pages_->addTab(structure_editor_page_, "Structure editor");
    pages_->addTab(backup_page_, "Backup settings");

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
    ok->setObjectName("OkButton");
    // With OK as the default, Enter in any field tries to accept, and accept still runs the
    // backup-folder check first.
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancel->setObjectName("CancelButton");
    // These reach the overridden accept and reject, which save or reload before closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &TOptionsForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TOptionsForm::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(buttons);
    // A fixed border, at least as large as the laid-out controls need.
    setFixedSize(QSize(458, 248).expandedTo(sizeHint()));
    // Runs last because ShowValues writes into every control made above; settings that cannot be
    // read leave the defaults.
    LoadSettings();
}

QWidget* TOptionsForm::MakeStructureEditorPage() {
    auto* page = new QWidget(this);
    page->setObjectName("StructureEditorOptionsPage");
    editor_exe_edit_ = new QLineEdit(page);
    editor_exe_edit_->setObjectName("EditorExeEdit");
    QPushButton* browse = button("&Browse...", "BrowseEditorButton", page);
    QPushButton* mol_editor = button("&Use .MOL editor", "UseMolEditorButton", page);
    QPushButton* helper = button("Use ISIS/Draw helper", "UseIsisDrawHelperButton", page);
    do_map_check_box_ =
        new QCheckBox("&Map attachment points and R-group atoms to special atoms", page);
    do_map_check_box_->setObjectName("DoMapCheckBox");
    special_atom_list_edit_ = new QLineEdit(page);
    special_atom_list_edit_->setObjectName("SpecialAtomListEdit");
    special_atom_list_label_ = buddy_label("Special &atom list", special_atom_list_edit_);
    restore_list_button_ = button("&Restore default list", "RestoreDefaultListButton", page);

    auto* layout = new QGridLayout(page);
    layout->addWidget(buddy_label("Structure &editor", editor_exe_edit_), 0, 0, 1, 3);
    layout->addWidget(editor_exe_edit_, 1, 0, 1, 2);
    layout->addWidget(browse, 1, 2);
    layout->addWidget(mol_editor, 2, 0);
    layout->addWidget(helper, 2, 1);
    layout->addWidget(do_map_check_box_, 3, 0, 1, 3);
    layout->addWidget(special_atom_list_label_, 4, 0, 1, 3);
    layout->addWidget(special_atom_list_edit_, 5, 0, 1, 2);
    layout->addWidget(restore_list_button_, 5, 2);
    // The empty stretch row below the controls keeps them packed at the top of the tab.
    layout->setRowStretch(6, 1);

    connect(browse, &QPushButton::clicked, this, &TOptionsForm::BrowseEditor);
    connect(mol_editor, &QPushButton::clicked, this, &TOptionsForm::UseMolEditor);
    connect(helper, &QPushButton::clicked, this, &TOptionsForm::UseIsisDrawHelper);
    connect(restore_list_button_, &QPushButton::clicked, this, &TOptionsForm::RestoreDefaultList);
    // toggled fires only on a change, which is why ShowValues also calls UpdateEnabledStates
    // directly.
    connect(do_map_check_box_, &QCheckBox::toggled, this, &TOptionsForm::UpdateEnabledStates);
    return page;
}

QWidget* TOptionsForm::MakeBackupPage() {
    auto* page = new QWidget(this);
    page->setObjectName("BackupOptionsPage");
    backup_enabled_checkbox_ = new QCheckBox("Automatic backup every", page);
    backup_enabled_checkbox_->setObjectName("BackupEnabledCheckbox");
    backup_interval_spin_edit_ = new QSpinBox(page);
    backup_interval_spin_edit_->setObjectName("BackupIntervalSpinEdit");
    // The range is set before the value because a QSpinBox clamps setValue to its current range;
    // LoadSettings overwrites this value later.
    backup_interval_spin_edit_->setRange(kMinBackupIntervalDays, kMaxBackupIntervalDays);
    backup_interval_spin_edit_->setValue(OptionsSettings().backup_interval_days);
    days_label_ = new QLabel("days", page);
    backup_dest_dir_edit_ = new QLineEdit(page);
    backup_dest_dir_edit_->setObjectName("BackupDestDirEdit");
    // Read-only, so the destination changes only through Browse, which always ends it with a
    // slash.
    backup_dest_dir_edit_->setReadOnly(true);
    backup_dest_dir_label_ = buddy_label("Backup destination", backup_dest_dir_edit_);
    backup_browse_button_ = button("Browse...", "BrowseBackupFolderButton", page);

    auto* layout = new QGridLayout(page);
    auto* interval = new QHBoxLayout;
    interval->addWidget(backup_enabled_checkbox_);
    interval->addWidget(backup_interval_spin_edit_);
    interval->addWidget(days_label_);
    interval->addStretch(1);
    layout->addLayout(interval, 0, 0, 1, 2);
    layout->addWidget(backup_dest_dir_label_, 1, 0, 1, 2);
    layout->addWidget(backup_dest_dir_edit_, 2, 0);
    layout->addWidget(backup_browse_button_, 2, 1);
    layout->setRowStretch(3, 1);

    connect(backup_browse_button_, &QPushButton::clicked, this, &TOptionsForm::BrowseBackupFolder);
    connect(backup_enabled_checkbox_, &QCheckBox::toggled, this,
            &TOptionsForm::UpdateEnabledStates);
    return page;
}

std::string TOptionsForm::EditorCommand() const {
    // Trimmed, so a field holding only spaces counts as no editor; the inner text, including
    // quoted arguments, is passed through unchanged.
    return editor_exe_edit_->text().trimmed().toStdString();
}

bool TOptionsForm::MapSpecialAtoms() const {
    return do_map_check_box_->isChecked();
}

std::string TOptionsForm::SpecialAtomList() const {
    // Unlike EditorCommand, this is not trimmed: the list is stored exactly as typed.
    return special_atom_list_edit_->text().toStdString();
}

void TOptionsForm::SelectStructureEditorPage() {
    pages_->setCurrentWidget(structure_editor_page_);
}

void TOptionsForm::SelectBackupPage() {
    pages_->setCurrentWidget(backup_page_);
}

void TOptionsForm::ShowValues(const OptionsSettings& options) {
    do_map_check_box_->setChecked(options.use_special_atoms);
    special_atom_list_edit_->setText(qt_text(options.special_atom_list));
    editor_exe_edit_->setText(qt_text(options.editor_command));
    backup_enabled_checkbox_->setChecked(options.backup_enabled);
    backup_interval_spin_edit_->setValue(options.backup_interval_days);
    backup_dest_dir_edit_->setText(
        qt_text(client::with_trailing_slash(options.backup_destination)));
    // Needed because setChecked with an unchanged state emits no toggled signal, which would leave
    // the dependent controls in their previous enabled state.
    UpdateEnabledStates();
}

OptionsSettings TOptionsForm::ControlValues() const {
    // Positional initialisation, so the order must stay editor command, mapping flag, atom list,
    // backup flag, interval, destination, matching OptionsSettings.
    return {EditorCommand(),
            MapSpecialAtoms(),
            SpecialAtomList(),
            backup_enabled_checkbox_->isChecked(),
            backup_interval_spin_edit_->value(),
            backup_dest_dir_edit_->text().toStdString()};
}

void TOptionsForm::LoadSettings() {
    OptionsSettings options;
    try {
        options = ReadOptionsSettings(*OpenSettings());
    } catch (const std::exception&) {
        // Unreadable settings leave the defaults, without a message.
        options = OptionsSettings();
    }
    // ShowValues also refreshes the enabled states, so a reload after Cancel resets them too.
    ShowValues(options);
}

void TOptionsForm::SaveSettings(client::SettingsFile& settings) {
    WriteOptionsSettings(settings, ControlValues());
    // Qualified so that it calls the namespace function that writes the file; an unqualified call
    // would find this member of the same name and call itself.
    admin::SaveSettings(settings);
}

// Each checkbox governs its own group: mapping enables the atom-list label, field and restore
// button, and backup enables the interval, days label, destination and its browse button.
void TOptionsForm::UpdateEnabledStates() {
    const bool map = do_map_check_box_->isChecked();
    special_atom_list_label_->setEnabled(map);
    special_atom_list_edit_->setEnabled(map);
    restore_list_button_->setEnabled(map);
    const bool backup = backup_enabled_checkbox_->isChecked();
    backup_interval_spin_edit_->setEnabled(backup);
    days_label_->setEnabled(backup);
    backup_dest_dir_edit_->setEnabled(backup);
    backup_browse_button_->setEnabled(backup);
}

void TOptionsForm::RestoreDefaultList() {
    special_atom_list_edit_->setText(kDefaultSpecialAtomList);
}

void TOptionsForm::BrowseEditor() {
    // The chooser opens at the current field text, which may be a whole command line rather than a
    // bare path.
    const QString file = dialogs_.ChooseFileToOpen(this, "Locate structure editor...",
                                                   "All files (*)", editor_exe_edit_->text());
    // An empty result means the chooser was cancelled, so the field keeps its text.
    if (!file.isEmpty()) {
        // CommandLineText makes the single path one word, so a path with spaces stays one program
        // name when the command is split again.
        editor_exe_edit_->setText(qt_text(CommandLineText({file.toStdString()})));
    }
}

void TOptionsForm::UseMolEditor() {
    try {
        const std::string command = DefaultMolEditorCommand();
        // An empty result means no program is associated with .MOL files; the field is then left
        // as it was.
        if (command.empty()) {
            dialogs_.ShowMessage(this, "No .MOL editor registered",
                                 "There is no application associated with .MOL files on your "
                                 "system.",
                                 rendering::TUserDialogs::Icon::kError);
            return;
        }
        editor_exe_edit_->setText(qt_text(command));
    } catch (const std::exception& error) {
        dialogs_.ShowError(this, QString::fromUtf8(error.what()));
    }
}

void TOptionsForm::UseIsisDrawHelper() {
    // Joined with a single slash; for example, folder /home/u/bin gives
    // /home/u/bin/structure_editor_bridge.
    const QString bridge = program_folder_ + '/' + kBridgeProgram;
    const QFileInfo info(bridge);
    // A folder or a non-executable file with that name is rejected the same way as a missing one.
    if (!info.isFile() || !info.isExecutable()) {
        dialogs_.ShowError(this,
                           "The ISIS/Draw helper cannot be found. It should be located in the "
                           "same directory as VantrelAdmin. Your Vantrel installation may be "
                           "corrupt.");
        return;
    }
    // Made into one word, like a browsed program, so a folder path with spaces still parses as one
    // program.
    editor_exe_edit_->setText(qt_text(CommandLineText({bridge.toStdString()})));
}

void TOptionsForm::BrowseBackupFolder() {
    const QString folder =
        dialogs_.ChooseFolder(this, "Backup to directory...", backup_dest_dir_edit_->text());
    if (!folder.isEmpty()) {
        // Cancelling the folder chooser keeps the old destination; a chosen folder always gets a
        // trailing slash.
        backup_dest_dir_edit_->setText(qt_text(client::with_trailing_slash(folder.toStdString())));
    }
}

// Returns true at once when backup is off, so a blank or stale destination does not block OK.
// Otherwise an empty field gives the first message and a folder deleted after it was chosen gives
// the second; both cases first switch to the backup page and focus the field.
bool TOptionsForm::BackupFolderIsValid() {
    if (!backup_enabled_checkbox_->isChecked()) {
        return true;
    }
    const QString folder = backup_dest_dir_edit_->text();
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        return true;
    }
    SelectBackupPage();
    backup_dest_dir_edit_->setFocus();
    dialogs_.ShowError(this, folder.isEmpty()
                                 ? "You must select a backup destination directory."
                                 : "You must select a valid backup destination directory.");
    return false;
}

void TOptionsForm::accept() {
    if (!BackupFolderIsValid()) {
        return;
    }
    // Opened again on each OK instead of being kept from LoadSettings, so the check below reflects
    // the file's state at this moment.
    const std::unique_ptr<client::SettingsFile> settings = OpenSettings();
    if (!settings->Problem().empty()) {
        // The file was told unreadable at the start; what matters now is what becomes of these.
        dialogs_.ShowMessage(this, "Options not kept",
                             "These options cannot be kept: they apply until VantrelAdmin ends, "
                             "and at its next start it uses its default settings again.\n\n" +
                                 QString::fromStdString(settings->Problem()) +
                                 " The file is left as it is.",
                             rendering::TUserDialogs::Icon::kWarning);
    } else {
        // ShowErrorsOf runs the save and reports anything it throws under the save-error title;
        // the dialog still closes afterwards.
        dialogs_.ShowErrorsOf(this, client::kSettingsSaveErrorTitle,
                              [&] { SaveSettings(*settings); });
    }
    // Reached on both paths, so the controls, and with them the getters, keep the new values even
    // when they were not written.
    QDialog::accept();
}

void TOptionsForm::reject() {
    // Reloads before closing so the getters return the stored values and not the abandoned edits.
    LoadSettings();
    QDialog::reject();
}

}  // namespace quorvane::admin
