#include "core/database/fileset/pending_file_sets.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvane {
namespace {

constexpr std::string_view kStagingPrefix = ".vantrel-staging-";
constexpr std::size_t kStagingNameLength = kStagingPrefix.size() + 6;
constexpr char kCommitName[] = ".vantrel-commit";
constexpr char kPrimaryName[] = ".vantrel-primary";
constexpr char kInPlaceName[] = ".vantrel-in-place";
constexpr std::string_view kInPlaceHead = "Vantrel in-place rewrite 1";
constexpr std::string_view kCommitHead = "Vantrel staged set 1";
constexpr std::string_view kPrimaryHead = "Vantrel staged set part 1";
constexpr std::string_view kRecordEnd = "end";
constexpr std::string_view kInPlaceMark = "in place";
constexpr off_t kMostRecordBytes = 1 << 20;
constexpr std::uint64_t kMostFiles = 1000;

struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool exists() const { return inode != 0; }
    bool operator==(const Identity&) const = default;
};

Identity identity_of(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return {};
    }
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// A record file of the staging folder, read whole; none when it is not there or no small
// regular file.
std::optional<std::string> read_record(int folder_fd, const char* name) {
    const Descriptor fd(openat(folder_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > kMostRecordBytes) {
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t got = read(fd.get(), text.data() + done, text.size() - done);
        if (got <= 0) {
            return std::nullopt;
        }
        done += static_cast<std::size_t>(got);
    }
    return text;
}

class Fields {
  public:
    explicit Fields(std::string text) : text_(std::move(text)) {}
    std::optional<std::string> text() {
        const std::size_t end = text_.find('\0', at_);
        if (end == std::string::npos) {
            return std::nullopt;
        }
        std::string field = text_.substr(at_, end - at_);
        at_ = end + 1;
        return field;
    }
    // Decimal digits only, as many as 64 bits hold: the writers write any device and inode.
    std::optional<std::uint64_t> number() {
        const std::optional<std::string> field = text();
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
    std::optional<Identity> identity() {
        const std::optional<std::uint64_t> device = number();
        const std::optional<std::uint64_t> inode = number();
        if (!device || !inode) {
            return std::nullopt;
        }
        return Identity{*device, *inode};
    }
    bool at_end() const { return at_ == text_.size(); }

  private:
    std::string text_;
    std::size_t at_ = 0;
};

// Whether the folder has an entry of the name, be it readable or not.
bool entry_there(int folder_fd, const char* name) {
    struct stat info {};
    return fstatat(folder_fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// Whether the folder holds a staged file (its name a number), or an old file swapped into one's
// place.
bool holds_staged_files(int folder_fd) {
    const int copy = dup(folder_fd);
    DIR* entries = copy >= 0 ? fdopendir(copy) : nullptr;
    if (entries == nullptr) {
        if (copy >= 0) {
            close(copy);
        }
        return false;
    }
    bool found = false;
    while (const dirent* entry = readdir(entries)) {
        const std::string_view name = entry->d_name;
        found = found || (!name.empty() && name.size() <= 20 &&
                          name.find_first_not_of("0123456789") == std::string_view::npos);
    }
    closedir(entries);
    return found;
}

// What a staging folder tells of its set: the set of its commit record, or of the primary
// folder that a part in another folder names; or the folder whose record is there but does not
// read beside staged files (the writers write a record whole under its name, so it is damaged,
// and which files of the set were put in place is unknown).
// Or the file that its writer was writing in place.
struct StagedSet {
    std::optional<std::vector<RecordedReplacement>> set;
    std::string damaged;
    std::string rewritten;
};

StagedSet set_of_folder(const std::string& path, int folder_fd) {
    const auto damaged = [&](const char* name) {
        return entry_there(folder_fd, name) && holds_staged_files(folder_fd) ? path : "";
    };
    if (entry_there(folder_fd, kInPlaceName)) {
        const std::optional<std::string> text = read_record(folder_fd, kInPlaceName);
        const std::optional<RecordedRewrite> rewrite =
            text ? ReadInPlaceRecord(*text) : std::nullopt;
        return {std::nullopt, rewrite ? "" : damaged(kInPlaceName), rewrite ? rewrite->target : ""};
    }
    if (std::optional<std::string> text = read_record(folder_fd, kCommitName)) {
        if (std::optional<std::vector<RecordedReplacement>> set = ReadCommitRecord(*text)) {
            return {std::move(set), "", ""};
        }
    }
    if (entry_there(folder_fd, kCommitName)) {
        return {std::nullopt, damaged(kCommitName), ""};
    }
    std::optional<std::string> text = read_record(folder_fd, kPrimaryName);
    Fields fields(text.value_or(""));
    const std::optional<std::string> primary =
        text && fields.text() == kPrimaryHead ? fields.text() : std::nullopt;
    const std::optional<Identity> identity = primary ? fields.identity() : std::nullopt;
    if (!identity || fields.text() != kRecordEnd || !fields.at_end()) {
        return {std::nullopt, damaged(kPrimaryName), ""};
    }
    if (identity_of(*primary) != *identity) {
        return {};  // the set is settled and its primary gone
    }
    const Descriptor fd(open(primary->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0 || entry_there(fd.get(), kPrimaryName)) {
        return {};
    }
    return set_of_folder(*primary, fd.get());
}

enum class Step { kDone, kToDo, kConflict };

// Whether the two open files hold the same bytes.
bool same_content(int a, int b) {
    struct stat a_info {};
    struct stat b_info {};
    if (fstat(a, &a_info) != 0 || fstat(b, &b_info) != 0 || a_info.st_size != b_info.st_size) {
        return false;
    }
    std::string a_bytes(65536, '\0');
    std::string b_bytes(65536, '\0');
    for (off_t at = 0; at < a_info.st_size;) {
        const ssize_t got = pread(a, a_bytes.data(), a_bytes.size(), at);
        if (got <= 0 || pread(b, b_bytes.data(), static_cast<std::size_t>(got), at) != got ||
            a_bytes.compare(0, static_cast<std::size_t>(got), b_bytes, 0,
                            static_cast<std::size_t>(got)) != 0) {
            return false;
        }
        at += got;
    }
    return true;
}

// A file written in place is to do until it holds the staged content; another file under its
// name was put there by a user since. (Whether a user wrote into it since, its writers tell by
// its content; until they have been there, it is to do.)
Step step_in_place(const RecordedReplacement& file) {
    const Identity old_file{file.old_device, file.old_inode};
    if (identity_of(file.target) != old_file) {
        return Step::kConflict;
    }
    const Descriptor staged(open(file.staged.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (staged.get() < 0) {
        return errno == ENOENT ? Step::kDone : Step::kToDo;
    }
    const Descriptor target(open(file.target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return target.get() >= 0 && same_content(staged.get(), target.get()) ? Step::kDone
                                                                         : Step::kToDo;
}

// As the writers judge it: a target that is neither the old file nor the new one was replaced
// by a user since, whose file wins.
Step step_of(const RecordedReplacement& file) {
    if (file.in_place) {
        return step_in_place(file);
    }
    const Identity target = identity_of(file.target);
    const Identity staged = identity_of(file.staged);
    const Identity old_file{file.old_device, file.old_inode};
    const Identity new_file{file.new_device, file.new_inode};
    if (new_file.exists()) {
        if (target == new_file) {
            return Step::kDone;
        }
        return target == old_file && staged == new_file ? Step::kToDo : Step::kConflict;
    }
    if (!old_file.exists() || (!target.exists() && staged == old_file)) {
        return Step::kDone;
    }
    return target == old_file && !staged.exists() ? Step::kToDo : Step::kConflict;
}

// The set's files still to be put in place; none when it is settled.
std::vector<std::string> still_to_do(const std::vector<RecordedReplacement>& set) {
    std::vector<std::string> pending;
    for (const RecordedReplacement& file : set) {
        switch (step_of(file)) {
            case Step::kConflict:
                return {};
            case Step::kToDo:
                pending.push_back(file.target);
                break;
            case Step::kDone:
                break;
        }
    }
    return pending;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::vector<std::string> staging_folders_in(const std::string& folder) {
    std::vector<std::string> names;
    DIR* entries = opendir(folder.c_str());
    if (entries == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (name.starts_with(kStagingPrefix) && name.size() == kStagingNameLength) {
            names.emplace_back(name);
        }
    }
    closedir(entries);
    return names;
}

// The files with every link resolved, as the records name their targets.
std::vector<std::string> resolved(const std::vector<std::string>& files) {
    std::vector<std::string> targets;
    for (const std::string& file : files) {
        if (char* path = realpath(file.c_str(), nullptr)) {
            targets.emplace_back(path);
            free(path);
        }
    }
    return targets;
}

// What each staging folder in the folders of the targets tells of its set. Staging folders that
// this process may not read are passed over.
std::vector<StagedSet> staged_sets_beside(const std::vector<std::string>& targets) {
    std::vector<std::string> folders;
    for (const std::string& target : targets) {
        if (std::find(folders.begin(), folders.end(), folder_of(target)) == folders.end()) {
            folders.push_back(folder_of(target));
        }
    }
    std::vector<StagedSet> sets;
    for (const std::string& folder : folders) {
        for (const std::string& name : staging_folders_in(folder)) {
            const std::string path = folder + "/" + name;
            const Descriptor fd(
                open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (fd.get() >= 0) {
                sets.push_back(set_of_folder(path, fd.get()));
            }
        }
    }
    return sets;
}

void add_once(std::vector<std::string>& list, const std::string& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) {
        list.push_back(item);
    }
}

}  // namespace

std::optional<std::vector<RecordedReplacement>> ReadCommitRecord(std::string text) {
    Fields fields(std::move(text));
    const std::optional<std::uint64_t> count =
        fields.text() == kCommitHead ? fields.number() : std::nullopt;
    if (!count || *count > kMostFiles) {
        return std::nullopt;
    }
    std::vector<RecordedReplacement> set;
    for (std::uint64_t k = 0; k < *count; ++k) {
        std::optional<std::string> staged = fields.text();
        std::optional<std::string> target = fields.text();
        std::optional<Identity> old_file = fields.identity();
        std::optional<Identity> new_file = fields.identity();
        if (!staged || !target || !old_file || !new_file) {
            return std::nullopt;
        }
        set.push_back({*staged, *target, old_file->device, old_file->inode, new_file->device,
                       new_file->inode, false, ""});
    }
    // The set's folders elsewhere and the end mark close a whole record.
    const std::optional<std::uint64_t> folders = fields.number();
    if (!folders || *folders > kMostFiles) {
        return std::nullopt;
    }
    for (std::uint64_t k = 0; k < *folders; ++k) {
        if (!fields.text() || !fields.identity()) {
            return std::nullopt;
        }
    }
    // Then the files written in place, if any.
    std::optional<std::string> mark = fields.text();
    if (mark == kInPlaceMark) {
        const std::optional<std::uint64_t> rewritten = fields.number();
        if (!rewritten || *rewritten > kMostFiles) {
            return std::nullopt;
        }
        for (std::uint64_t k = 0; k < *rewritten; ++k) {
            std::optional<std::string> staged = fields.text();
            std::optional<std::string> copy = fields.text();
            std::optional<std::string> target = fields.text();
            std::optional<Identity> file = fields.identity();
            if (!staged || !copy || !target || !file) {
                return std::nullopt;
            }
            set.push_back({*staged, *target, file->device, file->inode, file->device, file->inode,
                           true, *copy});
        }
        mark = fields.text();
    }
    if (mark != kRecordEnd || !fields.at_end()) {
        return std::nullopt;
    }
    return set;
}

std::optional<RecordedRewrite> ReadInPlaceRecord(std::string text) {
    Fields fields(std::move(text));
    std::optional<std::string> target;
    std::optional<Identity> file;
    std::optional<std::string> content;
    if (fields.text() != kInPlaceHead || !(target = fields.text()) || !target->starts_with('/') ||
        !(file = fields.identity()) || !(content = fields.text()) || fields.text() != kRecordEnd ||
        !fields.at_end()) {
        return std::nullopt;
    }
    return RecordedRewrite{*target, file->device, file->inode, *content};
}

std::vector<std::string> PendingSetFiles(const std::vector<std::string>& files) {
    const std::vector<std::string> targets = resolved(files);
    std::vector<std::string> pending;
    for (const StagedSet& staged : staged_sets_beside(targets)) {
        if (!staged.set || std::none_of(staged.set->begin(), staged.set->end(),
                                        [&](const RecordedReplacement& file) {
                                            return std::find(targets.begin(), targets.end(),
                                                             file.target) != targets.end();
                                        })) {
            continue;
        }
        for (const std::string& file : still_to_do(*staged.set)) {
            add_once(pending, file);
        }
    }
    return pending;
}

std::vector<std::string> DamagedSetRecords(const std::vector<std::string>& files) {
    std::vector<std::string> damaged;
    for (const StagedSet& staged : staged_sets_beside(resolved(files))) {
        if (!staged.damaged.empty()) {
            add_once(damaged, staged.damaged);
        }
    }
    return damaged;
}

std::vector<std::string> FilesLeftHalfWritten(const std::vector<std::string>& files) {
    const std::vector<std::string> targets = resolved(files);
    std::vector<std::string> left;
    for (const StagedSet& staged : staged_sets_beside(targets)) {
        if (std::find(targets.begin(), targets.end(), staged.rewritten) != targets.end()) {
            add_once(left, staged.rewritten);
        }
    }
    return left;
}

}  // namespace quorvane
