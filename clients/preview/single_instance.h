#pragma once
// One preview window per user: the first start holds a lock file and listens on a local socket,
// both in the user's runtime folder; a later start finds the lock taken, sends its request to
// the running window and ends without waiting for an answer. A lock left by a process that died
// is taken over.

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLocalServer;

namespace quorvane::preview {

enum class PreviewRequest { kReload, kClose };

// The first argument (the program's name left out) is "/CLOSE" in any case.
bool IsCloseRequest(const QStringList& arguments);

// The folder of the lock and the socket: $XDG_RUNTIME_DIR, else "quorvane-<uid>" in the
// temporary folder, created with mode 0700. A folder there that is not the user's own private
// folder (another owner, a link, open to others) is refused with ClientError.
QString InstanceFolder();

class SingleInstance : public QObject {
  public:
    explicit SingleInstance(const QString& folder);
    ~SingleInstance() override;

    // True when this process now holds the lock (no window runs, or its holder died).
    bool TryLock();
    // Listens for requests of later starts; false when the socket cannot be opened.
    bool Listen(std::function<void(PreviewRequest)> on_request);
    QString SocketPath() const;

    // Sends the request to the running window, trying for up to timeout_ms while that window
    // is still starting. False when no window took it.
    static bool SendRequest(const QString& folder, PreviewRequest request, int timeout_ms);

  private:
    QString folder_;
    QLockFile lock_;
    QLocalServer* server_ = nullptr;
};

}  // namespace quorvane::preview
