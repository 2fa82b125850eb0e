#pragma once
// The automatic backup when the program closes: a small tool window that stays on top while
// the database is exported into a folder of its own under the backup destination, and closes
// itself a few seconds later whatever happened.

#include <sys/stat.h>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <string>

#include "clients/rendering/user_dialogs.h"
#include "pathwalk/written_path.h"

class QLabel;

namespace quorvane::client {
class CoreLibrary;
}

namespace quorvane::admin {

// The date from which the next backup is due, "yyyy-MM-dd": the latest backup's date plus the
// interval; empty (always due) when no valid date is stored.
QString BackupDueDate(const QString& latest_performed, int interval_days);
// Due when today is not before the due date, compared as texts.
bool BackupIsDue(const QString& today, const QString& due_date);

// A new folder for one backup under the destination, named by the time
// ("yyyy-MM-dd_HH-mm-ss", then "_2", "_3" ... when one of that name exists), made in the
// destination as the writers' walk checked it (ClientError when it cannot be made).
class BackupFolder {
  public:
    BackupFolder(const QString& destination, const QDateTime& now);
    const QString& Path() const { return path_; }
    // Removes the folder when it is empty, in the folder it was made in and only while that
    // holds it under its name: never another folder that a link or a rename put there since.
    void RemoveIfEmpty() const noexcept;

  private:
    pathwalk::Descriptor parent_;
    std::string name_;
    struct stat made_ {};
    QString path_;
};

// What backups whose program was killed left under the destination: their staging folders in
// the backup folders (those no live program holds), and the backup folders that this leaves
// empty, or that are empty and untouched for an hour (a failed run of an earlier version).
void RemoveAbandonedBackups(const QString& destination);

class TBackupForm : public QWidget {
    Q_OBJECT

  public:
    TBackupForm(client::CoreLibrary& core, rendering::TUserDialogs& dialogs, QWidget* main_window);

    // Shows the window, which starts the backup, when a backup is due.
    void StartIfDue();
    // The time the window stays after the backup; 5000 ms unless a test shortens it.
    void SetCloseDelay(int milliseconds) { close_timer_.setInterval(milliseconds); }
    QLabel* ProgressLabel() const { return progress_label_; }

    // Runs the backup now (the start timer's work).
    void RunBackup();

  signals:
    void Closed();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void back_up();

    client::CoreLibrary& core_;
    rendering::TUserDialogs& dialogs_;
    QWidget* main_window_;
    QLabel* progress_label_ = nullptr;
    QTimer start_timer_;
    QTimer close_timer_;
    QDateTime started_;
};

}  // namespace quorvane::admin
