/*
 * Works out when a backup is due, makes a folder of its own for each backup and clears what killed
 * runs left, always through a descriptor of the destination that the writers' walk checked.
 * StartIfDue compares the stored latest date with today and shows the window. Showing starts a 10
 * ms timer whose RunBackup exports the database into a new BackupFolder, and a 5 s timer closes
 * the window afterwards. Only a successful export writes today's date back to the settings, so a
 * failed one is tried again the next time StartIfDue runs.
 */
#include "clients/admin/backup_form.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <cerrno>
#include <exception>
#include <string>
#include <vector>

#include "clients/admin/admin_settings.h"
#include "clients/admin/export_files.h"
#include "clients/rendering/user_dialogs.h"
#include "clients/shared/client_error.h"
#include "clients/shared/core_library.h"
#include "clients/shared/staging_folder.h"
#include "pathwalk/written_path.h"

namespace quorvane::admin {
namespace {

const QString kDateFormat = "yyyy-MM-dd";
// Matches the names BackupFolder makes, either the stamp alone or the stamp with an attempt suffix
// such as "_2"; other entries of the destination are never touched.
const QRegularExpression kBackupFolderName(R"(^\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}(_\d+)?$)");
// One hour: an empty backup folder unchanged for longer counts as left by a failed run.
constexpr qint64 kAbandonedAfterSeconds = 3600;

// Removes the empty folder `name` of the open folder while it is still the one `known` describes.
void remove_folder_if_same(int parent_fd, const std::string& name, const struct stat& known) {
    // The name is looked at again without following a link: a link now in its place is no
    // directory, and a folder renamed in has another device or inode, so neither is removed.
    struct stat now {};
    if (fstatat(parent_fd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(now.st_mode) &&
        now.st_dev == known.st_dev && now.st_ino == known.st_ino) {
        // The result is ignored, so a folder that still holds files stays.
        unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR);  // only when empty
    }
}

}  // namespace

QString BackupDueDate(const QString& latest_performed, int interval_days) {
    const QDate latest = QDate::fromString(latest_performed, kDateFormat);
    // An empty or malformed stored date yields an empty due date, which BackupIsDue treats as due.
    if (!latest.isValid()) {
        return QString();
    }
    return latest.addDays(interval_days).toString(kDateFormat);
}

bool BackupIsDue(const QString& today, const QString& due_date) {
    // The fixed-width yyyy-MM-dd form makes text order the same as date order, and an empty due
    // date compares below any today, so it is always due.
    return today.compare(due_date) >= 0;
}

BackupFolder::BackupFolder(const QString& destination, const QDateTime& now) {
    const std::string refused =
        "Unable to create a backup folder in \"" + destination.toStdString() + "\"";
    // Made in the folder that the writers' walk checked, never through a link they refuse.
    pathwalk::WrittenPath parent = pathwalk::ResolveWrittenPath(destination.toStdString() + "/.");
    // A refused path is reported with the walk's reason, before anything is made.
    if (!parent.refused.empty()) {
        throw client::ClientError(refused + ": " + parent.refused + ".");
    }
    const QString stamp = now.toString("yyyy-MM-dd_HH-mm-ss");
    // There are at most 99 tries: the bare stamp, then stamp_2 up to stamp_99. An invalid parent
    // descriptor skips the loop and throws below.
    for (int attempt = 1; parent.folder.valid() && attempt < 100; ++attempt) {
        const QString name = attempt == 1 ? stamp : stamp + "_" + QString::number(attempt);
        name_ = name.toStdString();
        // mkdir fails when the folder exists, so two backups never share one.
        if (mkdirat(parent.folder.get(), name_.c_str(), 0777) == 0) {
            // The identity of the folder just made is kept so that RemoveIfEmpty later removes
            // this folder and no other; when it cannot be read, the constructor gives up and
            // throws.
            if (fstatat(parent.folder.get(), name_.c_str(), &made_, AT_SYMLINK_NOFOLLOW) != 0) {
                break;
            }
            // The checked parent's descriptor is kept for RemoveIfEmpty, which works relative to
            // it rather than to the path.
            parent_ = std::move(parent.folder);
            path_ = QDir(destination).filePath(name);
            return;
        }
        // Only a name clash moves on to the next suffix; any other failure throws at once.
        if (errno != EEXIST) {
            break;
        }
    }
    throw client::ClientError(refused + ".");
}

void BackupFolder::RemoveIfEmpty() const noexcept {
    remove_folder_if_same(parent_.get(), name_, made_);
}

namespace {

// The backup folders named as this program names them in the checked destination.
std::vector<std::string> backup_folder_names(int destination_fd) {
    std::vector<std::string> names;
    // A new descriptor of the same folder is opened because closedir closes the one fdopendir was
    // given, and the caller's descriptor must stay open for the removals that follow.
    const int listed = openat(destination_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* folder = listed >= 0 ? fdopendir(listed) : nullptr;
    // An unreadable folder gives no names, so nothing is removed.
    if (folder == nullptr) {
        if (listed >= 0) {
            close(listed);
        }
        return names;
    }
    while (const dirent* entry = readdir(folder)) {
        if (kBackupFolderName.match(QString::fromUtf8(entry->d_name)).hasMatch()) {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(folder);
    return names;
}

}  // namespace

void RemoveAbandonedBackups(const QString& destination) {
    // Acts in the folder that the writers' walk checked, whatever is renamed meanwhile: nothing
    // is removed through a link they refuse.
    const pathwalk::WrittenPath parent =
        pathwalk::ResolveWrittenPath(destination.toStdString() + "/.");
    if (!parent.refused.empty() || !parent.folder.valid()) {
        return;
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const std::string& name : backup_folder_names(parent.folder.get())) {
        // With O_NOFOLLOW, an entry named like a backup that is a link is not opened and so is
        // skipped.
        const pathwalk::Descriptor folder(openat(parent.folder.get(), name.c_str(),
                                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (!folder.valid() || fstat(folder.get(), &info) != 0) {
            continue;
        }
        // The folder's identity and time are read before its staging folders are cleared. Clearing
        // at least one is reason enough to try removing the folder, which succeeds only when
        // nothing else is left in it.
        const bool emptied = client::RemoveAbandonedTemporaries(folder.get()) > 0;
        // An empty folder may be a live backup's that has just been made.
        const bool old = now - info.st_mtim.tv_sec > kAbandonedAfterSeconds;
        // Example: a folder last changed 3601 s before now is old, but one changed exactly 3600 s
        // before is not, since the comparison is strict.
        if (emptied || old) {
            remove_folder_if_same(parent.folder.get(), name, info);
        }
    }
}

TBackupForm::TBackupForm(client::CoreLibrary& core, rendering::TUserDialogs& dialogs,
                         QWidget* main_window)
    : QWidget(main_window, Qt::Tool | Qt::WindowStaysOnTopHint),
      core_(core),
      dialogs_(dialogs),
      main_window_(main_window) {
    setWindowTitle("Database backup");
    // 200 of 255 opaque, about 78 percent.
    setWindowOpacity(200.0 / 255.0);
    resize(291, 47);
    progress_label_ = new QLabel("Running backup...");
    progress_label_->setObjectName("ProgressLabel");
    QFont font = progress_label_->font();
    font.setPointSize(14);
    font.setBold(true);
    progress_label_->setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(progress_label_);

    // Both timers fire once. The start timer lets the show event finish before the export runs in
    // the same thread, and the close timer hides the window afterwards.
    start_timer_.setSingleShot(true);
    start_timer_.setInterval(10);
    close_timer_.setSingleShot(true);
    close_timer_.setInterval(5000);
    connect(&start_timer_, &QTimer::timeout, this, &TBackupForm::RunBackup);
    connect(&close_timer_, &QTimer::timeout, this, &QWidget::close);
}

void TBackupForm::StartIfDue() {
    auto settings = OpenSettings();
    const QString due =
        BackupDueDate(QString::fromStdString(ReadBackupState(*settings).latest_performed),
                      ReadOptionsSettings(*settings).backup_interval_days);
    // One moment serves both the due test and, in back_up, the folder's stamp and the files' date,
    // so these agree even across midnight.
    started_ = QDateTime::currentDateTime();
    // When no backup is due, the window stays hidden, so neither timer starts and no backup runs.
    if (BackupIsDue(started_.date().toString(kDateFormat), due)) {
        progress_label_->setText("Running backup...");
        show();
    }
}

void TBackupForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each showing starts a backup through the start timer.
    start_timer_.start();
    if (main_window_ != nullptr) {
        // Focus goes back to the main window, since the tool window only reports progress.
        main_window_->activateWindow();
    }
}

void TBackupForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Closed is emitted on every hide, including the close timer's close, whether the backup
    // worked or not.
    emit Closed();
}

void TBackupForm::RunBackup() {
    // Stopped so that a direct call does not run the backup a second time when the timer fires.
    start_timer_.stop();
    // The close timer starts before the work, so the window goes away after a failure too.
    close_timer_.start();
    try {
        // Any std::exception ends in an error box rather than leaving this slot.
        back_up();
    } catch (const std::exception& error) {
        dialogs_.ShowError(this, "Error running backup:\n\n" + QString::fromUtf8(error.what()));
    }
}

void TBackupForm::back_up() {
    auto settings = OpenSettings();
    const QString destination =
        QString::fromStdString(ReadOptionsSettings(*settings).backup_destination);
    // A missing or non-folder destination throws before anything is removed or made.
    if (destination.isEmpty() || !QFileInfo(destination).isDir()) {
        throw client::ClientError(
            "Invalid backup destination directory. Please correct this in Tools->Options.");
    }
    // Leftovers of killed runs are cleared before this run's folder exists, so this run's folder
    // cannot be taken for one of them.
    RemoveAbandonedBackups(destination);
    const QString today = started_.date().toString(kDateFormat);
    const BackupFolder made(destination, started_);
    const QDir folder(made.Path());
    // All three exports are named by the day and share the stamped folder, for example today's
    // date followed by ".sdf", ".altnames.tsv" or ".uniterms.tsv".
    const auto file = [&](const QString& extension) {
        return folder.filePath(today + extension).toStdString();
    };
    try {
        ExportDatabase(core_, CurrentDatabaseFile(core_),
                       {file(".sdf"), file(".altnames.tsv"), file(".uniterms.tsv")}, false, "");
    } catch (...) {
        // The folder is this run's own; what the export had made in it has gone with it. It is
        // removed where it was made, whatever is renamed or linked meanwhile.
        made.RemoveIfEmpty();
        throw;
    }
    progress_label_->setText("Backup completed.");
    // The state is read again rather than kept from before the export, and written only after the
    // export succeeded, so a failed backup leaves the due date as it was.
    BackupState state = ReadBackupState(*settings);
    state.latest_performed = today.toStdString();
    WriteBackupState(*settings, state);
    SaveSettings(*settings);
}

}  // namespace quorvane::admin
