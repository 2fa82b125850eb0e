#include "clients/shared/replacing_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "clients/shared/pending_temporary_files.h"

namespace quorvane::client {
namespace {

constexpr std::string_view kPartMark = ".vantrel-part-";
constexpr std::string_view kStagingPrefix = ".vantrel-export-";
constexpr std::size_t kRandomLength = 6;  // the XXXXXX of mkostemp and mkdtemp
constexpr std::size_t kWriteBufferSize = 65536;
constexpr int kMostLinks = 40;  // as the kernel follows them

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO (named pipe)";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "a device";
}

std::string reason(int error) {
    return std::strerror(error);
}

// Ours: ".<name>.vantrel-part-XXXXXX", ".vantrel-part-XXXXXX" (a name too long to carry), and
// ".vantrel-export-..." staging folders (and the staging files of earlier versions).
bool is_part_name(std::string_view name) {
    if (name.size() < kPartMark.size() + kRandomLength || name.front() != '.') {
        return false;
    }
    return name.substr(name.size() - kRandomLength - kPartMark.size(), kPartMark.size()) ==
           kPartMark;
}

bool is_staging_name(std::string_view name) {
    return name.starts_with(kStagingPrefix) && name.size() >= kStagingPrefix.size() + kRandomLength;
}

void lock_exclusively(int fd) {
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

// Whether the name in the folder still is the open file: a cleaner of another process may have
// removed it between its creation and its lock.
bool still_named(int fd, const std::string& path) {
    struct stat open_file {};
    struct stat named {};
    return fstat(fd, &open_file) == 0 && lstat(path.c_str(), &named) == 0 &&
           open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

bool remove_if_abandoned(int folder_fd, const std::string& folder, const char* name) {
    const bool part = is_part_name(name);
    if (!part && !is_staging_name(name)) {
        return false;
    }
    const int fd = openat(folder_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    struct stat named {};
    const bool ours = fstat(fd, &info) == 0 && info.st_uid == geteuid() &&
                      (S_ISREG(info.st_mode) || (!part && S_ISDIR(info.st_mode)));
    // A live writer holds its lock until it is done; the kernel drops the lock of a killed one.
    bool removed = false;
    if (ours && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(folder_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == info.st_dev &&
        named.st_ino == info.st_ino) {
        if (S_ISDIR(info.st_mode)) {
            std::error_code error;
            removed = std::filesystem::remove_all(folder + "/" + name, error) > 0 && !error;
        } else {
            removed = unlinkat(folder_fd, name, 0) == 0;
        }
    }
    close(fd);
    return removed;
}

std::string refusal(const std::string& file_name, const std::string& why) {
    return "Cannot write the file \"" + file_name + "\": " + why + ", and is left as it is.";
}

// Why the file is left alone, else empty. The system would refuse to write into it, and a
// replacement must not override that; or other names lead to it, which a replacement would
// leave with the old content.
std::string why_not_replaced(const std::string& target, const struct stat& old) {
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES) {
        return "it is read-only";
    }
    if (old.st_nlink > 1) {
        return "it has other names (hard links) that would keep the old content";
    }
    return "";
}

}  // namespace

std::string ReplacedFile(const std::string& file_name) {
    if (file_name.empty()) {
        throw ReplacingFileError("Cannot write a file: no file name was given.");
    }
    std::string path = file_name;
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT) {
                return path;  // a new file
            }
            throw ReplacingFileError("Cannot write the file \"" + file_name +
                                     "\": " + reason(errno));
        }
        if (S_ISREG(info.st_mode)) {
            const std::string why = why_not_replaced(path, info);
            if (!why.empty()) {
                throw ReplacingFileError(refusal(file_name, why));
            }
            return path;
        }
        if (!S_ISLNK(info.st_mode)) {
            throw ReplacingFileError(refusal(
                file_name, std::string("it is ") + kind_of(info.st_mode) + ", not a regular file"));
        }
        std::string link(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t length = readlink(path.c_str(), link.data(), link.size());
        if (length < 0) {
            throw ReplacingFileError("Cannot write the file \"" + file_name +
                                     "\": " + reason(errno));
        }
        link.resize(static_cast<std::size_t>(length));
        path = link.starts_with('/') ? link : folder_of(path) + "/" + link;
    }
    throw ReplacingFileError("Cannot write the file \"" + file_name + "\": " + reason(ELOOP));
}

int RemoveAbandonedTemporaries(const std::string& folder) {
    DIR* entries = opendir(folder.c_str());
    if (entries == nullptr) {
        return 0;
    }
    const int folder_fd = dirfd(entries);
    int removed = 0;
    while (const dirent* entry = readdir(entries)) {
        removed += remove_if_abandoned(folder_fd, folder, entry->d_name) ? 1 : 0;
    }
    closedir(entries);
    return removed;
}

void SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int error = fd < 0 || fsync(fd) != 0 ? errno : 0;
    if (fd >= 0) {
        close(fd);
    }
    if (error != 0) {
        throw ReplacingFileError("Cannot write into the folder \"" + folder +
                                 "\": " + reason(error));
    }
}

ReplacingFile::ReplacingFile(std::string file_name)
    : file_name_(std::move(file_name)), target_(ReplacedFile(file_name_)) {
    struct stat old {};
    const bool replaces = stat(target_.c_str(), &old) == 0;
    const std::string folder = folder_of(target_);
    RemoveAbandonedTemporaries(folder);
    // Hidden, named after the file, and short enough for a name of the folder.
    std::string pattern = "." + name_of(target_) + std::string(kPartMark) + "XXXXXX";
    if (pattern.size() > NAME_MAX) {
        pattern = std::string(kPartMark) + "XXXXXX";
    }
    for (int attempt = 0; fd_ < 0; ++attempt) {
        std::string name = folder + "/" + pattern;
        const int fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            throw ReplacingFileError("Cannot write the file \"" + file_name_ +
                                     "\": no temporary file can be made in its folder \"" + folder +
                                     "\" (" + reason(error) + ").");
        }
        lock_exclusively(fd);
        if (still_named(fd, name) || attempt >= 10) {
            fd_ = fd;
            temp_name_ = name;
        } else {
            close(fd);
        }
    }
    pending_ = std::make_unique<PendingTemporaryFile>(temp_name_);
    if (replaces) {
        keep_owner_and_mode(old);
    } else {
        // mkostemp makes the file private; a new one gets the permissions of any new file.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd_, 0666 & ~mask);
    }
}

void ReplacingFile::refuse_if(const std::string& why) {
    if (!why.empty()) {
        remove_temporary();
        throw ReplacingFileError(refusal(file_name_, why));
    }
}

void ReplacingFile::keep_owner_and_mode(const struct stat& old) {
    struct stat made {};
    const bool same_owner =
        fstat(fd_, &made) == 0 && made.st_uid == old.st_uid && made.st_gid == old.st_gid;
    // The owner first: a change of owner clears the set-user-ID and set-group-ID bits.
    if (!same_owner && fchown(fd_, old.st_uid, old.st_gid) != 0) {
        refuse_if("its owner and group cannot be kept (" + reason(errno) + ")");
    }
    if (fchmod(fd_, old.st_mode & 07777) != 0) {
        refuse_if("its permissions cannot be kept (" + reason(errno) + ")");
    }
}

ReplacingFile::~ReplacingFile() {
    remove_temporary();
}

void ReplacingFile::remove_temporary() noexcept {
    if (fd_ >= 0) {
        unlink(temp_name_.c_str());
        close(fd_);
        fd_ = -1;
    }
    pending_.reset();
}

void ReplacingFile::fail(const std::string& what, int error) {
    remove_temporary();
    done_ = true;
    throw ReplacingFileError(what + " \"" + file_name_ + "\": " + reason(error));
}

void ReplacingFile::Write(std::string_view text) {
    if (error_ != 0) {
        throw ReplacingFileError("Cannot write the file \"" + file_name_ + "\": " + reason(error_));
    }
    if (done_) {
        throw ReplacingFileError("The file \"" + file_name_ + "\" is already closed.");
    }
    buffer_.append(text);
    if (buffer_.size() >= kWriteBufferSize) {
        flush();
    }
}

void ReplacingFile::flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t written = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            // What did not reach the file is gone: nothing written after it may take its place.
            error_ = errno;
            buffer_.clear();
            throw ReplacingFileError("Cannot write the file \"" + file_name_ +
                                     "\": " + reason(error_));
        }
        done += static_cast<std::size_t>(written);
    }
    buffer_.clear();
}

void ReplacingFile::Commit() {
    if (done_) {
        return;
    }
    if (error_ != 0) {
        fail("Cannot write the file", error_);
    }
    try {
        flush();
    } catch (const ReplacingFileError&) {
        fail("Cannot write the file", error_);
    }
    // Put on the disk before the rename, so that a crash leaves the old file or the new one.
    if (fsync(fd_) != 0) {
        fail("Cannot write the file", errno);
    }
    // Renamed while still locked: another writer's clean-up in the folder takes an unlocked
    // temporary file for one that a killed writer left.
    if (std::rename(temp_name_.c_str(), target_.c_str()) != 0) {
        fail("Cannot replace the file", errno);
    }
    // The content is on the disk; closing can no longer lose any of it.
    close(fd_);
    fd_ = -1;
    pending_.reset();
    done_ = true;
    // The new name, too, must be on the disk before the file counts as written.
    SyncFolder(folder_of(target_));
}

StagingFolder::StagingFolder(const std::string& folder) {
    RemoveAbandonedTemporaries(folder);
    for (int attempt = 0; fd_ < 0; ++attempt) {
        std::string name = folder + "/" + std::string(kStagingPrefix) + "XXXXXX";
        if (mkdtemp(name.data()) == nullptr) {
            throw ReplacingFileError("Cannot write into the folder \"" + folder +
                                     "\": no temporary folder can be made in it (" + reason(errno) +
                                     ").");
        }
        const int fd = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            rmdir(name.c_str());
            throw ReplacingFileError("Cannot write into the folder \"" + folder +
                                     "\": " + reason(error));
        }
        lock_exclusively(fd);
        if (still_named(fd, name) || attempt >= 10) {
            fd_ = fd;
            path_ = name;
        } else {
            close(fd);
        }
    }
}

StagingFolder::~StagingFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    close(fd_);
}

}  // namespace quorvane::client
