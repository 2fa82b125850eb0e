#include "clients/setup/program_output.h"

#include <QProcess>
#include <QStringList>

namespace quorvane::client::setup {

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
    result.started = process.waitForStarted(static_cast<int>(time_limit.count()));
    if (!result.started) {
        return result;
    }
    result.finished = process.waitForFinished(static_cast<int>(time_limit.count()));
    if (!result.finished) {
        process.kill();
        process.waitForFinished(1000);
    } else {
        result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    result.output = process.readAll().toStdString();
    return result;
}

}  // namespace quorvane::client::setup
