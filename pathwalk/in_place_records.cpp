/*
 * Recognizes a file that an in-place rewrite has left unfinished by looking beside it for rewrite
 * folders and the records inside them. BeingWrittenInPlace finds the file's folder from its
 * descriptor's /proc link and lists the rewrite folders there with RewriteFoldersIn. It reads each
 * folder's record through ReadRewriteRecord, which accepts a folder only if it holds a mark named
 * after the folder's own device and inode. A record counts only when it names this file's identity
 * and its maker is root or passes MayWrite. A single-file record is pending while WhatRewriteLeft
 * reports kHalfWritten, and a set's record is pending while its staging folder still exists.
 */
#include "pathwalk/in_place_records.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pathwalk/path_parts.h"
#include "pathwalk/written_path.h"

namespace quorvane::pathwalk {
namespace {

// IsRewriteFolderName requires exactly this many characters after the prefix.
constexpr std::size_t kRandomLength = 6;
// ReadRewriteRecord refuses a record file larger than 64 KiB before reading it.
constexpr off_t kMostRecordBytes = 1 << 16;
// StartsOf compares the two files in pieces of this many bytes.
constexpr std::size_t kChunk = 65536;
// Kind field of a record: a single file, or a file that is part of a set followed by the set's
// staging folder and its identity.
constexpr std::string_view kOneFile = "file";
constexpr std::string_view kOfASet = "set";

FileIdentity identity_of(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// An entry of the rewrite folder that its maker made: a regular file of that user with one name.
Descriptor opened_entry(int rewrite_fd, const char* name, uid_t maker, struct stat& info) {
    // O_NOFOLLOW refuses a symbolic link in the entry's place, and O_NONBLOCK keeps the open from
    // waiting on a FIFO; the fstat then rejects anything that is not a regular file.
    Descriptor fd(openat(rewrite_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // Requiring the maker as owner and a single link means a hard link to another user's file, or
    // a file someone else placed here, is closed and reported as EPERM.
    if (fd.valid() && (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
                       info.st_uid != maker || info.st_nlink != 1)) {
        fd.reset();
        errno = EPERM;
    }
    return fd;
}

// The groups the system's group database gives the user; none for an id without an account.
std::vector<gid_t> groups_of(uid_t user) {
    // If the account entry does not fit this buffer, getpwuid_r fails and the user is treated as
    // having no groups.
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return {};
    }
    std::vector<gid_t> groups(64);
    for (int count = static_cast<int>(groups.size());;) {
        // When the array is too small, getgrouplist returns -1 and sets count to the number it
        // needs; the loop grows the array to that count and tries again.
        if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) >= 0) {
            groups.resize(static_cast<std::size_t>(count));
            return groups;
        }
        // A failure that asks for no more room cannot be cured by growing, so only the account's
        // primary group is kept.
        if (count <= static_cast<int>(groups.size())) {
            return {found->pw_gid};
        }
        groups.resize(static_cast<std::size_t>(count));
    }
}

// An access control list's entry as the system stores it ("system.posix_acl_access").
struct AclEntry {
    // The stored list is a 4-byte version followed by 8-byte entries of this layout.
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
};
constexpr std::uint16_t kNamedUser = 0x02;
constexpr std::uint16_t kOwningGroup = 0x04;
constexpr std::uint16_t kNamedGroup = 0x08;
constexpr std::uint16_t kMask = 0x10;
constexpr std::uint16_t kWrite = 02;

// The file's list; empty when it has none beyond its mode. None when it cannot be read.
std::optional<std::vector<AclEntry>> acl_of(int fd) {
    // Room for a 4-byte header and 1024 entries; a longer list makes fgetxattr fail with ERANGE,
    // and the function then returns no value.
    std::vector<char> bytes(4 + 8 * 1024);
    const ssize_t size = fgetxattr(fd, "system.posix_acl_access", bytes.data(), bytes.size());
    if (size < 0) {
        // ENODATA means the file has no list beyond its mode, and ENOTSUP means the file system
        // keeps none; in both cases the mode bits decide.
        if (errno == ENODATA || errno == ENOTSUP) {
            return std::vector<AclEntry>{};
        }
        return std::nullopt;
    }
    std::uint32_t version = 0;
    // Only version 2 with whole entries is accepted; for example, a size of 28 gives three
    // entries.
    if (size < 4 || (size - 4) % 8 != 0 || (std::memcpy(&version, bytes.data(), 4), version != 2)) {
        return std::nullopt;
    }
    std::vector<AclEntry> entries((static_cast<std::size_t>(size) - 4) / 8);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const char* at = bytes.data() + 4 + 8 * k;
        std::memcpy(&entries[k].tag, at, 2);
        std::memcpy(&entries[k].permissions, at + 2, 2);
        std::memcpy(&entries[k].id, at + 4, 4);
    }
    return entries;
}

// The kernel's judgement of an access control list (the owner is judged before).
bool acl_grants_write(const std::vector<AclEntry>& acl, uid_t user,
                      const std::vector<gid_t>& groups, const struct stat& info) {
    // Without a mask entry, nothing is masked.
    std::uint16_t mask = 07;
    for (const AclEntry& entry : acl) {
        mask = entry.tag == kMask ? entry.permissions : mask;
    }
    const auto member = [&](gid_t group) {
        return std::find(groups.begin(), groups.end(), group) != groups.end();
    };
    bool in_a_group = false;
    // A named-user entry for this user decides alone, under the mask, before any group is
    // considered.
    for (const AclEntry& entry : acl) {
        if (entry.tag == kNamedUser && entry.id == user) {
            return (entry.permissions & mask & kWrite) != 0;
        }
    }
    for (const AclEntry& entry : acl) {
        const bool matches = (entry.tag == kOwningGroup && member(info.st_gid)) ||
                             (entry.tag == kNamedGroup && member(entry.id));
        // Any matching group entry whose permissions keep write under the mask is enough; with a
        // mask of 05, no group entry grants write.
        if (matches && (entry.permissions & mask & kWrite) != 0) {
            return true;
        }
        in_a_group = in_a_group || matches;
    }
    // The mode's other bits stand for the list's other entry, and they apply only when no group
    // entry matched the user.
    return !in_a_group && (info.st_mode & S_IWOTH) != 0;
}

// Whether the set's staging folder that the record names is still there.
bool set_pending(const RewriteRecord& record) {
    struct stat info {};
    // lstat keeps a symbolic link from counting, and the identity check keeps a new folder at the
    // same path from keeping the set pending.
    return lstat(record.set_folder.c_str(), &info) == 0 &&
           identity_of(info) == record.set_folder_identity;
}

}  // namespace

// Reads until size bytes, end of file or an error, retrying after EINTR; a count below size means
// end of file, and -1 means an error.
ssize_t ReadAt(int fd, char* buffer, std::size_t size, off_t at) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(fd, buffer + done, size - done, at + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

std::vector<std::string> RewriteFoldersIn(int folder_fd) {
    std::vector<std::string> names;
    // A fresh descriptor is opened on "." because fdopendir takes over the descriptor it is given
    // and closedir closes it; folder_fd stays open for the caller.
    const int copy = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = copy >= 0 ? fdopendir(copy) : nullptr;
    if (entries == nullptr) {
        if (copy >= 0) {
            close(copy);
        }
        return names;
    }
    while (const dirent* entry = readdir(entries)) {
        if (IsRewriteFolderName(entry->d_name)) {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(entries);
    return names;
}

bool IsRewriteFolderName(std::string_view name) {
    // Only the prefix and the length are checked; the characters of the random part are not.
    return name.starts_with(kRewritePrefix) && name.size() == kRewritePrefix.size() + kRandomLength;
}

// The mark name carries the folder's own device and inode, so a folder moved to another file
// system or replaced by a new one no longer matches its mark. For example, device 2049 and inode
// 77 give the prefix followed by "2049-77".
std::string RewriteMarkName(const FileIdentity& folder) {
    return std::string(kRewritePrefix) + std::to_string(folder.device) + "-" +
           std::to_string(folder.inode);
}

// Every field, including the head and end words, is followed by a NUL, in the order that
// ParseRewriteRecord reads them back.
std::string RewriteRecordText(const RewriteRecord& record) {
    std::string text;
    const auto field = [&](std::string_view value) {
        text.append(value);
        text.push_back('\0');
    };
    const auto identity = [&](const FileIdentity& of) {
        field(std::to_string(of.device));
        field(std::to_string(of.inode));
    };
    field(kRewriteRecordHead);
    field(record.target);
    field(record.name);
    identity(record.file);
    if (record.set_folder.empty()) {
        field(kOneFile);
    } else {
        field(kOfASet);
        field(record.set_folder);
        identity(record.set_folder_identity);
    }
    field(kRecordEnd);
    return text;
}

std::optional<RewriteRecord> ReadRewriteRecord(int rewrite_fd) {
    struct stat folder {};
    struct stat mark {};
    // The mark must be a regular file with one link, owned by the folder's owner.
    if (fstat(rewrite_fd, &folder) != 0 || !S_ISDIR(folder.st_mode) ||
        fstatat(rewrite_fd, RewriteMarkName(identity_of(folder)).c_str(), &mark,
                AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(mark.st_mode) || mark.st_uid != folder.st_uid || mark.st_nlink != 1) {
        return std::nullopt;
    }
    struct stat info {};
    // The record must be made by the folder's owner, under the same rules as the mark.
    const Descriptor fd = opened_entry(rewrite_fd, kRewriteRecordName, folder.st_uid, info);
    if (!fd.valid() || info.st_size > kMostRecordBytes) {
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    // A short read, for example from a file that shrank after fstat, refuses the record.
    if (ReadAt(fd.get(), text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
        return std::nullopt;
    }
    std::optional<RewriteRecord> record = ParseRewriteRecord(std::move(text));
    if (record) {
        // The maker is taken from the folder's owner and never from the record's text.
        record->maker = folder.st_uid;
    }
    return record;
}

std::optional<RewriteRecord> ParseRewriteRecord(std::string text) {
    RecordReader reader(std::move(text));
    RewriteRecord record;
    std::optional<std::string> target;
    std::optional<std::string> name;
    std::optional<FileIdentity> file;
    // The target must be an absolute path, and the name must be a single path component that is
    // neither "." nor "..".
    if (!reader.At(kRewriteRecordHead) || !(target = reader.Field()) || !target->starts_with('/') ||
        !(name = reader.Field()) || name->empty() || name->find('/') != std::string::npos ||
        *name == "." || *name == ".." || !(file = reader.Identity())) {
        return std::nullopt;
    }
    record.target = *target;
    record.name = *name;
    record.file = *file;
    const std::optional<std::string> kind = reader.Field();
    if (kind == kOfASet) {
        std::optional<std::string> set_folder = reader.Field();
        std::optional<FileIdentity> set_identity = reader.Identity();
        if (!set_folder || !set_folder->starts_with('/') || !set_identity) {
            return std::nullopt;
        }
        record.set_folder = *set_folder;
        record.set_folder_identity = *set_identity;
    } else if (kind != kOneFile) {
        return std::nullopt;
    }
    // The end word must be followed by nothing, so trailing bytes refuse the whole record.
    if (!reader.At(kRecordEnd) || !reader.AtEnd()) {
        return std::nullopt;
    }
    return record;
}

bool MayWrite(uid_t user, int file_fd, const struct stat& info) {
    if (user == info.st_uid) {
        // The owner can change the mode itself, so it counts as a writer whatever the bits say.
        return true;  // its owner may give itself the right
    }
    const std::optional<std::vector<AclEntry>> acl = acl_of(file_fd);
    // An unreadable list refuses write.
    if (!acl) {
        return false;
    }
    const std::vector<gid_t> groups = groups_of(user);
    if (!acl->empty()) {
        return acl_grants_write(*acl, user, groups, info);
    }
    // With no list, the group bits decide for a member of the file's group and the other bits
    // decide for everyone else, with no fall-through from one to the other.
    if (std::find(groups.begin(), groups.end(), info.st_gid) != groups.end()) {
        return (info.st_mode & S_IWGRP) != 0;
    }
    return (info.st_mode & S_IWOTH) != 0;
}

// True when part's whole content is a prefix of whole; an empty part gives true, and a whole file
// shorter than part gives false.
bool StartsOf(int whole, int part) {
    std::vector<char> expected(kChunk);
    std::vector<char> found(kChunk);
    for (off_t at = 0;;) {
        const ssize_t got = ReadAt(part, found.data(), found.size(), at);
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (ReadAt(whole, expected.data(), static_cast<std::size_t>(got), at) != got ||
            std::memcmp(expected.data(), found.data(), static_cast<std::size_t>(got)) != 0) {
            return false;
        }
        at += got;
    }
}

RewriteLeft WhatRewriteLeft(int rewrite_fd, int file_fd) {
    struct stat folder {};
    struct stat copy_info {};
    struct stat new_info {};
    struct stat file {};
    // When the folder, the file or either kept file cannot be examined, the result is
    // kHalfWritten, so doubt keeps the file unread.
    if (fstat(rewrite_fd, &folder) != 0 || fstat(file_fd, &file) != 0) {
        return RewriteLeft::kHalfWritten;
    }
    const Descriptor copy = opened_entry(rewrite_fd, kRewriteCopyName, folder.st_uid, copy_info);
    const Descriptor made = opened_entry(rewrite_fd, kRewriteNewName, folder.st_uid, new_info);
    if (!copy.valid() || !made.valid()) {
        return RewriteLeft::kHalfWritten;
    }
    // Equal size plus a matching prefix means the file is identical to the old copy.
    if (file.st_size == copy_info.st_size && StartsOf(copy.get(), file_fd)) {
        return RewriteLeft::kWholeOld;
    }
    // A file of 100 bytes matching the first 100 bytes of a 300-byte copy is half written; a file
    // that matches the start of neither kept file was written since.
    return StartsOf(copy.get(), file_fd) || StartsOf(made.get(), file_fd)
               ? RewriteLeft::kHalfWritten
               : RewriteLeft::kWrittenSince;
}

std::optional<WrittenInPlace> BeingWrittenInPlace(int file_fd) {
    struct stat file {};
    char path[PATH_MAX + 1];
    const std::string link = "/proc/self/fd/" + std::to_string(file_fd);
    // readlink does not end the path with a NUL, so length bounds it; only an absolute path is
    // used.
    const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
    if (fstat(file_fd, &file) != 0 || !S_ISREG(file.st_mode) || length <= 0 || path[0] != '/') {
        return std::nullopt;
    }
    const std::string folder_path = FolderOf(std::string(path, static_cast<std::size_t>(length)));
    const Descriptor folder(open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        return std::nullopt;
    }
    for (const std::string& name : RewriteFoldersIn(folder.get())) {
        const Descriptor rewrite(
            openat(folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const std::optional<RewriteRecord> record =
            rewrite.valid() ? ReadRewriteRecord(rewrite.get()) : std::nullopt;
        // A maker other than root must be allowed to write the file, so a user cannot hold back a
        // file they could not write themselves.
        if (!record || record->file != identity_of(file) ||
            !(record->maker == 0 || MayWrite(record->maker, file_fd, file))) {
            continue;
        }
        const bool writing = record->set_folder.empty() ? WhatRewriteLeft(rewrite.get(), file_fd) ==
                                                              RewriteLeft::kHalfWritten
                                                        : set_pending(*record);
        if (writing) {
            // For the root folder, the empty prefix keeps the path from starting with two slashes.
            return WrittenInPlace{
                record->target,
                (folder_path == "/" ? "" : folder_path) + "/" + name + "/" + kRewriteCopyName,
                !record->set_folder.empty()};
        }
    }
    return std::nullopt;
}

// Tells the user where the old content is kept and what completes or undoes the save.
std::string WhyNotRead(const WrittenInPlace& file) {
    if (file.of_a_set) {
        return "is being written in place as part of a set, or was when the program saving the "
               "set was stopped, and is not read until the set is whole; its old content is kept "
               "in \"" +
               file.copy +
               "\", and the next save in its folder by anyone who may write the set's files "
               "completes it";
    }
    return "is being written in place, or was when the program writing it was stopped, and is "
           "not read until it is whole; its old content is kept in \"" +
           file.copy +
           "\", which the next save in its folder by anyone who may write the file puts back";
}

}  // namespace quorvane::pathwalk
