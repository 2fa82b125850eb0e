/*
 * Builds the disk import window on top of the shared import dialog, laying out that dialog's
 * import, cancel, accept, discard and close buttons and its log. Whenever the typed name changes,
 * the three file names of the set are derived from it and kept in files_ for the next Start. The
 * read-only check boxes mirror that set, and the import button is enabled only while at least one
 * file exists and no run is active. When the driver reports a finished run, a suggestions file is
 * written beside the structures file if the run produced any suggestion lines.
 */
#include "clients/admin/import_form.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "clients/admin/file_set_texts.h"
#include "clients/rendering/user_dialogs.h"
#include "clients/shared/client_error.h"
#include "clients/shared/file_utils.h"

namespace quorvane::admin {
namespace {

// Both arrays use the same order: 0 structures, 1 alternative names, 2 UniProt terminal names,
// matching the check boxes and the fields of ImportFileSet.
const QString kSuffixes[3] = {".sdf", ".altnames.tsv", ".uniterms.tsv"};
const QString kWhat[3] = {"modification structures", "alternative names", "UniProt terminal names"};

// The position of the name's last extension, -1 when it has none; dots in folder names do
// not count.
qsizetype extension_start(const QString& name) {
    const qsizetype dot = name.lastIndexOf('.');
    // Example: in "/d.e/x" the last dot comes before the last slash, so -1 is returned and the
    // folder's dot is left alone.
    return dot > name.lastIndexOf('/') ? dot : -1;
}

std::string existing(const QString& name) {
    // Anything that is not a regular file, including a missing path or a folder, becomes an empty
    // name, which ImportFileSet treats as an absent file.
    return QFileInfo(name).isFile() ? name.toStdString() : std::string();
}

}  // namespace

QString DerivedFileName(const QString& chosen, const QString& extension) {
    // Case is ignored, so "x.UNITERMS.TSV" comes back unchanged for ".uniterms.tsv".
    if (chosen.endsWith(extension, Qt::CaseInsensitive)) {
        return chosen;
    }
    QString base = chosen;
    // Up to two extensions are dropped so that double suffixes come off whole. "/d/x.altnames.tsv"
    // loses ".tsv" and then ".altnames", giving "/d/x.sdf" for ".sdf". "x.sd" loses ".sd" and then
    // nothing, since no dot is left.
    if (const qsizetype last = extension_start(base); last >= 0) {
        base.truncate(last);
    }
    if (const qsizetype before = extension_start(base); before >= 0) {
        base.truncate(before);
    }
    return base + extension;
}

ImportFileSet DeriveImportFileSet(const QString& chosen) {
    // An empty box yields three empty names without asking the file system, rather than looking
    // for ".sdf" and its siblings in the working directory.
    if (chosen.isEmpty()) {
        return {};
    }
    return {existing(DerivedFileName(chosen, kSuffixes[0])),
            existing(DerivedFileName(chosen, kSuffixes[1])),
            existing(DerivedFileName(chosen, kSuffixes[2]))};
}

TImportForm::TImportForm(client::CoreLibrary& core, rendering::TUserDialogs& dialogs,
                         QWidget* parent)
    : TImportDialog(core, dialogs, "&Import", parent) {
    setWindowTitle("Import text data into database");
    resize(677, 502);

    file_name_edit_ = new QLineEdit;
    file_name_edit_->setObjectName("ImportFilenameEdit");
    auto* file_label = new QLabel("&Import file name");
    file_label->setBuddy(file_name_edit_);
    auto* browse = new QPushButton("&Browse...");
    auto* file_row = new QHBoxLayout;
    file_row->addWidget(file_name_edit_, 1);
    file_row->addWidget(browse);

    const char* names[3] = {"ImportStructuresCheckBox", "ImportAltNamesCheckBox",
                            "ImportUniTermsCheckBox"};
    auto* checks = new QVBoxLayout;
    for (int i = 0; i < 3; ++i) {
        check_boxes_[i] = new QCheckBox;
        check_boxes_[i]->setObjectName(names[i]);
        // The boxes only show which files were found. show_file_set checks them, and nothing here
        // ever enables them for the user.
        check_boxes_[i]->setEnabled(false);
        checks->addWidget(check_boxes_[i]);
    }

    auto* import_row = new QHBoxLayout;
    import_row->addWidget(import_button_);
    import_row->addWidget(cancel_button_);
    import_row->addStretch();

    // The log wraps its lines, so only the vertical scroll bar has work to do.
    log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* log_label = new QLabel("&Log");
    log_label->setBuddy(log_);

    auto* decision_row = new QHBoxLayout;
    decision_row->addWidget(accept_button_);
    decision_row->addWidget(discard_button_);
    decision_row->addStretch();
    decision_row->addWidget(close_button_);
    // Keeps Browse from being one of the dialog's auto-default buttons, so pressing Enter does not
    // open the file chooser.
    browse->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(file_label);
    layout->addLayout(file_row);
    layout->addLayout(checks);
    layout->addLayout(import_row);
    layout->addWidget(log_label);
    layout->addWidget(log_, 1);
    layout->addLayout(decision_row);

    // Runs after every run, whether completed, cancelled or failed.
    connect(driver_, &TImportDriver::Finished, this, &TImportForm::after_import);
    connect(file_name_edit_, &QLineEdit::textChanged, this, &TImportForm::show_file_set);
    connect(browse, &QPushButton::clicked, this, &TImportForm::Browse);
    connect(import_button_, &QPushButton::clicked, this, &TImportForm::Import);
    // The first call leaves import disabled while the name box is empty.
    show_file_set();
}

void TImportForm::Prepare() {
    accepted_ = false;
    show_file_set();
}

void TImportForm::show_file_set() {
    // Overwritten on every change, so Import starts with the set that the check boxes show.
    files_ = DeriveImportFileSet(file_name_edit_->text());
    const std::string* names[3] = {&files_.structures, &files_.alt_names,
                                   &files_.uniprot_terminal_names};
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        const bool present = !names[i]->empty();
        any = any || present;
        check_boxes_[i]->setChecked(present);
        check_boxes_[i]->setText(
            QString::fromStdString(ImportFileCaption(kWhat[i].toStdString(), *names[i])));
    }
    // textChanged also reaches here during a run; the IsRunning test keeps import disabled then.
    import_button_->setEnabled(any && !driver_->IsRunning());
}

void TImportForm::Browse() {
    const QString chosen = dialogs_.ChooseFileToOpen(
        this, "Import database export file",
        "Database text export files (*.sdf *.sd *.tsv);;All files (*)", file_name_edit_->text());
    if (!chosen.isEmpty()) {
        file_name_edit_->setText(chosen);
    }
    // Called even when the chooser was cancelled, to pick up files that appeared or vanished since
    // the last check.
    show_file_set();
}

void TImportForm::Import() {
    // Derived again just before starting, so changes on disk since the last edit count. A set that
    // has become empty returns here without calling the driver.
    show_file_set();
    if (!import_button_->isEnabled()) {
        return;
    }
    try {
        driver_->Start(files_);
    } catch (const std::exception& error) {
        // Nothing has started when Start throws, so the boxes stay disabled and the error is
        // shown.
        for (QCheckBox* box : check_boxes_) {
            box->setEnabled(false);
        }
        dialogs_.ShowError(this, QString::fromUtf8(error.what()));
    }
}

void TImportForm::after_import() {
    for (QCheckBox* box : check_boxes_) {
        box->setEnabled(false);
    }
    // The first line is the header, so a size above one means at least one suggestion.
    if (driver_->Suggestions().size() > 1) {
        save_suggestions();
    }
}

void TImportForm::save_suggestions() {
    // The suggestions file is named after the structures file ("set.sdf" gives
    // "set.suggested.altnames.tsv"), so a set without one writes nothing.
    if (files_.structures.empty()) {
        return;
    }
    const QString file = QString::fromStdString(SuggestionsFileName(files_.structures));
    // Declining the overwrite leaves the existing file as it is and tells the user that the
    // suggestions were discarded.
    if (QFileInfo::exists(file) && !dialogs_.AskYesNo(this, "File exists",
                                                      "Suggested alternative names file \"" + file +
                                                          "\" already exists. Overwrite ?",
                                                      rendering::TUserDialogs::Icon::kWarning)) {
        dialogs_.ShowMessage(this, "Suggestions discarded",
                             "Alternative name suggestions discarded.",
                             rendering::TUserDialogs::Icon::kInformation);
        return;
    }
    try {
        // Lines are joined with CRLF and the last one is terminated too. A ClientError from
        // writing, such as a FIFO at that path, is shown and the success message skipped.
        client::WriteTextFile((driver_->Suggestions().join("\r\n") + "\r\n").toStdString(),
                              file.toStdString());
    } catch (const client::ClientError& error) {
        dialogs_.ShowError(this, QString::fromUtf8(error.what()));
        return;
    }
    dialogs_.ShowMessage(this, "Suggestions saved",
                         "Alternative name suggestions saved to file \"" + file +
                             "\". This file can be imported if you would like to resolve "
                             "duplicates and D-form duplicates via alternative names.",
                         rendering::TUserDialogs::Icon::kInformation);
}

}  // namespace quorvane::admin
