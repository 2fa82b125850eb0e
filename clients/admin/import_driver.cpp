#include "clients/admin/import_driver.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <exception>

#include "clients/rendering/user_dialogs.h"
#include "clients/shared/client_error.h"
#include "clients/shared/core_library.h"
#include "clients/shared/cursor_guard.h"
#include "clients/shared/staging_folder.h"

namespace quorvane::admin {

namespace {

// Records run this long before the window has its turn: long enough that repainting and laying
// out the log cost little beside the records, short enough that the window answers at once.
constexpr qint64 kSliceMilliseconds = 50;

using namespace Qt::StringLiterals;

}  // namespace

TImportDriver::TImportDriver(client::CoreLibrary& core, rendering::TUserDialogs& dialogs,
                             ImportControls controls, QObject* parent)
    : QObject(parent), core_(core), dialogs_(dialogs), controls_(controls) {
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &TImportDriver::import_slice);
    connect(controls_.cancel, &QPushButton::clicked, this, &TImportDriver::Cancel);
    connect(controls_.accept, &QPushButton::clicked, this,
            [this] { answer(&TImportDriver::Accept); });
    connect(controls_.discard, &QPushButton::clicked, this,
            [this] { answer(&TImportDriver::Discard); });
    controls_.cancel->setEnabled(false);
    controls_.accept->setEnabled(false);
    controls_.discard->setEnabled(false);
}

void TImportDriver::answer(void (TImportDriver::*decision)()) {
    dialogs_.ShowErrorsOf(controls_.form, [&] { (this->*decision)(); });
}

bool TImportDriver::RefuseClose() {
    if (!IsOpen()) {
        return false;
    }
    dialogs_.ShowMessage(controls_.form, "Import in progress",
                         "You must accept or discard database changes first.",
                         rendering::TUserDialogs::Icon::kError);
    return true;
}

TImportDriver::~TImportDriver() = default;

bool TImportDriver::IsOpen() const {
    return IsRunning() || controls_.accept->isEnabled() || controls_.discard->isEnabled();
}

void TImportDriver::Start(const ImportFileSet& files) {
    if (IsOpen()) {
        throw client::ClientError(
            "You must accept or discard the changes of the previous import first.");
    }
    const auto busy = client::NewCursorGuard();
    suggestions_ = QStringList{AltNameSuggestionHeader()};
    controls_.log->clear();
    pending_log_.clear();
    // A set that an export killed between its renames left part new and part old is completed
    // first; the library refuses to read one that is still pending.
    client::CompletePendingSets({files.structures, files.alt_names, files.uniprot_terminal_names});
    core_.CoreBeginImport(files.structures, files.alt_names, files.uniprot_terminal_names);
    set_controls_enabled(false);
    controls_.cancel->setEnabled(true);
    cancel_requested_ = false;
    records_stored_ = 0;
    records_refused_ = 0;
    AddLogLine(*controls_.log, LogTimeStamp() + "Import starting.", LogStyle::kHeading);
    busy_ = std::make_unique<client::TCursorGuard>(QCursor(Qt::BusyCursor));
    timer_.start();
}

void TImportDriver::import_slice() {
    QElapsedTimer slice;
    slice.start();
    do {
        if (cancel_requested_) {
            finish_cancelled();
            return;
        }
        if (!import_record()) {
            return;
        }
    } while (!slice.hasExpired(kSliceMilliseconds));
    flush_log();
}

bool TImportDriver::import_record() {
    bool more = true;
    char data_type = 'R';
    char action = 'S';
    try {
        const std::string message = core_.CoreImportRecord(more, data_type, action);
        if (!message.empty()) {
            log_record(data_type, action, QString::fromStdString(message));
        }
        if (action == 'I' || action == 'U') {
            ++records_stored_;
        } else if (action == 'E' && !message.empty()) {  // the last call repeats the action
            ++records_refused_;
        }
    } catch (const std::exception& error) {
        finish_failed(QString::fromUtf8(error.what()));
        return false;
    }
    emit RecordLogged();
    if (!more) {
        finish_completed();
        return false;
    }
    return true;
}

void TImportDriver::log(const QString& text, LogStyle style) {
    pending_log_.push_back({text, style});
}

void TImportDriver::flush_log() {
    AddLogLines(*controls_.log, pending_log_);
    pending_log_.clear();
}

void TImportDriver::log_record(char data_type, char action, const QString& message) {
    // A record left as it is because its row already holds it needs no attention.
    const bool unchanged = action == 'S' && message.endsWith(" record unchanged."_L1);
    const QString type = DataTypeWord(data_type);
    const QString done = ActionWord(action);
    // Built in one allocation: a line is made for every record.
    QString line;
    line.reserve(type.size() + done.size() + message.size() + 3);
    line += type;
    line += u' ';
    line += done;
    line += ": "_L1;
    line += message;
    log(line, unchanged ? LogStyle::kRecord : StyleOfAction(action));
    if (action != 'E') {
        return;
    }
    if (message.contains("duplicate of the D-form")) {
        log("  D-form alternative name suggested.", LogStyle::kError);
        if (const auto line = AltNameSuggestion(message, "d")) {
            suggestions_.append(*line);
        }
    } else if (message.contains("duplicate of")) {
        log("  Alternative name entry suggested.", LogStyle::kError);
        if (const auto line = AltNameSuggestion(message + " ", "")) {
            suggestions_.append(*line);
        }
    }
}

void TImportDriver::end_run() {
    flush_log();
    timer_.stop();
    busy_.reset();
    set_controls_enabled(true);
    controls_.cancel->setEnabled(false);
}

void TImportDriver::finish_completed() {
    end_run();
    if (records_stored_ == 0) {
        finish_unchanged();
        return;
    }
    controls_.accept->setEnabled(true);
    AddLogLine(*controls_.log,
               completed_line() + "The above database changes must be accepted or discarded.",
               LogStyle::kHeading);
    emit Finished();
}

// Refused records are easily lost among thousands of lines: the last line counts them.
QString TImportDriver::completed_line() const {
    QString line = LogTimeStamp() + "Import completed. ";
    if (records_refused_ == 1) {
        line += "1 record was refused (shown in red above). ";
    } else if (records_refused_ > 1) {
        line += QString("%1 records were refused (shown in red above). ").arg(records_refused_);
    }
    return line;
}

bool TImportDriver::roll_back() {
    controls_.accept->setEnabled(false);
    controls_.discard->setEnabled(false);
    try {
        core_.CoreEndImport(false);
    } catch (const std::exception& error) {
        // The transaction may still be open: leave discard as the way out.
        controls_.discard->setEnabled(true);
        emit Finished();
        dialogs_.ShowError(controls_.form, QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

void TImportDriver::finish_unchanged() {
    // With every record refused, skipped or unchanged there is nothing to decide: the run ends
    // here without a change.
    if (!roll_back()) {
        return;
    }
    AddLogLine(*controls_.log,
               completed_line() +
                   "No record was created or updated: there is nothing to accept, and the "
                   "database has not been changed.",
               LogStyle::kHeading);
    emit Finished();
}

void TImportDriver::finish_cancelled() {
    end_run();
    if (!roll_back()) {
        return;
    }
    AddLogLine(*controls_.log,
               LogTimeStamp() + "Import cancelled by user. Database has not been changed.",
               LogStyle::kError);
    emit Finished();
}

void TImportDriver::finish_failed(const QString& error) {
    // Accepting now would commit the records written before the failure; roll them back.
    end_run();
    controls_.accept->setEnabled(false);
    controls_.discard->setEnabled(false);
    try {
        core_.CoreEndImport(false);
        AddLogLine(*controls_.log, LogTimeStamp() + "Import failed. Database has not been changed.",
                   LogStyle::kError);
    } catch (const std::exception&) {
        controls_.discard->setEnabled(true);
        AddLogLine(*controls_.log, LogTimeStamp() + "Import failed. The changes must be discarded.",
                   LogStyle::kError);
    }
    emit Finished();
    dialogs_.ShowError(controls_.form, error);
}

void TImportDriver::Accept() {
    try {
        core_.CoreEndImport(true);
    } catch (const std::exception&) {
        // Nothing was committed (a full disk, a lock held too long), and SQLite may have ended
        // the transaction already: roll back what is left, so that the window asks no more.
        controls_.accept->setEnabled(false);
        try {
            core_.CoreEndImport(false);
            controls_.discard->setEnabled(false);
            AddLogLine(*controls_.log,
                       LogTimeStamp() +
                           "Database changes could not be saved. Database has not been changed.",
                       LogStyle::kError);
        } catch (const std::exception&) {
            AddLogLine(*controls_.log,
                       LogTimeStamp() +
                           "Database changes could not be saved. The changes must be discarded.",
                       LogStyle::kError);
        }
        throw;
    }
    controls_.accept->setEnabled(false);
    controls_.discard->setEnabled(false);
    AddLogLine(*controls_.log, "Database changes accepted.", LogStyle::kAccepted);
    emit ChangesAccepted();
}

void TImportDriver::Discard() {
    core_.CoreEndImport(false);
    controls_.accept->setEnabled(false);
    controls_.discard->setEnabled(false);
    AddLogLine(*controls_.log, "Database changes discarded.", LogStyle::kDiscarded);
}

void TImportDriver::set_controls_enabled(bool enabled) {
    for (QLineEdit* edit : controls_.form->findChildren<QLineEdit*>()) {
        edit->setEnabled(enabled);
    }
    // Push buttons and check boxes.
    for (QAbstractButton* button : controls_.form->findChildren<QAbstractButton*>()) {
        button->setEnabled(enabled);
    }
}

}  // namespace quorvane::admin
