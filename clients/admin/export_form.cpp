/*
 * Builds and runs the export dialog: a file name with a browse button, three check boxes choosing
 * which files go into the set, and a choice between the whole database and the records the grids
 * show. LoadSettings fills these choices from the settings, and the OK button is disabled whenever
 * the file name is empty. Export derives the file set from the name and the check boxes, then asks
 * before overwriting any existing files. It collects record ids from the shown-records callback
 * only when that choice is made, then exports. The choices are saved only after a successful
 * export; any std::exception leaves the dialog open with the error shown.
 */
#include "clients/admin/export_form.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "clients/admin/admin_settings.h"
#include "clients/admin/export_files.h"
#include "clients/admin/file_set_texts.h"
#include "clients/rendering/user_dialogs.h"
#include "clients/shared/core_library.h"
#include "clients/shared/cursor_guard.h"

namespace quorvane::admin {

TExportForm::TExportForm(client::CoreLibrary& core, rendering::TUserDialogs& dialogs,
                         std::function<ShownRecords()> shown_records, QWidget* parent)
    : QDialog(parent), core_(core), dialogs_(dialogs), shown_records_(std::move(shown_records)) {
    setWindowTitle("Export database to text format");

    file_name_edit_ = new QLineEdit;
    file_name_edit_->setObjectName("ExportFilenameEdit");
    auto* file_label = new QLabel("&Export to file");
    file_label->setBuddy(file_name_edit_);
    auto* browse = new QPushButton("&Browse...");
    browse->setAutoDefault(false);
    auto* file_row = new QHBoxLayout;
    file_row->addWidget(file_name_edit_, 1);
    file_row->addWidget(browse);

    // The index order (0 structures, 1 alternative names, 2 UniProt terminal names) must match the
    // ExportFileNames arguments and the ExportSettings fields used in LoadSettings and
    // save_settings.
    kinds_[0] = new QCheckBox("Export modification &Structures");
    kinds_[1] = new QCheckBox("Export alternative names");
    kinds_[2] = new QCheckBox("Export UniProt terminal names");

    auto* records = new QGroupBox("Records to export");
    entire_database_ = new QRadioButton("Entire database");
    shown_records_button_ = new QRadioButton("Only records shown in grid");
    auto* records_layout = new QVBoxLayout(records);
    records_layout->addWidget(entire_database_);
    records_layout->addWidget(shown_records_button_);
    auto* note = new QLabel(
        "Note: When exporting only records shown in grid, any filters on alternative names "
        "will not be applied. All alternative names for structures shown in the grid will be "
        "exported.");
    note->setWordWrap(true);

    auto* buttons = new QDialogButtonBox;
    ok_button_ = buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
    ok_button_->setDefault(true);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(file_label);
    layout->addLayout(file_row);
    for (QCheckBox* kind : kinds_) {
        layout->addWidget(kind);
    }
    layout->addWidget(records);
    layout->addWidget(note);
    layout->addStretch();
    layout->addWidget(buttons);

    // textChanged does not fire for the initial empty text, so the call below is what starts OK
    // disabled.
    const auto follow_name = [this] { ok_button_->setEnabled(!file_name_edit_->text().isEmpty()); };
    connect(file_name_edit_, &QLineEdit::textChanged, this, follow_name);
    connect(browse, &QPushButton::clicked, this, &TExportForm::Browse);
    connect(buttons, &QDialogButtonBox::accepted, this, &TExportForm::Export);
    connect(buttons, &QDialogButtonBox::rejected, this, &TExportForm::reject);
    follow_name();
    // The wrapped note needs more height than 290 pixels leave at 408 wide; without it the
    // layout squeezes the record choice.
    constexpr int kWidth = 408;
    resize(kWidth, std::max(290, heightForWidth(kWidth)));
}

void TExportForm::LoadSettings() {
    ExportSettings choices;
    // The assignment happens only when the read returns, so if it throws, the boxes below take
    // ExportSettings' default values.
    dialogs_.ShowErrorsOf(this, [&] { choices = ReadExportSettings(*OpenSettings()); });
    // A stored record choice of 1 selects the shown records; 0 or any other value selects the
    // entire database, so one radio button is always checked.
    kinds_[0]->setChecked(choices.structures);
    kinds_[1]->setChecked(choices.alternative_names);
    kinds_[2]->setChecked(choices.uniprot_terminal_names);
    (choices.record_filter_choice == 1 ? shown_records_button_ : entire_database_)
        ->setChecked(true);
    // Keeps OK in step with whatever name the edit holds when the dialog is shown again.
    ok_button_->setEnabled(!file_name_edit_->text().isEmpty());
}

void TExportForm::Browse() {
    QString chosen = dialogs_.ChooseFileToSave(this, "Export database to file(s)",
                                               "Export files (*.sdf *.sd *.tsv);;All files (*)",
                                               file_name_edit_->text());
    if (chosen.isEmpty()) {
        return;
    }
    // Only a name without a suffix gets ".sdf". For example, "/tmp/mods" becomes "/tmp/mods.sdf",
    // while "/tmp/mods.txt" stays as chosen.
    if (QFileInfo(chosen).suffix().isEmpty()) {
        chosen += ".sdf";
    }
    file_name_edit_->setText(chosen);
}

bool TExportForm::confirm_overwrite(const std::vector<std::string>& existing) {
    // When none of the set's files exist yet, nothing is asked and the export goes ahead.
    if (existing.empty()) {
        return true;
    }
    return dialogs_.AskYesNo(this, "File(s) already exist(s)",
                             QString::fromStdString(OverwriteQuestion(existing)),
                             rendering::TUserDialogs::Icon::kWarning);
}

void TExportForm::Export() {
    // Export is public and can be called directly, so it checks the name itself rather than
    // relying on the disabled OK button.
    if (file_name_edit_->text().isEmpty()) {
        return;
    }
    try {
        const ExportFileSet files = ExportFileNames(file_name_edit_->text(), kinds_[0]->isChecked(),
                                                    kinds_[1]->isChecked(), kinds_[2]->isChecked());
        // Declining returns before anything is written, leaving the dialog open for another name.
        if (!confirm_overwrite(ExistingFiles(files))) {
            return;
        }
        // The busy cursor lasts until the try block ends, whether the export succeeds or throws.
        const auto busy = client::NewCursorGuard();
        const bool use_filter = shown_records_button_->isChecked();
        // The ids string stays empty for a whole-database export, where use_filter is false.
        std::string ids;
        if (use_filter) {
            const ShownRecords shown = shown_records_();
            ids = CollectExportIds(core_, shown.modification_ids, shown.uniprot_terminal_name_ids);
        }
        ExportDatabase(core_, CurrentDatabaseFile(core_), files, use_filter, ids);
        dialogs_.ShowMessage(this, "Export", "Database items successfully exported.",
                             rendering::TUserDialogs::Icon::kInformation);
        // A failure while saving the settings lands in the catch below, so the dialog stays open
        // even though the files were written.
        save_settings();
        accept();
    } catch (const std::exception& error) {
        dialogs_.ShowError(this, QString::fromUtf8(error.what()));
    }
}

void TExportForm::save_settings() {
    auto settings = OpenSettings();
    ExportSettings choices;
    choices.structures = kinds_[0]->isChecked();
    choices.alternative_names = kinds_[1]->isChecked();
    choices.uniprot_terminal_names = kinds_[2]->isChecked();
    // Stored as 1 for shown records and 0 for the entire database, the values LoadSettings reads
    // back.
    choices.record_filter_choice = shown_records_button_->isChecked() ? 1 : 0;
    WriteExportSettings(*settings, choices);
    SaveSettingsUnlessRefused(*settings);
}

}  // namespace quorvane::admin
