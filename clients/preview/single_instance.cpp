/*
 * Keeps one preview window per user. InstanceFolder picks the folder that both sides use:
 * $XDG_RUNTIME_DIR, or a private folder under the temporary folder that is checked before use. The
 * first start wins TryLock and calls Listen, which turns each "close" or "reload" line on the
 * local socket into a callback. A later start that fails TryLock calls the static SendRequest with
 * the same folder, writes one line and ends. Listen first deletes any socket file at its path, so
 * only the lock holder should call it.
 */
#include "clients/preview/single_instance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>
#include <cstring>

#include "clients/shared/client_error.h"
#include "clients/shared/file_utils.h"

namespace quorvane::preview {
namespace {

constexpr char kLockName[] = "GlimpseTool.lock";
constexpr char kSocketName[] = "GlimpseTool.socket";
constexpr char kReloadLine[] = "reload\n";
constexpr char kCloseLine[] = "close\n";
constexpr int kRetryPauseMs = 50;
constexpr qint64 kMaxRequestLength = 64;

// Marked noreturn so callers can stop at the throw and need no return value after it.
[[noreturn]] void refuse(const std::string& folder, const std::string& reason) {
    throw client::ClientError("Cannot use the folder \"" + folder + "\": " + reason);
}

// The private folder under the shared temporary folder: ours alone, or not at all.
QString private_temp_folder() {
    // With uid 1000 this gives the temporary folder followed by "quorvane-1000"; the test expects
    // the temporary folder to end in a separator.
    const std::string folder =
        client::GetTempDir() + "quorvane-" + std::to_string(static_cast<long>(getuid()));
    // EEXIST is accepted so that the folder of an earlier start is reused; it then passes the same
    // checks as a new one.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        refuse(folder, std::strerror(errno));
    }
    struct stat info {};
    // lstat reports a symbolic link as the link itself, not its target, so a link fails the
    // S_ISDIR check below.
    if (lstat(folder.c_str(), &info) != 0) {
        refuse(folder, std::strerror(errno));
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid()) {
        refuse(folder, "it is not a folder of this user");
    }
    // Any group or other bit refuses the folder: 0700 passes, while 0750 or 0777 is refused.
    if ((info.st_mode & 077) != 0) {
        refuse(folder, "others may use it");
    }
    return QString::fromStdString(folder);
}

}  // namespace

// Compares the whole first argument only: "/close" matches, "/CLOSED" does not, and an empty list
// gives false.
bool IsCloseRequest(const QStringList& arguments) {
    return !arguments.isEmpty() &&
           arguments.front().compare(QLatin1String("/CLOSE"), Qt::CaseInsensitive) == 0;
}

QString InstanceFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An unset variable and an empty one both fall back; the runtime folder itself gets no checks.
    return runtime.isEmpty() ? private_temp_folder() : runtime;
}

SingleInstance::SingleInstance(const QString& folder)
    : folder_(folder), lock_(QDir(folder).filePath(kLockName)) {
    // Only a dead holder makes the lock stale: a window may run for days.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::TryLock() {
    // A timeout of 0 returns at once, false while a live process holds the lock.
    return lock_.tryLock(0);
}

QString SingleInstance::SocketPath() const {
    return QDir(folder_).filePath(kSocketName);
}

bool SingleInstance::Listen(std::function<void(PreviewRequest)> on_request) {
    // A socket file left by a holder that died would stop the new one from listening.
    QLocalServer::removeServer(SocketPath());
    server_ = new QLocalServer(this);
    // Lets only this user connect to the socket.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(SocketPath())) {
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this, on_request] {
        // One newConnection signal may stand for several clients, so every pending one is taken.
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [socket, on_request] {
                while (socket->canReadLine()) {
                    // readLine(64) returns at most 63 bytes, so a longer line arrives in pieces
                    // that match neither request; any other line is ignored and no answer is sent.
                    const QByteArray line = socket->readLine(kMaxRequestLength);
                    if (line == kCloseLine) {
                        on_request(PreviewRequest::kClose);
                    } else if (line == kReloadLine) {
                        on_request(PreviewRequest::kReload);
                    }
                }
                // A request is one short line: a longer one is no request, so stop reading.
                if (socket->bytesAvailable() > kMaxRequestLength) {
                    // More than 64 bytes with no complete line cannot hold a request, so the
                    // connection is dropped.
                    socket->abort();
                }
            });
        }
    });
    return true;
}

bool SingleInstance::SendRequest(const QString& folder, PreviewRequest request, int timeout_ms) {
    // Built the same way as SocketPath, so both sides meet at one file.
    const QString path = QDir(folder).filePath(kSocketName);
    QElapsedTimer timer;
    timer.start();
    do {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(timeout_ms)) {
            socket.write(request == PreviewRequest::kClose ? kCloseLine : kReloadLine);
            const bool sent = socket.waitForBytesWritten(timeout_ms);
            socket.disconnectFromServer();
            // True only means the line was written; the window's handling of it is not awaited.
            return sent;
        }
        // The window holds the lock but may not listen yet.
        QThread::msleep(kRetryPauseMs);
    } while (timer.elapsed() < timeout_ms);
    return false;
}

}  // namespace quorvane::preview
