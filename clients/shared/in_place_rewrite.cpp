#include "clients/shared/in_place_rewrite.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "clients/shared/file_lock.h"

namespace quorvane::client {
namespace {

constexpr char kRecordName[] = ".vantrel-in-place";
constexpr char kCopyName[] = ".vantrel-backup";
constexpr std::string_view kRecordHead = "Vantrel in-place rewrite 1";
constexpr std::string_view kRecordEnd = "end";
constexpr std::size_t kChunk = 65536;

std::string reason(int error) {
    return std::strerror(error);
}

FileIdentity identity_of(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// Up to `size` bytes from `at` on, fewer only at the end of the file; -1 on a failure.
ssize_t read_at(int fd, char* buffer, std::size_t size, off_t at) {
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

// Makes `to` hold what `from` holds, on the disk: 0, or the system's error.
int copy_over(int from, int to) {
    if (ftruncate(to, 0) != 0) {
        return errno;
    }
    std::vector<char> buffer(kChunk);
    for (off_t at = 0;;) {
        const ssize_t got = read_at(from, buffer.data(), buffer.size(), at);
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

// Whether what `part` holds is the start of what `whole` holds (or all of it).
bool starts(int whole, int part) {
    std::vector<char> expected(kChunk);
    std::vector<char> found(kChunk);
    for (off_t at = 0;;) {
        const ssize_t got = read_at(part, found.data(), found.size(), at);
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (read_at(whole, expected.data(), static_cast<std::size_t>(got), at) != got ||
            std::memcmp(expected.data(), found.data(), static_cast<std::size_t>(got)) != 0) {
            return false;
        }
        at += got;
    }
}

// Held while the file is rewritten or put back: two of this system's writers of the same file
// take turns, so that neither writes into the middle of the other's content. Another program
// that holds it long (an editor, a script) makes the writer give up: whether it has the lock.
bool lock_exclusively(int fd) {
    return LockExclusivelyWithin(fd);
}

struct Recorded {
    std::string target;
    FileIdentity file;
    std::string content;  // the staging folder's entry with the new content
};

std::optional<Recorded> read_record(int folder_fd) {
    std::optional<std::string> text = ReadOwnRecord(folder_fd, kRecordName);
    if (!text) {
        return std::nullopt;
    }
    RecordReader reader(std::move(*text));
    std::optional<std::string> target;
    std::optional<FileIdentity> file;
    std::optional<std::string> content;
    if (!reader.At(kRecordHead) || !(target = reader.Field()) || !target->starts_with('/') ||
        !(file = reader.Identity()) || !(content = reader.Field()) ||
        !IsStagingEntryName(content->c_str()) || !reader.At(kRecordEnd) || !reader.AtEnd()) {
        return std::nullopt;
    }
    return Recorded{*target, *file, *content};
}

InPlaceState settled(int folder_fd) {
    return unlinkat(folder_fd, kRecordName, 0) == 0 && fsync(folder_fd) == 0
               ? InPlaceState::kSettled
               : InPlaceState::kUnsettled;
}

}  // namespace

InPlaceRewrite::InPlaceRewrite(const Place& at, std::string target, const struct stat& old,
                               std::string name, StagingFolder& staging, std::string content)
    : InPlaceRewrite(at, std::move(target), old, std::move(name), staging, std::move(content),
                     kCopyName) {}

InPlaceRewrite::InPlaceRewrite(const Place& at, std::string target, const struct stat& old,
                               std::string name, StagingFolder& staging, std::string content,
                               std::string copy)
    : target_(std::move(target)),
      old_(identity_of(old)),
      name_(std::move(name)),
      staging_(staging),
      content_(std::move(content)),
      copy_name_(std::move(copy)),
      file_(openat(at.folder, at.name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)) {
    if (file_.get() < 0) {
        const int error = errno;
        throw ReplacingFileError(
            "Cannot write the file \"" + name_ +
                "\": its owner and group cannot be kept by a new file, nor can it be opened to be "
                "written in place (" +
                reason(error) + "), and is left as it is.",
            IsRefusalOfTheFolder(error));
    }
    struct stat info {};
    if (fstat(file_.get(), &info) != 0 || !S_ISREG(info.st_mode) || identity_of(info) != old_) {
        throw ReplacingFileError("Cannot write the file \"" + name_ +
                                 "\": another file took its name while it was being saved, and "
                                 "is left as it is.");
    }
}

ReplacingFileError InPlaceRewrite::failure(const std::string& what, int error) const {
    return ReplacingFileError("Cannot write the file \"" + name_ + "\": " + what + reason(error) +
                              (what.empty() ? "" : ")"));
}

void InPlaceRewrite::KeepCopy() {
    new_content_ = Descriptor(
        openat(staging_.FolderFd(), content_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (new_content_.get() < 0 || fsync(new_content_.get()) != 0) {
        throw failure("", errno);
    }
    if (!lock_exclusively(file_.get())) {
        throw ReplacingFileError("Cannot write the file \"" + name_ + "\": " +
                                 (errno == EWOULDBLOCK ? kLockedByAnotherProgram : reason(errno)) +
                                 ", and is left as it is.");
    }
    copy_ = Descriptor(openat(staging_.FolderFd(), copy_name_.c_str(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (copy_.get() < 0) {
        throw failure("no copy of it can be kept while it is written in place (", errno);
    }
    if (const int error = copy_over(file_.get(), copy_.get()); error != 0) {
        throw failure("no copy of it can be kept while it is written in place (", error);
    }
}

StagedRewrite InPlaceRewrite::Staged() const {
    return {staging_.Path() + "/" + content_, staging_.Path() + "/" + copy_name_, target_, old_};
}

int InPlaceRewrite::Rewrite() {
    return copy_over(new_content_.get(), file_.get());
}

bool InPlaceRewrite::PutBack() {
    return copy_over(copy_.get(), file_.get()) == 0;
}

void InPlaceRewrite::Commit() {
    // The copy and the record on the disk before the file is touched.
    KeepCopy();
    RecordWriter record;
    record << kRecordHead << target_ << old_ << content_ << kRecordEnd;
    staging_.WriteRecord(kRecordName, record.Text());
    staging_.Sync();
    staging_.KeepOnSignal();
    if (const int error = Rewrite(); error != 0) {
        if (!PutBack()) {
            staging_.LeaveForNextWriter();
            throw ReplacingFileError(
                "Cannot write the file \"" + name_ + "\": " + reason(error) +
                " (its old content could not be put back yet; a copy is kept in \"" +
                staging_.Path() + "\", which the next save in its folder puts back)");
        }
        staging_.RemoveRecord(kRecordName);
        throw failure("", error);
    }
    staging_.RemoveRecord(kRecordName);
}

InPlaceState SettleInPlaceRewrite(int folder_fd) {
    if (!RecordThere(folder_fd, kRecordName)) {
        return InPlaceState::kNone;
    }
    const std::optional<Recorded> recorded = read_record(folder_fd);
    if (!recorded) {
        return InPlaceState::kUnsettled;
    }
    const Descriptor file(
        open(recorded->target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (file.get() < 0 || fstat(file.get(), &info) != 0) {
        // Removed since: nothing to put back.
        return errno == ENOENT ? settled(folder_fd) : InPlaceState::kUnsettled;
    }
    if (!S_ISREG(info.st_mode) || identity_of(info) != recorded->file) {
        return settled(folder_fd);  // another file took the name since, and stays
    }
    if (!lock_exclusively(file.get())) {
        return InPlaceState::kUnsettled;  // another program holds it: left for a later writer
    }
    const Descriptor copy(openat(folder_fd, kCopyName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    const Descriptor new_content(
        openat(folder_fd, recorded->content.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (copy.get() < 0 || new_content.get() < 0) {
        return InPlaceState::kUnsettled;
    }
    // Cut short by the killed writer while it wrote the new content or put back the old; else
    // written since by someone else.
    if ((starts(new_content.get(), file.get()) || starts(copy.get(), file.get())) &&
        copy_over(copy.get(), file.get()) != 0) {
        return InPlaceState::kUnsettled;
    }
    return settled(folder_fd);
}

namespace {

enum class Found { kThere, kOther, kUnopened };

// The entry at the place, opened; a place in a folder that is gone (-1) holds nothing.
Descriptor opened(const Place& at, int flags) {
    if (at.folder == -1) {
        errno = ENOENT;
        return Descriptor();
    }
    return Descriptor(openat(at.folder, at.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
}

// The file of a set written in place, open and locked, when it is still the file recorded;
// else whether another file (or none) has its name, or it could not be opened.
Found recorded_file(const StagedRewrite& file, Descriptor& fd) {
    fd = opened(file.target_at, O_RDWR | O_NONBLOCK);
    struct stat info {};
    if (fd.get() < 0) {
        return errno == ENOENT || errno == ELOOP ? Found::kOther : Found::kUnopened;
    }
    if (fstat(fd.get(), &info) != 0) {
        return Found::kUnopened;
    }
    if (!S_ISREG(info.st_mode) || identity_of(info) != file.file) {
        return Found::kOther;
    }
    return lock_exclusively(fd.get()) ? Found::kThere : Found::kUnopened;
}

// Whether the file holds a start of the new content or of the old (a missing one counts as
// none).
bool as_left(int fd, const Descriptor& new_content, const Descriptor& copy) {
    return (new_content.get() >= 0 && starts(new_content.get(), fd)) ||
           (copy.get() >= 0 && starts(copy.get(), fd));
}

}  // namespace

bool AsTheWriterLeftIt(const StagedRewrite& file) {
    Descriptor fd;
    return recorded_file(file, fd) == Found::kThere &&
           as_left(fd.get(), opened(file.content_at, O_RDONLY), opened(file.copy_at, O_RDONLY));
}

bool CompleteRewrite(const StagedRewrite& file) {
    const Descriptor new_content = opened(file.content_at, O_RDONLY);
    if (new_content.get() < 0) {
        return errno == ENOENT;
    }
    Descriptor fd;
    if (recorded_file(file, fd) != Found::kThere) {
        return false;
    }
    struct stat made {};
    struct stat there {};
    const bool whole = fstat(new_content.get(), &made) == 0 && fstat(fd.get(), &there) == 0 &&
                       made.st_size == there.st_size && starts(new_content.get(), fd.get());
    return whole || copy_over(new_content.get(), fd.get()) == 0;
}

bool PutBackRewrite(const StagedRewrite& file) {
    Descriptor fd;
    switch (recorded_file(file, fd)) {
        case Found::kOther:
            return true;  // removed or replaced since: that stays
        case Found::kUnopened:
            return false;
        case Found::kThere:
            break;
    }
    const Descriptor copy = opened(file.copy_at, O_RDONLY);
    if (!as_left(fd.get(), opened(file.content_at, O_RDONLY), copy)) {
        return true;  // written since by someone else, which stays
    }
    return copy.get() >= 0 && copy_over(copy.get(), fd.get()) == 0;
}

std::string CopyNameOf(const std::string& content) {
    return std::string(kCopyName) + "-" + content;
}

bool IsInPlaceEntryName(std::string_view name) {
    if (name.starts_with(kCopyName) && name.size() > sizeof kCopyName) {
        const std::string_view content = name.substr(sizeof kCopyName);
        return name[sizeof kCopyName - 1] == '-' &&
               content.find_first_not_of("0123456789") == std::string_view::npos &&
               content.size() <= 20;
    }
    return name == kRecordName || name == kCopyName;
}

}  // namespace quorvane::client
