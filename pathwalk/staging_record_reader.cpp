#include "pathwalk/staging_record_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "pathwalk/written_path.h"

namespace quorvane::pathwalk {
namespace {

constexpr off_t kMostRecordBytes = 1 << 20;

}  // namespace

std::optional<std::string> RecordReader::Field() {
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

std::optional<std::string> ReadRecord(int folder_fd, const char* name, RecordOwner owner) {
    const Descriptor fd(openat(folder_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > kMostRecordBytes ||
        (owner == RecordOwner::kThisUser && (info.st_uid != geteuid() || info.st_nlink != 1))) {
        return std::nullopt;
    }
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

bool RecordThere(int folder_fd, const char* name) {
    struct stat info {};
    return fstatat(folder_fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

}  // namespace quorvane::pathwalk
