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
#include "clients/shared/noted_rewrites.h"
#include "clients/shared/rewrite_folder.h"
#include "pathwalk/in_place_records.h"
#include "pathwalk/path_parts.h"

namespace quorvane::client {
namespace {

constexpr char kRecordName[] = ".vantrel-in-place";
constexpr char kCopyName[] = ".vantrel-backup";
constexpr std::string_view kRecordHead = "Vantrel in-place rewrite 1";
constexpr std::string_view kRecordEnd = "end";

std::string reason(int error) {
    return std::strerror(error);
}

FileIdentity identity_of(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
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
    : at_(at),
      target_(std::move(target)),
      old_(identity_of(old)),
      old_stat_(old),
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

InPlaceRewrite::~InPlaceRewrite() = default;

ReplacingFileError InPlaceRewrite::failure(const std::string& what, int error) const {
    return ReplacingFileError("Cannot write the file \"" + name_ + "\": " + what + reason(error) +
                              (what.empty() ? "" : ")"));
}

void InPlaceRewrite::OpenNewContent() {
    new_content_ = Descriptor(
        openat(staging_.FolderFd(), content_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (new_content_.get() < 0 || fsync(new_content_.get()) != 0) {
        throw failure("", errno);
    }
    ShareAsReadable(new_content_.get(), old_stat_);
}

void InPlaceRewrite::take_turn() {
    if (!new_content_.valid()) {
        OpenNewContent();
    }
    if (!lock_exclusively(file_.get())) {
        throw ReplacingFileError("Cannot write the file \"" + name_ + "\": " +
                                 (errno == EWOULDBLOCK ? kLockedByAnotherProgram : reason(errno)) +
                                 ", and is left as it is.");
    }
    noted_ = std::make_unique<NotedRewrite>(pathwalk::FolderOf(staging_.Path()));
    shared_ = std::make_unique<RewriteFolder>(at_.folder, pathwalk::FolderOf(staging_.Path()),
                                              at_.name, target_, old_stat_, name_);
}

void InPlaceRewrite::KeepCopy() {
    take_turn();
    copy_ = Descriptor(openat(staging_.FolderFd(), copy_name_.c_str(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (copy_.get() < 0) {
        throw failure("no copy of it can be kept while it is written in place (", errno);
    }
    if (const int error = CopyContent(file_.get(), copy_.get()); error != 0) {
        throw failure("no copy of it can be kept while it is written in place (", error);
    }
    // Its readers and the other writers of its folder see that the set is putting it in place.
    shared_->LinkCopy(staging_.FolderFd(), copy_name_, copy_.get());
    shared_->Record(staging_.Path(), staging_.Identity());
}

void InPlaceRewrite::Leave() {
    if (shared_) {
        shared_->Leave();
        noted_->Keep();
    }
}

StagedRewrite InPlaceRewrite::Staged() const {
    return {staging_.Path() + "/" + content_, staging_.Path() + "/" + copy_name_, target_, old_};
}

int InPlaceRewrite::Rewrite() {
    return CopyContent(new_content_.get(), file_.get());
}

bool InPlaceRewrite::PutBack() {
    return CopyContent(copy_.get(), file_.get()) == 0;
}

void InPlaceRewrite::Commit() {
    // The copy, the new content and the record on the disk, where the file's readers and
    // writers find them, before the file is touched.
    take_turn();
    copy_ = shared_->KeepCopy(file_.get());
    shared_->TakeNewContent(staging_.FolderFd(), content_, new_content_.get());
    shared_->Record();
    if (const int error = Rewrite(); error != 0) {
        if (!PutBack()) {
            Leave();
            throw ReplacingFileError(
                "Cannot write the file \"" + name_ + "\": " + reason(error) +
                " (its old content could not be put back yet; a copy is kept in \"" +
                shared_->CopyPath() + "\", which the next save in its folder puts back)");
        }
        throw failure("", error);
    }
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
    if ((pathwalk::StartsOf(new_content.get(), file.get()) ||
         pathwalk::StartsOf(copy.get(), file.get())) &&
        CopyContent(copy.get(), file.get()) != 0) {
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

// The new content or the copy of a set's file, open to be read; one of another user's set only
// when it is that user's (a file this user could not have put there).
Descriptor staged_of(const StagedRewrite& file, const Place& at) {
    Descriptor fd = opened(at, O_RDONLY);
    struct stat info {};
    if (fd.valid() && file.maker &&
        (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != *file.maker)) {
        errno = EPERM;
        return Descriptor();
    }
    return fd;
}

// The file of a set written in place, open and locked, when it is still the file recorded
// (and, of another user's set, one that user may write); else whether another file (or none)
// has its name, or it could not be opened.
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
    if (file.maker && *file.maker != 0 && !pathwalk::MayWrite(*file.maker, fd.get(), info)) {
        return Found::kUnopened;
    }
    return lock_exclusively(fd.get()) ? Found::kThere : Found::kUnopened;
}

// Whether the file holds a start of the new content or of the old (a missing one counts as
// none).
bool as_left(int fd, const Descriptor& new_content, const Descriptor& copy) {
    return (new_content.get() >= 0 && pathwalk::StartsOf(new_content.get(), fd)) ||
           (copy.get() >= 0 && pathwalk::StartsOf(copy.get(), fd));
}

}  // namespace

bool AsTheWriterLeftIt(const StagedRewrite& file) {
    Descriptor fd;
    return recorded_file(file, fd) == Found::kThere &&
           as_left(fd.get(), staged_of(file, file.content_at), staged_of(file, file.copy_at));
}

bool CompleteRewrite(const StagedRewrite& file) {
    const Descriptor new_content = staged_of(file, file.content_at);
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
                       made.st_size == there.st_size &&
                       pathwalk::StartsOf(new_content.get(), fd.get());
    return whole || CopyContent(new_content.get(), fd.get()) == 0;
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
    const Descriptor copy = staged_of(file, file.copy_at);
    if (!as_left(fd.get(), staged_of(file, file.content_at), copy)) {
        return true;  // written since by someone else, which stays
    }
    return copy.get() >= 0 && CopyContent(copy.get(), fd.get()) == 0;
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
