/*
 * Reads clipboard text once the dialog is shown and has the core library turn it into SD text of
 * the modifications it defines inline. It lists them in an editable grid whose structure column is
 * drawn by a delegate that caches the core library's pictures. Import reads the rows back, cut to
 * each column's limit, checks them with CheckClipboardModifications and writes ids and statuses
 * into the grid. After an optional confirmation, it writes the records to an SD file in a fresh
 * temporary folder that the import driver reads. The folder lives in import_folder_ until the
 * driver reports Finished, or until a start fails while no import is open.
 */
#include "clients/admin/import_from_clipboard_form.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "clients/admin/abstract_data_module.h"
#include "clients/admin/filling_column.h"
#include "clients/admin/grid_pictures.h"
#include "clients/admin/sqlite_data_module_v5.h"
#include "clients/rendering/user_dialogs.h"
#include "clients/shared/client_error.h"
#include "clients/shared/core_library.h"
#include "clients/shared/cursor_guard.h"
#include "clients/shared/sd_file_writer.h"
#include "core/api/vantrel_desktop.h"

namespace quorvane::admin {
namespace {

// Header captions, indexed by the Column enum and in its order.
const char* const kColumnNames[] = {
    "ID",           "PRIMARY_NAME",      "MOLFILE",  "STRUCTURE_KEY_UNIQUE_EXTRA",
    "RESIDUE_CODE", "TERMINAL_ENDPOINT", "COMMENTS", "STATUS"};
// Why the dialog closes with nothing to import.
const QString kNoClipboardText =
    "The clipboard holds no text to import. Copy a protein text whose modifications are defined "
    "inline, then choose Import from clipboard again.";
// Shown by give_up when the clipboard text converts to no records at all.
const QString kNoInlineDefinitions =
    "There is nothing to import: the text on the clipboard defines no modification inline.";
// The longest text each column takes.
const int kColumnSizes[] = {40, 256, 0, 256, 1, 1, 512, 512};

// The status cell's colour by the status's first word; none for others.
QBrush status_brush(const QString& status) {
    // Prefix tests are case-sensitive. A status matching none of them, such as "OK.", gets
    // NoBrush, so show_status clears a colour left by an earlier check.
    if (status.startsWith("HINT:")) {
        return QColor(0xA6, 0xCA, 0xF0);
    }
    if (status.startsWith("WARNING:")) {
        return QColor(Qt::yellow);
    }
    if (status.startsWith("ERROR:")) {
        return QColor(Qt::red);
    }
    return Qt::NoBrush;
}

// Draws the molfile column as structure pictures, each record as a chain of its kind would place
// it; a molfile the core library cannot draw so (a residue record numbered the wrong way round
// among them) shows the reason in the cell.
class StructureDelegate : public QStyledItemDelegate {
  public:
    // Holds the data module by reference, so the module must outlive the grid that owns this
    // delegate.
    StructureDelegate(TAbstractDataModule& data, QObject* parent)
        : QStyledItemDelegate(parent), data_(data) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The mode depends on selection, on whether this is the view's current cell, and on view
        // focus. When option.widget is not an item view, the last two count as false.
        const bool selected = option.state & QStyle::State_Selected;
        const QBrush background = selected ? option.palette.highlight() : option.palette.base();
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        const CellPictureMode mode =
            PictureModeOf(selected, view != nullptr && view->currentIndex() == index,
                          view != nullptr && view->hasFocus());
        // At most one core library call per distinct key. Later paints of the same cell read the
        // cache.
        const Picture& picture = picture_of(index);
        // An empty error means render_info is usable; otherwise the reason is drawn as text.
        if (picture.error.isEmpty()) {
            DrawStructureCell(picture.render_info, mode, *painter, option.rect, background);
        } else {
            DrawTextCell(picture.error, mode, *painter, option.rect, background);
        }
    }

  private:
    // Exactly one member is filled: render_info on success, error on failure.
    struct Picture {
        std::string render_info;
        QString error;
    };

    // The core library's answer for a molfile of a kind never changes; the grid asks on every
    // paint.
    const Picture& picture_of(const QModelIndex& index) const {
        const QString molfile = index.data().toString();
        const QString residue_code =
            index.siblingAtColumn(TImportFromClipboardForm::kResidueCode).data().toString();
        const QString terminal_endpoint =
            index.siblingAtColumn(TImportFromClipboardForm::kTerminalEndpoint).data().toString();
        // The key joins both code cells and the molfile with newlines. Editing a row's residue
        // code or terminal endpoint therefore yields a new picture rather than a stale one, e.g.
        // "K\n \n<molfile>" versus " \nN\n<molfile>".
        const QString key = residue_code + '\n' + terminal_endpoint + '\n' + molfile;
        if (!pictures_.contains(key)) {
            // Failures are cached too, so a molfile the library refuses is not retried on every
            // paint.
            try {
                pictures_.insert(key, {data_.GetPlacedRenderInfo(molfile.toStdString(),
                                                                 residue_code.toStdString(),
                                                                 terminal_endpoint.toStdString()),
                                       {}});
            } catch (const std::exception& error) {
                // The stored reason has its error class stripped by WithoutErrorClass.
                pictures_.insert(
                    key, {{}, QString::fromStdString(client::WithoutErrorClass(error.what()))});
            }
        }
        // The reference points into the hash and is used at once by paint, before any later
        // insert. The cache is never cleared for the delegate's life.
        return pictures_[key];
    }

    TAbstractDataModule& data_;
    // Mutable because picture_of is const, as paint requires.
    mutable QHash<QString, Picture> pictures_;
};

}  // namespace

// Every status is reset to OK first, so nothing from a previous check survives. The name is
// upper-cased and trimmed before the prefix tests, so "  unknown_3" matches. For the test's four
// records the result is 2.
int CheckClipboardModifications(std::vector<ClipboardModification>& records) {
    int issues = 0;
    for (ClipboardModification& record : records) {
        record.status = kStatusOk;
        if (record.id.empty()) {
            // Only empty ids are replaced; an id already present is kept.
            record.id = NewRecordId();
        }
        const QString name = QString::fromStdString(record.primary_name).toUpper().trimmed();
        // "Unknown" without the underscore stays OK.
        if (name.startsWith("UNKNOWN_")) {
            record.status = "HINT: You should rename the structure before saving it.";
        }
        // Tested after the hint, so an error status would overwrite a hint.
        if (name.startsWith("._INLINE_")) {
            record.status =
                "ERROR: You cannot save a structure having a name that starts with "
                "\"._inline_\".";
        }
        // Each record counts at most once, whatever its status says.
        if (record.status != kStatusOk) {
            ++issues;
        }
    }
    return issues;
}

TImportFromClipboardForm::TImportFromClipboardForm(client::CoreLibrary& core,
                                                   TAbstractDataModule& data,
                                                   rendering::TUserDialogs& dialogs,
                                                   QWidget* parent)
    : TImportDialog(core, dialogs, "Import", parent), core_(core) {
    setWindowTitle("Import modifications from clipboard");
    resize(1020, 544);

    // No rows at first, one column per Column value; owned by the dialog.
    records_ = new QStandardItemModel(0, kColumnCount, this);
    for (int column = 0; column < kColumnCount; ++column) {
        records_->setHeaderData(column, Qt::Horizontal, kColumnNames[column]);
    }
    // No parent yet; the splitter added below takes it.
    grid_ = new QTableView;
    grid_->setObjectName("ModsGrid");
    grid_->setModel(records_);
    // Only the molfile column is drawn as pictures. The delegate is parented to the grid.
    grid_->setItemDelegateForColumn(kMolfile, new StructureDelegate(data, grid_));
    // 100-pixel rows leave room for the pictures and for wrapped status text; Interactive lets the
    // user resize rows.
    grid_->verticalHeader()->setDefaultSectionSize(100);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid_->setColumnWidth(kMolfile, 160);
    // Every caption whole: they are the names the user matches with the file set's items.
    for (int column = 0; column < kColumnCount; ++column) {
        // The molfile column keeps its fixed 160 pixels.
        if (column != kMolfile) {
            grid_->setColumnWidth(column, grid_->horizontalHeader()->sectionSizeHint(column));
        }
    }
    // The status takes the width left; its longer texts wrap in the high rows.
    grid_->setColumnWidth(kStatus, 200);
    new TFillingColumn(*grid_, kStatus);

    auto* log_panel = new QWidget;
    auto* log_layout = new QVBoxLayout(log_panel);
    log_layout->setContentsMargins(0, 0, 0, 0);
    auto* log_label = new QLabel("Import log");
    log_label->setBuddy(log_);
    log_layout->addWidget(log_label);
    log_layout->addWidget(log_);

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(grid_);
    splitter->addWidget(log_panel);
    // The grid gets two thirds of any extra height, the log one third.
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 1);

    auto* buttons = new QHBoxLayout;
    // These four buttons go at the left in this order. The close button sits alone at the right,
    // after the stretch.
    for (QPushButton* each : {import_button_, cancel_button_, accept_button_, discard_button_}) {
        buttons->addWidget(each);
    }
    buttons->addStretch();
    buttons->addWidget(close_button_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    // The SD file is needed only while the records are read.
    connect(driver_, &TImportDriver::Finished, this, [this] { import_folder_.reset(); });
    connect(import_button_, &QPushButton::clicked, this, &TImportFromClipboardForm::Import);

    // A 10 ms single shot started from showEvent, so the clipboard is read after the dialog is on
    // screen rather than inside the show.
    show_timer_ = new QTimer(this);
    show_timer_->setSingleShot(true);
    show_timer_->setInterval(10);
    connect(show_timer_, &QTimer::timeout, this, &TImportFromClipboardForm::LoadClipboard);
}

TImportFromClipboardForm::~TImportFromClipboardForm() = default;

void TImportFromClipboardForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Every show restarts the timer, so each reopening reads the clipboard afresh.
    show_timer_->start();
}

void TImportFromClipboardForm::LoadClipboard() {
    // Stops a pending shot when this is called directly, so the clipboard is not read twice.
    show_timer_->stop();
    const auto busy = client::NewCursorGuard();
    // State from an earlier load or import is cleared before reading: accepted flag, accept and
    // discard buttons, log and rows.
    accepted_ = false;
    accept_button_->setEnabled(false);
    discard_button_->setEnabled(false);
    log_->clear();
    records_->removeRows(0, records_->rowCount());
    try {
        const QString text = QGuiApplication::clipboard()->text();
        // Whitespace-only text counts as no text.
        if (text.trimmed().isEmpty()) {
            give_up(kNoClipboardText);
        } else if (!show_records(ReadClipboardModifications(core_.CoreUnaryProteinFunc(
                       text.toStdString(), VNTLDSK_INLINE_MODS, "inline-mod-format=sdfile")))) {
            give_up(kNoInlineDefinitions);
        }
    } catch (const std::exception& error) {
        QDialog::reject();
        dialogs_.ShowError(parentWidget(), QString::fromStdString(client::WithReadSourceNamed(
                                               client::WithoutErrorClass(error.what()),
                                               "the text on the clipboard")));
    }
    // Emitted on every path, failures included.
    emit ClipboardLoaded();
}

void TImportFromClipboardForm::give_up(const QString& reason) {
    // Rejected first, so the note appears over the parent with this dialog already closed.
    QDialog::reject();
    dialogs_.ShowMessage(parentWidget(), windowTitle(), reason,
                         rendering::TUserDialogs::Icon::kInformation);
}

bool TImportFromClipboardForm::show_records(const std::vector<ClipboardModification>& records) {
    // The pointer list must follow the Column order, because row[kMolfile] indexes into it.
    for (const ClipboardModification& record : records) {
        QList<QStandardItem*> row;
        for (const std::string* value :
             {&record.id, &record.primary_name, &record.molfile, &record.unique_extra_key,
              &record.residue_code, &record.terminal_endpoint, &record.comments, &record.status}) {
            row.append(new QStandardItem(QString::fromStdString(*value)));
        }
        // The molfile cell is read-only; the grid shows it only as a picture.
        row[kMolfile]->setEditable(false);
        records_->appendRow(row);
    }
    // With no records no rows are added and the result is false.
    return !records.empty();
}

// Reads every grid row in order, including the user's edits. The status column is not read back.
std::vector<ClipboardModification> TImportFromClipboardForm::grid_records() const {
    std::vector<ClipboardModification> records;
    for (int row = 0; row < records_->rowCount(); ++row) {
        const auto text = [&](int column) {
            QString value = records_->item(row, column)->text();
            // A limit of 0 means no limit, so molfiles are never cut. The residue code's limit of
            // 1 turns "AB" into "A". Limits count UTF-16 units.
            if (kColumnSizes[column] > 0) {
                value.truncate(kColumnSizes[column]);
            }
            return value.toStdString();
        };
        ClipboardModification record;
        record.id = text(kId);
        record.primary_name = text(kPrimaryName);
        record.molfile = text(kMolfile);
        record.unique_extra_key = text(kUniqueExtraKey);
        record.residue_code = text(kResidueCode);
        record.terminal_endpoint = text(kTerminalEndpoint);
        record.comments = text(kComments);
        records.push_back(record);
    }
    return records;
}

void TImportFromClipboardForm::show_status(int row, const std::string& status) {
    QStandardItem* item = records_->item(row, kStatus);
    item->setText(QString::fromStdString(status));
    // The colour follows the text's prefix via status_brush.
    item->setBackground(status_brush(item->text()));
}

void TImportFromClipboardForm::Import() {
    try {
        const auto busy = client::NewCursorGuard();
        // The checked records are what the grid holds now, edits included.
        std::vector<ClipboardModification> records = grid_records();
        const int issues = CheckClipboardModifications(records);
        // Rows of records and grid match one to one, so new ids and statuses go back to the rows
        // they came from.
        for (int row = 0; row < static_cast<int>(records.size()); ++row) {
            records_->item(row, kId)->setText(QString::fromStdString(records[row].id));
            show_status(row, records[row].status);
        }
        // The question is asked only when some record has an issue. Answering No returns before
        // any file is written. Records with errors are not filtered out when the user goes on.
        if (issues > 0 &&
            !dialogs_.AskYesNo(this, "Data validated with issues",
                               QString("You have %1 records with hints, warnings, or errors. It "
                                       "is a good idea to inspect and correct these records "
                                       "before saving them in the database.\n"
                                       "Would you like to continue anyway ?")
                                   .arg(issues),
                               rendering::TUserDialogs::Icon::kWarning)) {
            return;
        }
        driver_->Start({write_import_file(records), "", ""});
    } catch (const std::exception& error) {
        // While the driver reports an import open, its folder is left alone. Otherwise a folder
        // made for a run that never started is removed.
        if (!driver_->IsOpen()) {
            import_folder_.reset();
        }
        // Shown as thrown, without the error-class stripping LoadClipboard applies.
        dialogs_.ShowError(this, QString::fromUtf8(error.what()));
    }
}

std::string TImportFromClipboardForm::write_import_file(
    const std::vector<ClipboardModification>& records) {
    // Checked before anything is created, so a refusal leaves the open import's folder untouched.
    if (driver_->IsOpen()) {
        throw client::ClientError(
            "You must accept or discard the changes of the previous import first.");
    }
    // A private folder of its own: nobody else can put a file where the import reads.
    import_folder_ = std::make_unique<QTemporaryDir>();
    if (!import_folder_->isValid()) {
        throw client::ClientError("Unable to create a temporary folder: " +
                                  import_folder_->errorString().toStdString());
    }
    // The fixed name is enough, as the folder is new for each import.
    const std::string file = import_folder_->filePath("ModDataImport.sdf").toStdString();
    client::SDFileWriter writer(file);
    for (const ClipboardModification& record : records) {
        // Each record is its molfile, then its fields, then the record end. The type field comes
        // from TypeOf; residue code and terminal endpoint are not written as fields of their own.
        writer.WriteMolfile(record.molfile);
        writer.WriteField("id", record.id);
        writer.WriteField("primary_name", record.primary_name);
        writer.WriteField("type", TypeOf(record));
        writer.WriteField("unique_extra_key", record.unique_extra_key);
        writer.WriteField("comments", record.comments);
        writer.EndRecord();
    }
    // Closed before the path is returned, so the file is complete when the driver reads it.
    writer.Close();
    return file;
}

}  // namespace quorvane::admin
