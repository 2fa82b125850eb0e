/*
 * Runs a program through QProcess with its input from the null device and its standard output and
 * error merged into one channel. It waits up to the time limit for the start and then again for
 * the end. A program that overruns is killed, and the result reports whether it started and
 * finished, its exit code and all the text it wrote. In the main thread of a running application
 * the wait is a local event loop; elsewhere it is a plain blocking wait.
 */
#include "clients/setup/program_output.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <QTimer>

namespace quorvane::setup {

namespace {

// In a program's main thread the events go on while the process runs, so that its windows
// repaint; the user's input waits.
bool wait_for_end(QProcess& process, std::chrono::milliseconds time_limit) {
    const QCoreApplication* application = QCoreApplication::instance();
    // With no application, or on another thread, there is no event loop here to keep alive, so a
    // blocking wait is used.
    if (application == nullptr || QThread::currentThread() != application->thread()) {
        return process.waitForFinished(static_cast<int>(time_limit.count()));
    }
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(time_limit);
    // A process that ended before this point would not signal finished again, and the loop would
    // then sit out the whole limit.
    if (process.state() != QProcess::NotRunning) {
        // Paint and timer events are handled, while keys and clicks wait until the loop ends.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return process.state() == QProcess::NotRunning;
}

}  // namespace

ProgramOutput RunForOutput(const std::string& program, const std::vector<std::string>& arguments,
                           std::chrono::milliseconds time_limit) {
    QStringList list;
    for (const std::string& argument : arguments) {
        list << QString::fromStdString(argument);
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QString::fromStdString(program), list);
    ProgramOutput result;
    // The start and the end each get the full limit, so a 200 ms limit can wait up to about 400
    // ms, plus one second after a kill.
    result.started = process.waitForStarted(static_cast<int>(time_limit.count()));
    if (!result.started) {
        return result;
    }
    result.finished = wait_for_end(process, time_limit);
    if (!result.finished) {
        process.kill();
        // Gives the killed process up to a second to end before its output is read.
        process.waitForFinished(1000);
    } else {
        // A crash gives -1, the same value an unfinished run keeps.
        result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    result.output = process.readAll().toStdString();
    return result;
}

}  // namespace quorvane::setup
