/*
 * Reads a settings file only after stat shows a regular file no larger than kMostSettingsBytes,
 * copies its bytes into a private temporary folder, and lets QSettings work on that copy.
 * SettingsCopy is listed first among SettingsFile's bases, so the copy already exists, or the
 * refusal is recorded and the copy's name cleared, before the QSettings base opens copy_. Save
 * syncs QSettings into the copy, reads the copy back and writes it over the real file only when
 * its bytes differ from those last read. Once problem_ is set, Save throws and SaveUnlessRefused
 * does nothing.
 */
#include "clients/shared/settings_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "clients/shared/client_error.h"
#include "clients/shared/file_utils.h"
#include "clients/shared/regular_file.h"

namespace quorvane::client {
namespace {

// Refusal appends this to any non-empty problem, so every refusal text ends the same way.
constexpr char kRefusedSettings[] =
    " The program uses its default settings and leaves the file as it is.";

std::string named(const QString& path) {
    return "The settings file \"" + path.toStdString() + "\"";
}

// The file's bytes; empty when nothing is there. Throws the refusal's text.
std::string settings_bytes(const QString& path) {
    const std::string name = path.toStdString();
    struct stat info {};
    // A missing file is no refusal: the empty result leaves the copy unwritten, so QSettings
    // starts with no values.
    if (stat(name.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return "";
        }
        throw std::runtime_error(named(path) + " cannot be read: " + std::strerror(errno) + ".");
    }
    // stat follows symbolic links, so a link to a device or folder is judged by its target and
    // refused here.
    if (!S_ISREG(info.st_mode)) {
        throw std::runtime_error(named(path) + " is not a regular file.");
    }
    // The size is checked before any read, so a sparse file of 100 GB is refused without reading a
    // byte; the same limit is passed to ReadRegularFile as well.
    if (info.st_size > kMostSettingsBytes) {
        throw std::runtime_error(named(path) + " is larger than " +
                                 std::to_string(kMostSettingsBytes) + " bytes.");
    }
    // A system_error keeps its own message; any other runtime_error from the read is reported as
    // the file no longer being a regular one.
    try {
        return ReadRegularFile(name, kMostSettingsBytes);
    } catch (const std::system_error& error) {
        throw std::runtime_error(named(path) + " cannot be read: " + error.code().message() + ".");
    } catch (const std::runtime_error&) {
        // Replaced meanwhile by something else.
        throw std::runtime_error(named(path) + " is not a regular file.");
    }
}

}  // namespace

namespace detail {

SettingsCopy::SettingsCopy(const QString& path) : path_(path) {
    // folder_ is declared first among the members and so is made first; without it there is
    // nowhere to copy to, and the refusal leaves copy_ empty.
    if (!folder_.isValid()) {
        Refuse(named(path) + " cannot be read: no temporary folder can be made (" +
               folder_.errorString().toStdString() + ").");
        return;
    }
    // The copy keeps a fixed name inside the private folder; when the file was missing or empty
    // nothing is written there.
    copy_ = folder_.filePath("settings.ini");
    try {
        read_ = settings_bytes(path);
        if (!read_.empty()) {
            WriteTextFile(read_, copy_.toStdString());
        }
    } catch (const std::exception& error) {
        Refuse(error.what());
    }
}

void SettingsCopy::Refuse(const std::string& problem) {
    problem_ = problem;
    read_.clear();
    // No name: QSettings reads nothing and writes nowhere.
    copy_.clear();
}

}  // namespace detail

// Base classes are built in the order listed, so copy_ is final before QSettings receives it.
SettingsFile::SettingsFile(const QString& path)
    : detail::SettingsCopy(path), QSettings(copy_, QSettings::IniFormat) {
    // A copy QSettings cannot parse is refused as well; clear() drops whatever values were read,
    // so the program sees only its defaults. An earlier refusal is kept as it is.
    if (problem_.empty() && status() != QSettings::NoError) {
        Refuse(named(path) + " cannot be read: it is not in the INI format.");
        clear();
    }
}

SettingsFile::~SettingsFile() = default;

std::string SettingsFile::Refusal() const {
    return problem_.empty() ? "" : problem_ + kRefusedSettings;
}

void SettingsFile::SaveUnlessRefused() {
    if (problem_.empty()) {
        Save();
    }
}

void SettingsFile::Save() {
    // A refused file is never written: copy_ is empty then, and the refusal becomes the error.
    if (!problem_.empty()) {
        throw ClientError(Refusal());
    }
    // sync writes the values into the copy only; the real file is touched only further down.
    sync();
    if (status() != QSettings::NoError) {
        throw ClientError(named(path_) + " cannot be written: its values cannot be stored.");
    }
    std::string bytes;
    try {
        bytes = ReadRegularFile(copy_.toStdString(), kMostSettingsBytes);
    } catch (const std::system_error& error) {
        if (error.code() == std::errc::no_such_file_or_directory) {
            return;  // no value was ever set
        }
        throw ClientError(named(path_) + " cannot be written: " + error.what());
    }
    // Comparing with read_ skips the write when nothing changed; updating read_ afterwards keeps a
    // second Save without changes from writing again.
    if (bytes != read_) {
        WriteTextFile(bytes, path_.toStdString());
        read_ = bytes;
    }
}

std::unique_ptr<SettingsFile> OpenSettingsFile(const QString& path) {
    return std::make_unique<SettingsFile>(path);
}

}  // namespace quorvane::client
