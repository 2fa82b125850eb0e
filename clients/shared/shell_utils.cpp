/*
 * Opens documents and web addresses through QDesktopServices after checking them, runs programs
 * through QProcess with argument lists, and finds the desktop's default program for a file.
 * FindExecutableFor goes from the file to its MIME type with QMimeDatabase, then to
 * DefaultCommandFor, which asks xdg-mime for the default desktop entry id and turns that entry's
 * Exec line into a command through command_of_entry, exec_line and without_field_codes. Failures
 * become ClientError, through refuse_open, start_failed and association_failed where several
 * places share one message form.
 */
#include "clients/shared/shell_utils.h"

#include <sys/stat.h>

#include <QDesktopServices>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "clients/shared/client_error.h"

namespace quorvane::client {

namespace {

// How long asking the desktop for a file association may take.
constexpr std::chrono::seconds kAssociationTimeLimit{10};

QString qt_text(const std::string& text) {
    return QString::fromStdString(text);
}

// StrictMode parsing, a non-empty host and an http or https scheme in any case are all required;
// "https:relative" has no host and is therefore taken as a file name.
bool is_web_address(const std::string& document) {
    const QUrl url(qt_text(document), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == "http" || scheme == "https");
}

[[noreturn]] void refuse_open(const std::string& document, const std::string& reason) {
    throw ClientError("Unable to open " + document + ":\n\n" + reason);
}

// A local document: it must exist, be a regular file and not be a program.
QUrl document_url(const std::string& document) {
    struct stat info {};
    // stat follows symbolic links, so a link is judged by its target; its errno text becomes the
    // reason, such as "No such file or directory".
    if (stat(document.c_str(), &info) != 0) {
        refuse_open(document, std::strerror(errno));
    }
    // Folders, devices and FIFOs fail S_ISREG; any one execute bit (user, group or other) marks a
    // program and is refused too.
    if (!S_ISREG(info.st_mode) || (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) {
        refuse_open(document,
                    "Only documents (regular files that are not programs) and http or https "
                    "addresses are opened.");
    }
    // A relative name is made absolute, since a file URL needs a full path.
    return QUrl::fromLocalFile(qt_text(std::filesystem::absolute(document).string()));
}

// For messages only, never run: arguments are joined by single spaces, so "a b" and the two
// arguments a and b look the same.
std::string shown_command(const std::string& program, const std::vector<std::string>& arguments) {
    std::string shown = program;
    for (const std::string& argument : arguments) {
        shown += " " + argument;
    }
    return shown;
}

[[noreturn]] void start_failed(const QProcess& process, const std::string& command) {
    throw ClientError("Error \"" + process.errorString().toStdString() +
                      "\".\n\nTried to execute \"" + command + "\".");
}

[[noreturn]] void association_failed(const std::string& reason) {
    throw ClientError("Cannot lookup file association. Error message is \"" + reason + "\".");
}

// The desktop entry id of the default program for the MIME type, by the desktop's own tool.
std::string default_desktop_entry(const QString& mime_type) {
    QProcess query;
    query.start("xdg-mime", {"query", "default", mime_type});
    // waitForStarted waits Qt's default 30 seconds; the answer itself then gets
    // kAssociationTimeLimit, 10 s, passed as 10000 ms.
    if (!query.waitForStarted()) {
        association_failed(query.errorString().toStdString());
    }
    if (!query.waitForFinished(
            static_cast<int>(std::chrono::milliseconds(kAssociationTimeLimit).count()))) {
        // A process that overran is killed and waited for again so it is reaped before the error
        // is thrown.
        query.kill();
        query.waitForFinished();
        association_failed("xdg-mime did not answer");
    }
    // Trimmed to drop the newline; an empty answer means no default program is set for the type.
    return QString::fromUtf8(query.readAllStandardOutput()).trimmed().toStdString();
}

// The Exec value of the "Desktop Entry" group of a desktop entry file.
QString exec_line(const QString& file_name) {
    QFile file(file_name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        association_failed(file.errorString().toStdString());
    }
    bool in_entry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Each group header switches in_entry, so an Exec= under a later group such as [Desktop
        // Action other] is skipped.
        if (line.startsWith('[')) {
            in_entry = line == "[Desktop Entry]";
        } else if (in_entry && line.startsWith("Exec=")) {
            return line.mid(5);
        }
    }
    // An entry with no Exec line gives an empty command, which command_of_entry reports as naming
    // no program.
    return {};
}

// An Exec word without its field codes (%f, %U, ...); "%%" stands for "%".
QString without_field_codes(const QString& word) {
    QString text;
    for (qsizetype i = 0; i < word.size(); ++i) {
        // A '%' that ends the word has nothing after it and is kept as it is.
        if (word[i] != '%' || i + 1 == word.size()) {
            text += word[i];
        } else if (word[++i] == '%') {
            text += '%';
        }
    }
    return text;
}

// The command that a desktop entry runs: its Exec line split into words without field codes,
// the first word found on PATH unless it is a path itself.
std::vector<std::string> command_of_entry(const std::string& entry) {
    const QString file =
        QStandardPaths::locate(QStandardPaths::ApplicationsLocation, qt_text(entry));
    if (file.isEmpty()) {
        association_failed("The desktop entry " + entry + " was not found.");
    }
    std::vector<std::string> command;
    for (const QString& word : QProcess::splitCommand(exec_line(file))) {
        const QString text = without_field_codes(word);
        // A word is dropped only when it held a '%' and nothing is left, such as "%U" or "%i"; a
        // word without '%' is kept even when empty.
        if (!text.isEmpty() || !word.contains('%')) {
            command.push_back(text.toStdString());
        }
    }
    if (command.empty()) {
        association_failed("The desktop entry " + entry + " names no program.");
    }
    const QString first = qt_text(command.front());
    // A first word with a '/' is used as given; any other is looked up on PATH, and an empty
    // result means no such program was found.
    const QString program = first.contains('/') ? first : QStandardPaths::findExecutable(first);
    if (program.isEmpty()) {
        association_failed("The program " + command.front() + " of " + entry + " was not found.");
    }
    command.front() = program.toStdString();
    return command;
}

}  // namespace

void ShellOpen(const std::string& document) {
    const QUrl url = is_web_address(document) ? QUrl(qt_text(document)) : document_url(document);
    if (!QDesktopServices::openUrl(url)) {
        refuse_open(document, "No program to open it was found.");
    }
}

std::int64_t RunCommandLine(const std::string& program, const std::vector<std::string>& arguments,
                            bool wait, std::chrono::milliseconds time_limit) {
    QProcess process;
    process.setProgram(qt_text(program));
    QStringList list;
    for (const std::string& argument : arguments) {
        list << qt_text(argument);
    }
    process.setArguments(list);
    // The program's output and errors go to this process's own standard output and error.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    const std::string command = shown_command(program, arguments);
    // Without wait the program is left running on its own and time_limit plays no part; the id is
    // the new process's.
    if (!wait) {
        qint64 id = 0;
        if (!process.startDetached(&id)) {
            start_failed(process, command);
        }
        return id;
    }
    process.start();
    // -1 waits with no time limit for the start itself; only the run is limited.
    if (!process.waitForStarted(-1)) {
        start_failed(process, command);
    }
    // waitForFinished takes an int, so the limit is clamped: a negative value becomes 0 rather
    // than -1, which would wait without end, and anything above INT_MAX milliseconds becomes
    // INT_MAX.
    const auto limit = std::clamp<std::chrono::milliseconds::rep>(time_limit.count(), 0, INT_MAX);
    if (!process.waitForFinished(static_cast<int>(limit))) {
        process.kill();
        process.waitForFinished(-1);
        // The message gives the limit as requested, not as clamped.
        throw ClientError("\"" + command + "\" did not end within " +
                          std::to_string(time_limit.count()) + " ms and was stopped.");
    }
    // A crash or kill ends abnormally, and then the exit code carries no meaning.
    if (process.exitStatus() != QProcess::NormalExit) {
        throw ClientError("\"" + command + "\" ended abnormally.");
    }
    return process.exitCode();
}

std::string FindExecutableFor(const std::string& document) {
    struct stat info {};
    // The stat comes first so a missing document is reported with its errno text before any MIME
    // lookup.
    if (stat(document.c_str(), &info) != 0) {
        association_failed(std::strerror(errno));
    }
    const QMimeType type = QMimeDatabase().mimeTypeForFile(qt_text(document));
    const std::vector<std::string> command = DefaultCommandFor(type.name().toStdString());
    // Empty when xdg-mime knows no default; the message names the document's extension, which is
    // empty for a name without one.
    if (command.empty()) {
        throw ClientError("There is no application associated with " +
                          std::filesystem::path(document).extension().string() +
                          " files on your system.");
    }
    return command.front();
}

std::vector<std::string> DefaultCommandFor(const std::string& mime_type) {
    const std::string entry = default_desktop_entry(qt_text(mime_type));
    return entry.empty() ? std::vector<std::string>() : command_of_entry(entry);
}

std::string GetDesktopDir() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (folder.isEmpty()) {
        throw ClientError("Unable to locate the Desktop directory.");
    }
    // The trailing '/' is added only when missing, so callers can append a file name directly.
    return folder.endsWith('/') ? folder.toStdString() : folder.toStdString() + "/";
}

}  // namespace quorvane::client
