#include "clients/shared/rewrite_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "clients/shared/file_lock.h"
#include "pathwalk/in_place_records.h"

namespace quorvane::client {
namespace {

using pathwalk::Descriptor;
using pathwalk::kRewriteCopyName;
using pathwalk::kRewriteNewName;
using pathwalk::kRewriteRecordName;
using pathwalk::kRewriteRecordPartName;

constexpr std::size_t kChunk = 65536;
constexpr int kMostAttempts = 100;

FileIdentity identity_of(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

bool lock_if_free(int fd) {
    return flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// The file's permissions for one class of users (7: read, write, search), as an entry of the
// rewrite folder of the group `group` gives them: its group gets the file's group's when it is
// the file's group, else those of all others.
mode_t class_bits(const struct stat& file, gid_t group, int shift) {
    const mode_t bits =
        shift == 3 && group != file.st_gid ? file.st_mode & 07 : (file.st_mode >> shift) & 07;
    return bits << shift;
}

// Copy and new content as the file is, record readable as it is, the folder searchable by its
// readers and writable by its writers (who remove what they mend); always the maker's to write.
enum class Entry { kContent, kRecord, kFolder };
mode_t shared_mode(const struct stat& file, gid_t group, Entry entry) {
    mode_t mode = 0;
    for (const int shift : {3, 0}) {
        const mode_t bits = class_bits(file, group, shift) >> shift;
        switch (entry) {
            case Entry::kContent:
                mode |= (bits & 06) << shift;
                break;
            case Entry::kRecord:
                mode |= (bits & 04) << shift;
                break;
            case Entry::kFolder:
                mode |= (((bits & 04) != 0 ? 05 : 0) | ((bits & 02) != 0 ? 07 : 0)) << shift;
                break;
        }
    }
    return mode | (entry == Entry::kFolder ? 0700 : 0600);
}

// Gives the entry (open as `fd`) the file's group, where this user may, and the permissions that
// go with the group it has.
void share_entry(int fd, const struct stat& file, Entry entry) {
    (void)fchown(fd, static_cast<uid_t>(-1), file.st_gid);
    struct stat info {};
    if (fstat(fd, &info) == 0) {
        (void)fchmod(fd, shared_mode(file, info.st_gid, entry));
    }
}

// Removes the rewrite folder (open as `fd`, `name` in the open folder `parent`): the record
// first, on the disk, so that no record outlives the copy it names; then its other entries and
// itself, when its name still leads to it. Whether it is gone.
bool remove_rewrite_folder(int parent, const std::string& name, int fd) {
    if (unlinkat(fd, kRewriteRecordName, 0) != 0 && errno != ENOENT) {
        return false;
    }
    fsync(fd);
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return false;
    }
    for (const std::string& entry :
         {std::string(kRewriteCopyName), std::string(kRewriteNewName),
          std::string(kRewriteRecordPartName), pathwalk::RewriteMarkName(identity_of(info))}) {
        unlinkat(fd, entry.c_str(), 0);
    }
    struct stat named {};
    return fstatat(parent, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           identity_of(named) == identity_of(info) &&
           unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

// Whether the open rewrite folder is marked as this system's but holds no record: its writer was
// killed before it touched the file, or while it removed the folder.
bool unrecorded(int fd) {
    struct stat info {};
    struct stat mark {};
    return fstat(fd, &info) == 0 &&
           fstatat(fd, pathwalk::RewriteMarkName(identity_of(info)).c_str(), &mark,
                   AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(mark.st_mode) && mark.st_uid == info.st_uid &&
           !pathwalk::RecordThere(fd, kRewriteRecordName);
}

// The file the record names, in the folder that holds its rewrite folder, open to be written
// and locked, when it is still the file recorded: else none, and whether that settles the
// record (the file gone, or another file under its name).
Descriptor recorded_file(int folder_fd, const pathwalk::RewriteRecord& record, bool& settled) {
    Descriptor file(
        openat(folder_fd, record.name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    settled = false;
    if (!file.valid()) {
        settled = errno == ENOENT || errno == ELOOP;
        return file;
    }
    if (fstat(file.get(), &info) != 0) {
        return Descriptor();
    }
    if (!S_ISREG(info.st_mode) || identity_of(info) != record.file) {
        settled = true;
        return Descriptor();
    }
    // Its maker could have written the file itself: the record leads this writer to do nothing
    // its maker could not.
    if (record.maker != geteuid() && record.maker != 0 &&
        !pathwalk::MayWrite(record.maker, file.get(), info)) {
        return Descriptor();
    }
    // A writer of it at work right now: left for later.
    return lock_if_free(file.get()) ? std::move(file) : Descriptor();
}

// Puts the copy back into the file when the rewrite left it half written; whether the record
// is settled.
bool mend(int folder_fd, int rewrite_fd, const pathwalk::RewriteRecord& record) {
    if (!record.set_folder.empty()) {
        // A set's: its staging folder decides, and whoever completes the set removes that.
        struct stat info {};
        return !(lstat(record.set_folder.c_str(), &info) == 0 &&
                 identity_of(info) == record.set_folder_identity);
    }
    bool settled = false;
    const Descriptor file = recorded_file(folder_fd, record, settled);
    if (!file.valid()) {
        return settled;
    }
    if (pathwalk::WhatRewriteLeft(rewrite_fd, file.get()) != pathwalk::RewriteLeft::kHalfWritten) {
        return true;
    }
    const Descriptor copy(
        openat(rewrite_fd, kRewriteCopyName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    return copy.valid() && fstat(copy.get(), &info) == 0 && info.st_uid == record.maker &&
           info.st_nlink == 1 && CopyContent(copy.get(), file.get()) == 0;
}

void mend_one(int folder_fd, const std::string& name) {
    const Descriptor fd(
        openat(folder_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat named {};
    struct stat info {};
    // A live writer holds its lock until it is done; the kernel drops the lock of a killed one.
    if (!fd.valid() || !lock_if_free(fd.get()) || fstat(fd.get(), &info) != 0 ||
        fstatat(folder_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        identity_of(named) != identity_of(info)) {
        return;
    }
    const std::optional<pathwalk::RewriteRecord> record = pathwalk::ReadRewriteRecord(fd.get());
    if (record ? mend(folder_fd, fd.get(), *record) : unrecorded(fd.get())) {
        remove_rewrite_folder(folder_fd, name, fd.get());
    }
}

}  // namespace

int CopyContent(int from, int to) {
    if (ftruncate(to, 0) != 0) {
        return errno;
    }
    std::vector<char> buffer(kChunk);
    for (off_t at = 0;;) {
        const ssize_t got = pathwalk::ReadAt(from, buffer.data(), buffer.size(), at);
        if (got < 0) {
            return errno;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put =
                pwrite(to, buffer.data() + done, static_cast<std::size_t>(got - done), at + done);
            if (put < 0 && errno != EINTR) {
                return errno;
            }
            done += put > 0 ? put : 0;
        }
        if (got < static_cast<ssize_t>(buffer.size())) {
            break;
        }
        at += got;
    }
    return fsync(to) != 0 ? errno : 0;
}

void ShareAsReadable(int fd, const struct stat& file) {
    share_entry(fd, file, Entry::kRecord);
}

RewriteFolder::RewriteFolder(int folder_fd, const std::string& folder_path, std::string name,
                             std::string target, const struct stat& old, const std::string& shown)
    : folder_fd_(fcntl(folder_fd, F_DUPFD_CLOEXEC, 0)),
      target_name_(std::move(name)),
      target_(std::move(target)),
      old_(old),
      shown_(shown) {
    if (!folder_fd_.valid()) {
        fail(errno);
    }
    for (int attempt = 0; !fd_.valid(); ++attempt) {
        std::string made = RandomEntryName(pathwalk::kRewritePrefix);
        if (mkdirat(folder_fd_.get(), made.c_str(), 0700) != 0) {
            if (errno != EEXIST || attempt >= kMostAttempts) {
                fail(errno);
            }
            continue;
        }
        Descriptor fd(openat(folder_fd_.get(), made.c_str(),
                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.valid()) {
            const int error = errno;
            unlinkat(folder_fd_.get(), made.c_str(), AT_REMOVEDIR);
            fail(error);
        }
        if (!LockExclusivelyWithin(fd.get())) {
            // Held by another all along: that one removes it, once it is left empty.
            if (attempt >= kMostAttempts) {
                fail(errno);
            }
            continue;
        }
        // Locked under its name: a mender may have removed it in between as one left empty.
        struct stat named {};
        if (fstatat(folder_fd_.get(), made.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            identity_of(named) == IdentityOfOpen(fd.get())) {
            fd_ = std::move(fd);
            name_ = std::move(made);
        } else if (attempt >= kMostAttempts) {
            fail(ENOENT);
        }
    }
    path_ = (folder_path == "/" ? "" : folder_path) + "/" + name_;
    const Descriptor mark(openat(fd_.get(),
                                 pathwalk::RewriteMarkName(IdentityOfOpen(fd_.get())).c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!mark.valid()) {
        const int error = errno;
        remove_rewrite_folder(folder_fd_.get(), name_, fd_.get());
        fail(error);
    }
    // Open to the file's readers and writers from here on: a writer killed before its record
    // leaves a folder that they remove.
    share_entry(fd_.get(), old_, Entry::kFolder);
}

RewriteFolder::~RewriteFolder() {
    if (!left_ && fd_.valid()) {
        remove_rewrite_folder(folder_fd_.get(), name_, fd_.get());
    }
}

void RewriteFolder::fail(int error) const {
    throw ReplacingFileError("Cannot write the file \"" + shown_ +
                                 "\": no copy of it can be kept while it is written in place (" +
                                 std::strerror(error) + "), and is left as it is.",
                             IsRefusalOfTheFolder(error));
}

std::string RewriteFolder::CopyPath() const {
    return path_ + "/" + kRewriteCopyName;
}

Descriptor RewriteFolder::KeepCopy(int file_fd) {
    Descriptor copy(openat(fd_.get(), kRewriteCopyName,
                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!copy.valid()) {
        fail(errno);
    }
    share_entry(copy.get(), old_, Entry::kContent);
    if (const int error = CopyContent(file_fd, copy.get()); error != 0) {
        fail(error);
    }
    return copy;
}

void RewriteFolder::LinkCopy(int staging_fd, const std::string& copy_name, int copy_fd) {
    share_entry(copy_fd, old_, Entry::kContent);
    if (linkat(staging_fd, copy_name.c_str(), fd_.get(), kRewriteCopyName, 0) != 0) {
        fail(errno);
    }
}

void RewriteFolder::TakeNewContent(int staging_fd, const std::string& content_name,
                                   int content_fd) {
    share_entry(content_fd, old_, Entry::kContent);
    if (renameat(staging_fd, content_name.c_str(), fd_.get(), kRewriteNewName) != 0) {
        fail(errno);
    }
}

void RewriteFolder::Record(const std::string& set_folder, FileIdentity set_identity) {
    pathwalk::RewriteRecord record;
    record.target = target_;
    record.name = target_name_;
    record.file = identity_of(old_);
    record.set_folder = set_folder;
    record.set_folder_identity = set_identity;
    const std::string text = pathwalk::RewriteRecordText(record);
    const Descriptor part(openat(fd_.get(), kRewriteRecordPartName,
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    int error = part.valid() ? 0 : errno;
    for (std::size_t done = 0; error == 0 && done < text.size();) {
        const ssize_t written = write(part.get(), text.data() + done, text.size() - done);
        if (written < 0 && errno != EINTR) {
            error = errno;
        } else if (written > 0) {
            done += static_cast<std::size_t>(written);
        }
    }
    if (error == 0) {
        share_entry(part.get(), old_, Entry::kRecord);
    }
    // Whole and on the disk under its name.
    if (error == 0 && (fsync(part.get()) != 0 || renameat(fd_.get(), kRewriteRecordPartName,
                                                          fd_.get(), kRewriteRecordName) != 0)) {
        error = errno;
    }
    if (error == 0) {
        // The folder's descriptor may be a place only (O_PATH), which cannot be synced.
        const Descriptor folder(openat(folder_fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fsync(fd_.get()) != 0 || !folder.valid() || fsync(folder.get()) != 0) {
            error = errno;
        }
    }
    if (error != 0) {
        unlinkat(fd_.get(), kRewriteRecordPartName, 0);
        fail(error);
    }
}

void MendRewritesInPlace(int folder_fd) {
    for (const std::string& name : pathwalk::RewriteFoldersIn(folder_fd)) {
        mend_one(folder_fd, name);
    }
}

}  // namespace quorvane::client
