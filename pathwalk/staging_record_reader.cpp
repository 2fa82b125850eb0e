/*
 * Parses the NUL-ended fields of staging records and reads record files out of an open folder.
 * ParseCommitRecord passes one RecordReader through a fixed order: the head, the renamed list, the
 * folder list, an optional in-place list, then "end". A missing field, a bad number, a list that
 * is too long or trailing bytes reject the whole record. read_record refuses links, non-regular
 * files, oversized files and, when a maker is given, files of another owner or with more than one
 * name; it then reads exactly the stat size.
 */
#include "pathwalk/staging_record_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "pathwalk/written_path.h"

namespace quorvane::pathwalk {
namespace {

// 1 << 20 is 1048576 bytes; a larger record file is not read at all.
constexpr off_t kMostRecordBytes = 1 << 20;
// A larger count is rejected before any entry is read, e.g. "1001" gives none.
constexpr std::uint64_t kMostFiles = 1000;

bool absolute(const std::string& path) {
    return path.starts_with('/');
}

// A count of a record's list, no larger than a writer writes.
std::optional<std::uint64_t> count_of(RecordReader& reader) {
    const std::optional<std::uint64_t> count = reader.Number();
    return count && *count <= kMostFiles ? count : std::nullopt;
}

bool read_renamed(RecordReader& reader, std::vector<CommitRecordFields::Renamed>& renamed) {
    const std::optional<std::uint64_t> count = count_of(reader);
    // A count of 0 gives an empty list and true; a count that did not read skips the loop, and the
    // function returns false.
    for (std::uint64_t k = 0; count && k < *count; ++k) {
        std::optional<std::string> staged = reader.Field();
        std::optional<std::string> target = reader.Field();
        std::optional<FileIdentity> old_file = reader.Identity();
        std::optional<FileIdentity> new_file = reader.Identity();
        // One relative path rejects the whole record, not just that entry.
        if (!staged || !target || !old_file || !new_file || !absolute(*staged) ||
            !absolute(*target)) {
            return false;
        }
        renamed.push_back({*staged, *target, *old_file, *new_file});
    }
    return count.has_value();
}

bool read_folders(RecordReader& reader, std::vector<CommitRecordFields::Folder>& folders) {
    const std::optional<std::uint64_t> count = count_of(reader);
    for (std::uint64_t k = 0; count && k < *count; ++k) {
        std::optional<std::string> path = reader.Field();
        std::optional<FileIdentity> identity = reader.Identity();
        if (!path || !identity) {
            return false;
        }
        folders.push_back({*path, *identity});
    }
    return count.has_value();
}

bool read_rewritten(RecordReader& reader, std::vector<CommitRecordFields::Rewritten>& rewritten) {
    const std::optional<std::uint64_t> count = count_of(reader);
    for (std::uint64_t k = 0; count && k < *count; ++k) {
        std::optional<std::string> content = reader.Field();
        std::optional<std::string> copy = reader.Field();
        std::optional<std::string> target = reader.Field();
        std::optional<FileIdentity> file = reader.Identity();
        if (!content || !copy || !target || !file || !absolute(*content) || !absolute(*copy) ||
            !absolute(*target)) {
            return false;
        }
        rewritten.push_back({*content, *copy, *target, *file});
    }
    return count.has_value();
}

}  // namespace

std::optional<CommitRecordFields> ParseCommitRecord(std::string text) {
    RecordReader reader(std::move(text));
    CommitRecordFields record;
    if (!reader.At(kCommitRecordHead) || !read_renamed(reader, record.renamed) ||
        !read_folders(reader, record.folders)) {
        return std::nullopt;
    }
    // The files written in place come last, in a record that has them.
    std::optional<std::string> mark = reader.Field();
    // A missing field compares unequal to both marks, so the check below rejects it.
    if (mark == kInPlaceMark) {
        if (!read_rewritten(reader, record.rewritten)) {
            return std::nullopt;
        }
        mark = reader.Field();
    }
    // Any byte after "end" means this is no whole record.
    if (mark != kRecordEnd || !reader.AtEnd()) {
        return std::nullopt;
    }
    return record;
}

std::optional<std::string> RecordReader::Field() {
    // Each field must end with a NUL: for "a\0b", the first call gives "a" and the second gives
    // none.
    const std::size_t end = text_.find('\0', at_);
    if (end == std::string::npos) {
        return std::nullopt;
    }
    std::string field = text_.substr(at_, end - at_);
    at_ = end + 1;
    return field;
}

std::optional<std::uint64_t> RecordReader::Number() {
    const std::optional<std::string> field = Field();
    if (!field) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    const char* end = field->data() + field->size();
    // from_chars accepts no sign or space; a stop before the end rejects "12x", an empty field
    // gives invalid_argument, and a value above 64 bits gives result_out_of_range.
    const auto [stop, error] = std::from_chars(field->data(), end, number);
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return number;
}

std::optional<FileIdentity> RecordReader::Identity() {
    const std::optional<std::uint64_t> device = Number();
    const std::optional<std::uint64_t> inode = Number();
    if (!device || !inode) {
        return std::nullopt;
    }
    return FileIdentity{*device, *inode};
}

namespace {

// None when the entry is no small regular file, or not `maker`'s alone when one is given.
std::optional<std::string> read_record(int folder_fd, const char* name,
                                       std::optional<uid_t> maker) {
    // O_NOFOLLOW makes a link in the record's place fail to open. O_NONBLOCK keeps a FIFO there
    // from blocking the open; the S_ISREG check then rejects it.
    const Descriptor fd(openat(folder_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > kMostRecordBytes ||
        (maker && (info.st_uid != *maker || info.st_nlink != 1))) {
        return std::nullopt;
    }
    // Reads the size seen at fstat time. If the file shrinks meanwhile, read returns 0 and the
    // result is none; bytes added later are left unread.
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = read(fd.get(), text.data() + done, text.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return std::nullopt;
        }
        done += static_cast<std::size_t>(got);
    }
    return text;
}

}  // namespace

std::optional<std::string> ReadRecord(int folder_fd, const char* name, RecordOwner owner) {
    return read_record(
        folder_fd, name,
        owner == RecordOwner::kThisUser ? std::optional<uid_t>(geteuid()) : std::nullopt);
}

std::optional<std::string> ReadRecordOf(int folder_fd, const char* name, uid_t maker) {
    return read_record(folder_fd, name, maker);
}

bool RecordThere(int folder_fd, const char* name) {
    struct stat info {};
    // Any failure other than ENOENT, such as EACCES, counts as an entry being there.
    return fstatat(folder_fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

}  // namespace quorvane::pathwalk
