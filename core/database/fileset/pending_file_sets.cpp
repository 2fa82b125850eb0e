#include "core/database/fileset/pending_file_sets.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string_view>

#include "pathwalk/in_place_records.h"
#include "pathwalk/staging_record_reader.h"
#include "pathwalk/written_path.h"

namespace quorvane {
namespace {

constexpr std::string_view kStagingPrefix = ".vantrel-staging-";
constexpr std::size_t kStagingNameLength = kStagingPrefix.size() + 6;
constexpr char kCommitName[] = ".vantrel-commit";
constexpr char kPrimaryName[] = ".vantrel-primary";
constexpr char kInPlaceName[] = ".vantrel-in-place";
constexpr std::string_view kInPlaceHead = "Vantrel in-place rewrite 1";
constexpr std::string_view kPrimaryHead = "Vantrel staged set part 1";
using pathwalk::kRecordEnd;

using pathwalk::Descriptor;
using pathwalk::FileIdentity;
using pathwalk::RecordReader;
using pathwalk::RecordThere;

FileIdentity identity_of(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return {};
    }
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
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
    bool shared = false;  // the set's record in a folder opened to a group
};

// Whether the open staging folder was opened to its group, whose members complete its set.
bool opened_to_group(int folder_fd) {
    struct stat info {};
    return fstat(folder_fd, &info) == 0 && (info.st_mode & S_IRWXG) == S_IRWXG;
}

StagedSet set_of_folder(const std::string& path, int folder_fd) {
    const auto damaged = [&](const char* name) {
        return RecordThere(folder_fd, name) && holds_staged_files(folder_fd) ? path : "";
    };
    if (RecordThere(folder_fd, kInPlaceName)) {
        const std::optional<std::string> text = pathwalk::ReadRecord(folder_fd, kInPlaceName);
        const std::optional<RecordedRewrite> rewrite =
            text ? ReadInPlaceRecord(*text) : std::nullopt;
        return {std::nullopt, rewrite ? "" : damaged(kInPlaceName), rewrite ? rewrite->target : ""};
    }
    if (std::optional<std::string> text = pathwalk::ReadRecord(folder_fd, kCommitName)) {
        if (std::optional<std::vector<RecordedReplacement>> set = ReadCommitRecord(*text)) {
            return {std::move(set), "", "", opened_to_group(folder_fd)};
        }
    }
    if (RecordThere(folder_fd, kCommitName)) {
        return {std::nullopt, damaged(kCommitName), ""};
    }
    std::optional<std::string> text = pathwalk::ReadRecord(folder_fd, kPrimaryName);
    RecordReader fields(text.value_or(""));
    const std::optional<std::string> primary =
        text && fields.Field() == kPrimaryHead ? fields.Field() : std::nullopt;
    const std::optional<FileIdentity> identity = primary ? fields.Identity() : std::nullopt;
    if (!identity || fields.Field() != kRecordEnd || !fields.AtEnd()) {
        return {std::nullopt, damaged(kPrimaryName), ""};
    }
    if (identity_of(*primary) != *identity) {
        return {};  // the set is settled and its primary gone
    }
    const Descriptor fd(open(primary->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0 || RecordThere(fd.get(), kPrimaryName)) {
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
    const FileIdentity old_file{file.old_device, file.old_inode};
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
    const FileIdentity target = identity_of(file.target);
    const FileIdentity staged = identity_of(file.staged);
    const FileIdentity old_file{file.old_device, file.old_inode};
    const FileIdentity new_file{file.new_device, file.new_inode};
    if (new_file.Exists()) {
        if (target == new_file) {
            return Step::kDone;
        }
        return target == old_file && staged == new_file ? Step::kToDo : Step::kConflict;
    }
    if (!old_file.Exists() || (!target.Exists() && staged == old_file)) {
        return Step::kDone;
    }
    return target == old_file && !staged.Exists() ? Step::kToDo : Step::kConflict;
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
    const std::optional<pathwalk::CommitRecordFields> fields =
        pathwalk::ParseCommitRecord(std::move(text));
    if (!fields) {
        return std::nullopt;
    }
    std::vector<RecordedReplacement> set;
    for (const auto& file : fields->renamed) {
        set.push_back({file.staged, file.target, file.old_file.device, file.old_file.inode,
                       file.new_file.device, file.new_file.inode, false, ""});
    }
    for (const auto& file : fields->rewritten) {
        set.push_back({file.content, file.target, file.file.device, file.file.inode,
                       file.file.device, file.file.inode, true, file.copy});
    }
    return set;
}

std::optional<RecordedRewrite> ReadInPlaceRecord(std::string text) {
    RecordReader fields(std::move(text));
    std::optional<std::string> target;
    std::optional<FileIdentity> file;
    std::optional<std::string> content;
    if (fields.Field() != kInPlaceHead || !(target = fields.Field()) || !target->starts_with('/') ||
        !(file = fields.Identity()) || !(content = fields.Field()) ||
        fields.Field() != kRecordEnd || !fields.AtEnd()) {
        return std::nullopt;
    }
    return RecordedRewrite{*target, file->device, file->inode, *content};
}

PendingSets PendingSetsOf(const std::vector<std::string>& files) {
    const std::vector<std::string> targets = resolved(files);
    PendingSets pending;
    for (const StagedSet& staged : staged_sets_beside(targets)) {
        if (!staged.set || std::none_of(staged.set->begin(), staged.set->end(),
                                        [&](const RecordedReplacement& file) {
                                            return std::find(targets.begin(), targets.end(),
                                                             file.target) != targets.end();
                                        })) {
            continue;
        }
        const std::vector<std::string> to_do = still_to_do(*staged.set);
        for (const std::string& file : to_do) {
            add_once(pending.files, file);
        }
        pending.shared = pending.shared || (!to_do.empty() && staged.shared);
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

std::vector<HalfWrittenFile> FilesLeftHalfWritten(const std::vector<std::string>& files) {
    std::vector<HalfWrittenFile> left;
    const auto add = [&](const HalfWrittenFile& file) {
        if (std::find(left.begin(), left.end(), file) == left.end()) {
            left.push_back(file);
        }
    };
    for (const std::string& file : files) {
        // A regular file only: opening a device may act.
        struct stat info {};
        const Descriptor fd(stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode)
                                ? open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)
                                : -1);
        if (const std::optional<pathwalk::WrittenInPlace> written =
                fd.valid() ? pathwalk::BeingWrittenInPlace(fd.get()) : std::nullopt) {
            add({written->file, pathwalk::WhyNotRead(*written)});
        }
    }
    // A rewrite recorded in the writer's own staging folder, as earlier versions kept it.
    const std::vector<std::string> targets = resolved(files);
    for (const StagedSet& staged : staged_sets_beside(targets)) {
        if (std::find(targets.begin(), targets.end(), staged.rewritten) != targets.end()) {
            add({staged.rewritten,
                 "is being written in place, or was when the program writing "
                 "it was stopped, and is not read until it is whole; the next "
                 "save of its writer's user in that folder puts back its old "
                 "content"});
        }
    }
    return left;
}

}  // namespace quorvane
