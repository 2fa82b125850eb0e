#include "clients/shared/desktop_opener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <memory>

namespace quorvane::client {

namespace {

constexpr const char* kSchemes[] = {"file", "http", "https"};

}  // namespace

DesktopOpener::DesktopOpener(std::function<void(const QString&)> report, QObject* parent)
    : QObject(parent), report_(std::move(report)) {
    for (const char* scheme : kSchemes) {
        QDesktopServices::setUrlHandler(scheme, this, "open");
    }
}

DesktopOpener::~DesktopOpener() {
    // An xdg-open still running is ended with this object (the viewer it started stays); its
    // end reports nothing to a program that is going away.
    for (QProcess* process : findChildren<QProcess*>()) {
        process->disconnect(this);
    }
    for (const char* scheme : kSchemes) {
        QDesktopServices::unsetUrlHandler(scheme);
    }
}

void DesktopOpener::open(const QUrl& url) {
    const QString shown = url.isLocalFile() ? url.toLocalFile() : url.toString();
    // The error output goes to a file, not a pipe: the viewer that xdg-open starts inherits it
    // and may outlive this program.
    auto errors = std::make_shared<QTemporaryFile>();
    if (!errors->open()) {
        report_("Unable to open " + shown + ":\n\n" + errors->errorString());
        return;
    }
    auto* process = new QProcess(this);
    process->setProgram("xdg-open");
    process->setArguments({shown});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(errors->fileName());
    connect(process, &QProcess::errorOccurred, this,
            [this, process, shown](QProcess::ProcessError error) {
                if (error == QProcess::FailedToStart) {
                    report_("Unable to open " + shown +
                            ":\n\nxdg-open, which opens documents with the "
                            "desktop's programs, could not be started (" +
                            process->errorString() + "). Install the package xdg-utils.");
                    process->deleteLater();
                    --running_;
                }
            });
    connect(
        process, &QProcess::finished, this,
        [this, process, shown, errors](int exit_code, QProcess::ExitStatus status) {
            process->deleteLater();
            const auto ended = qScopeGuard([this] { --running_; });
            if (status == QProcess::NormalExit && exit_code == 0) {
                return;
            }
            errors->seek(0);
            // Its last line says what failed; the lines before list each program it tried.
            const QStringList lines =
                QString::fromLocal8Bit(errors->readAll()).trimmed().split('\n', Qt::SkipEmptyParts);
            const QString said = lines.isEmpty() ? QString() : lines.last().trimmed();
            report_("Unable to open " + shown + ":\n\nNo program on this system opened it" +
                    (said.isEmpty() ? QString(" (xdg-open ended with exit code %1).").arg(exit_code)
                                    : ". xdg-open said:\n" + said));
        });
    ++running_;
    process->start();
}

}  // namespace quorvane::client
