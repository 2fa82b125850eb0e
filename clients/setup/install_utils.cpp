/*
 * Linux helpers for the setup program: copying files into an install while recording them in an
 * install manifest, keeping the uninstall entry in an INI file through QSettings, checking
 * privileges, and finding running processes. InstallFile records each file's SHA-256 in the
 * manifest before it copies the bytes, and on failure asks an optional prompt whether to try
 * again. The process lookups share processes_where, which walks the numeric entries of /proc and
 * hands each pid and its /proc folder to a predicate. Failures surface as client::ClientError, and
 * CheckOSResult turns a failed system call's errno into one.
 */
#include "clients/setup/install_utils.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <QSettings>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "clients/setup/file_checksum.h"
#include "clients/setup/install_manifest.h"
#include "clients/shared/client_error.h"

namespace quorvane::setup {

namespace {

const char* const kUninstallSection = "Uninstall/";

std::string system_text(int error) {
    return std::strerror(error);
}

std::string joined(const std::string& folder, const std::string& name) {
    // Adds a slash only when one is missing, so joined("lib", "a.so") and joined("lib/", "a.so")
    // both give "lib/a.so"; an empty folder gives the bare name.
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Copies the bytes and the permission bits; returns 0 or the errno of the failure.
int copy_file(const std::string& source, const std::string& destination) {
    // The destination is opened with O_NOFOLLOW, so a symlink in its place makes the copy fail
    // instead of writing through the link. A new file is created as 0600 and only gets the
    // source's mode after all bytes are written.
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return errno;
    }
    struct stat info {};
    int error = fstat(in, &info) == 0 ? 0 : errno;
    // When fstat fails, out stays -1, so the copy loop is skipped and the final close of out is
    // too.
    const int out = error != 0 ? -1
                               : open(destination.c_str(),
                                      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (error == 0 && out < 0) {
        error = errno;
    }
    char buffer[65536];
    while (error == 0) {
        const ssize_t count = read(in, buffer, sizeof buffer);
        if (count == 0) {
            break;
        }
        if (count < 0 || write(out, buffer, static_cast<std::size_t>(count)) != count) {
            // A short write can leave errno at 0; EIO stands in so the loop still ends with a
            // nonzero error.
            error = errno != 0 ? errno : EIO;
        }
    }
    // Only the rwx bits are kept, so a source mode of 0104755 becomes 0755 and setuid, setgid and
    // sticky bits are dropped.
    if (error == 0 && fchmod(out, info.st_mode & 0777) != 0) {
        error = errno;
    }
    // A close failure is reported only when nothing failed earlier, so the first error is the one
    // returned.
    if (out >= 0 && close(out) != 0 && error == 0) {
        error = errno;
    }
    close(in);
    return error;
}

bool exists(const std::string& path) {
    struct stat info {};
    // lstat does not follow links, so a dangling symlink counts as existing.
    return lstat(path.c_str(), &info) == 0;
}

std::string file_name_part(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The program file of a process: its resolved executable, or when that cannot be read (a
// process of another user) the first word of its command line.
std::string program_file(const std::string& process_folder) {
    // ReadLinkTarget gives an empty string on failure; the fallback is argv[0] up to its first
    // NUL, which can be a bare or relative name, hence callers compare only the file-name part.
    std::string program = ReadLinkTarget(process_folder + "/exe");
    if (program.empty()) {
        std::ifstream command_line(process_folder + "/cmdline", std::ios::binary);
        std::getline(command_line, program, '\0');
    }
    return program;
}

template <class Match>
std::vector<pid_t> processes_where(Match&& match) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return found;
    }
    while (const dirent* entry = readdir(proc)) {
        const std::string name = entry->d_name;
        // Skips ".", "..", "self" and every other entry that is not a pid.
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) {
            continue;
        }
        const pid_t process = static_cast<pid_t>(std::stol(name));
        if (match(process, "/proc/" + name)) {
            found.push_back(process);
        }
    }
    closedir(proc);
    return found;
}

}  // namespace

std::string ReadLinkTarget(const std::string& path) {
    std::string target(4096, '\0');
    // readlink adds no terminating NUL, so the string is cut to the byte count it returns.
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0) {
        return {};
    }
    target.resize(static_cast<std::size_t>(length));
    return target;
}

std::string BitnessOfMachine(const std::string& machine) {
    if (machine == "x86_64") {
        return "64-bit";
    }
    if (machine == "i386" || machine == "i486" || machine == "i586" || machine == "i686") {
        return "32-bit";
    }
    // Any other machine name comes back marked, e.g. "aarch64" gives "aarch64 [unexpected
    // processor architecture found]".
    return machine + " [unexpected processor architecture found]";
}

std::string GetOSBitness() {
    utsname names{};
    CheckOSResult(uname(&names) == 0);
    return BitnessOfMachine(names.machine);
}

void InstallFile(const std::string& name, const std::string& source_folder,
                 const std::string& destination_folder, InstallManifest& manifest,
                 const CopyFailurePrompt& prompt) {
    const std::string source = joined(source_folder, name);
    const std::string relative = joined(destination_folder, name);
    const std::string destination = manifest.full_path(relative);
    // Each retry repeats the whole attempt, recording in the manifest included, until it succeeds
    // or the prompt declines.
    for (;;) {
        // Checked anew before each attempt, so a partial copy is unlinked only when this attempt
        // created it; a file that was already there is left in place.
        const bool existed = exists(destination);
        std::string reason;
        try {
            // GetFileSha256 and RecordFile may throw ClientError; it is caught below and handled
            // like a copy failure.
            manifest.RecordFile(relative, GetFileSha256(source));
            if (const int error = copy_file(source, destination); error != 0) {
                reason = system_text(error);
            }
        } catch (const client::ClientError& failure) {
            reason = failure.what();
        }
        if (reason.empty()) {
            return;
        }
        if (!existed) {
            unlink(destination.c_str());
        }
        const std::string message = "Unable to install the file " + name + ".\n\n" + reason;
        // With no prompt, or any answer other than retry, the message is thrown.
        if (!prompt || prompt(message) != CopyFailureChoice::retry) {
            throw client::ClientError(message);
        }
    }
}

void WriteUninstallEntry(const std::string& ini_file, const UninstallEntry& entry) {
    QSettings ini(QString::fromStdString(ini_file), QSettings::IniFormat);
    // Clearing first means the file ends up holding only the eight keys written below.
    ini.clear();
    const std::pair<const char*, const std::string*> values[] = {
        {"Contact", &entry.contact},          {"DisplayIcon", &entry.display_icon},
        {"DisplayName", &entry.display_name}, {"DisplayVersion", &entry.display_version},
        {"HelpLink", &entry.help_link},       {"InstallLocation", &entry.install_location},
        {"Publisher", &entry.publisher},      {"UninstallString", &entry.uninstaller},
    };
    for (const auto& [key, value] : values) {
        ini.setValue(QString(kUninstallSection) + key, QString::fromStdString(*value));
    }
    // sync writes to disk now, so status() reflects any write failure.
    ini.sync();
    if (ini.status() != QSettings::NoError) {
        throw client::ClientError("Unable to write the uninstall entry \"" + ini_file +
                                  "\". Cannot register uninstaller.");
    }
}

std::string ReadUninstallValue(const std::string& ini_file, const std::string& value_name) {
    // A missing file gives an empty string without creating it; a missing key also yields an empty
    // string.
    if (!exists(ini_file)) {
        return {};
    }
    const QSettings ini(QString::fromStdString(ini_file), QSettings::IniFormat);
    return ini.value(QString(kUninstallSection) + QString::fromStdString(value_name))
        .toString()
        .toStdString();
}

void RemoveUninstallEntry(const std::string& ini_file) {
    // A file that is already gone counts as removed, so removal can be repeated.
    if (unlink(ini_file.c_str()) != 0 && errno != ENOENT) {
        throw client::ClientError("Unable to unregister uninstaller information for \"" + ini_file +
                                  "\".");
    }
}

std::string EndSentence(std::string text) {
    // Empty text becomes ".", and "Done" becomes "Done.", while "Done?" stays unchanged.
    if (text.empty() || (text.back() != '.' && text.back() != '!' && text.back() != '?')) {
        text += '.';
    }
    return text;
}

void CheckOSResult(bool ok) {
    if (!ok) {
        // errno is read here, so this must run directly after the failing call.
        throw client::ClientError("Error: " + system_text(errno) + ".");
    }
}

int GetTokenElevation() {
    // 1 only when already running with effective uid 0.
    return geteuid() == 0 ? 1 : 0;
}

bool IsUserAdministrator() {
    if (getuid() == 0 || geteuid() == 0) {
        return true;
    }
    // Membership in a group named "sudo" counts as administrator; systems without that group give
    // false.
    const group* sudo = getgrnam("sudo");
    if (sudo == nullptr) {
        return false;
    }
    const gid_t sudo_id = sudo->gr_gid;
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
    if (count > 0 && getgroups(count, groups.data()) < 0) {
        return false;
    }
    // The primary group is checked on its own, since the supplementary list need not contain it.
    return getgid() == sudo_id || std::find(groups.begin(), groups.end(), sudo_id) != groups.end();
}

std::optional<uid_t> GetProcessUserId(pid_t process) {
    struct stat info {};
    // The uid is the owner of the /proc/<pid> folder; a process that has exited gives nullopt.
    if (stat(("/proc/" + std::to_string(process)).c_str(), &info) != 0) {
        return std::nullopt;
    }
    return info.st_uid;
}

std::vector<pid_t> FindProcesses(const std::string& program_name, bool all_users) {
    const uid_t own = geteuid();
    return processes_where([&](pid_t process, const std::string& folder) {
        // Matches on the file name only, so "soffice" matches any executable path ending in
        // "/soffice".
        if (file_name_part(program_file(folder)) != program_name) {
            return false;
        }
        // nullopt never equals own, so a process that vanished is dropped unless all_users is set.
        return all_users || GetProcessUserId(process) == own;
    });
}

int CountProcesses(const std::string& program_name, bool all_users) {
    return static_cast<int>(FindProcesses(program_name, all_users).size());
}

std::vector<pid_t> FindProcessesOfFile(const std::string& program_path) {
    return processes_where([&](pid_t, const std::string& folder) {
        // Needs the exact resolved path; processes whose exe link cannot be read give an empty
        // string and do not match a non-empty path.
        return ReadLinkTarget(folder + "/exe") == program_path;
    });
}

}  // namespace quorvane::setup
