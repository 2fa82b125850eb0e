#pragma once
// Runs one import of a modification file set through the core library for a window: one
// database transaction, records in slices of 50 ms, one slice per turn of
// the event loop (a zero-interval timer, so the window repaints, scrolls and answers the cancel
// button between slices without re-entering the event loop), a coloured log line per record,
// added to the log once a slice, alternative-name suggestions for refused duplicates, and the
// user's decision to accept (commit) or discard (roll back) at the end.
//
// States: idle -> running (the window's controls disabled, cancel enabled) -> waiting for a
// decision (accept and discard enabled, the transaction open) -> idle. A cancelled import, and
// one that fails part way, is rolled back at once and goes back to idle with accept disabled,
// so that a half-written import can never be committed.

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "clients/admin/import_log.h"
#include "clients/rendering/user_dialogs.h"

class QPushButton;
class QPlainTextEdit;
class QWidget;

namespace quorvane::client {
class CoreLibrary;
class TCursorGuard;
}  // namespace quorvane::client

namespace quorvane::admin {

struct ImportControls {
    QWidget* form;  // whose edit boxes, buttons and check boxes are disabled while running
    QPlainTextEdit* log;
    QPushButton* cancel;
    QPushButton* accept;
    QPushButton* discard;
};

// An empty name stands for an absent file.
struct ImportFileSet {
    std::string structures;
    std::string alt_names;
    std::string uniprot_terminal_names;
};

// The driver answers the cancel, accept and discard buttons itself.
class TImportDriver : public QObject {
    Q_OBJECT

  public:
    TImportDriver(client::CoreLibrary& core, rendering::TUserDialogs& dialogs,
                  ImportControls controls, QObject* parent = nullptr);
    ~TImportDriver() override;

    // Begins the import and returns; the records follow on the event loop. Throws ClientError
    // while a previous import waits for a decision, or when the core library refuses the files
    // (nothing has changed then).
    void Start(const ImportFileSet& files);
    void Cancel() { cancel_requested_ = true; }
    void Accept();
    void Discard();

    bool IsRunning() const { return timer_.isActive(); }
    // Running, or waiting for the user's decision: the window must not close.
    bool IsOpen() const;
    // While the import is open: tells the user to accept or discard first and returns true.
    bool RefuseClose();
    // The header line and one line per suggestion of the latest import.
    const QStringList& Suggestions() const { return suggestions_; }

  signals:
    // After each record; the record's lines reach the log at the end of its slice.
    void RecordLogged();
    void ChangesAccepted();
    // The run has ended: completed (waiting for a decision), cancelled or failed.
    void Finished();

  private:
    void answer(void (TImportDriver::*decision)());
    void import_slice();
    // Imports one record; false when that ended the run.
    bool import_record();
    void log_record(char data_type, char action, const QString& message);
    void log(const QString& text, LogStyle style);
    void flush_log();
    void finish_completed();
    // "Import completed. " and, when records were refused, how many.
    QString completed_line() const;
    void finish_unchanged();
    void finish_cancelled();
    // Ends the import without its changes; false (with the error shown) when that failed.
    bool roll_back();
    void finish_failed(const QString& error);
    void set_controls_enabled(bool enabled);
    void end_run();

    client::CoreLibrary& core_;
    rendering::TUserDialogs& dialogs_;
    ImportControls controls_;
    QTimer timer_;
    bool cancel_requested_ = false;
    int records_stored_ = 0;   // records of the run inserted or updated: what Accept would keep
    int records_refused_ = 0;  // records of the run refused with a reason (action 'E')
    QStringList suggestions_;
    std::vector<LogEntry> pending_log_;  // lines of the slice that runs
    std::unique_ptr<client::TCursorGuard> busy_;
};

}  // namespace quorvane::admin
