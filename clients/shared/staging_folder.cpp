#include "clients/shared/staging_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>

#include "clients/shared/file_lock.h"
#include "clients/shared/in_place_rewrite.h"
#include "clients/shared/pending_staging_folders.h"
#include "clients/shared/rewrite_folder.h"
#include "clients/shared/staging_records.h"
#include "pathwalk/in_place_records.h"
#include "pathwalk/path_parts.h"
#include "pathwalk/written_path.h"

namespace quorvane::client {
namespace {

using pathwalk::FolderOf;

constexpr std::string_view kStagingPrefix = ".vantrel-staging-";
constexpr std::size_t kRandomLength = 6;  // the XXXXXX of mkdtemp
// Inside a staging folder, beside the staged files (which are numbered).
constexpr std::string_view kMarkPrefix = ".vantrel-staging-";
constexpr char kCommitName[] = ".vantrel-commit";
constexpr char kPrimaryName[] = ".vantrel-primary";
// A record being written, renamed to its name once whole and on the disk: a record under its
// name is never cut short, so one that does not read is damaged.
constexpr char kRecordPartName[] = ".vantrel-record-part";
constexpr std::string_view kPrimaryHead = "Vantrel staged set part 1";
using pathwalk::kRecordEnd;
constexpr int kMostAttempts = 100;
// A staging folder is its user's alone; one of a set that writes a teammate's file is open to
// the group of its folder, its entries taking that group. A committed set's folder elsewhere may
// be read and searched by whoever may read its folder, and written by its user alone.
constexpr mode_t kPrivateMode = 0700;
constexpr mode_t kSharedMode = 02770;
constexpr mode_t kReadBits = 0055;
constexpr mode_t kRecordMode = 0600;

std::string reason(int error) {
    return std::strerror(error);
}

bool is_number(std::string_view text) {
    return !text.empty() && text.size() <= 20 &&
           text.find_first_not_of("0123456789") == std::string_view::npos;
}

// As mkdtemp makes them.
bool is_staging_name(std::string_view name) {
    return name.starts_with(kStagingPrefix) && name.size() == kStagingPrefix.size() + kRandomLength;
}

FileIdentity identity_of(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

FileIdentity identity_of_fd(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 ? identity_of(info) : FileIdentity{};
}

// The mark is an empty file (it needs no room on a full disk) named after the folder's identity.
std::string mark_name(const FileIdentity& folder) {
    return std::string(kMarkPrefix) + std::to_string(folder.device) + "-" +
           std::to_string(folder.inode);
}

bool lock_if_free(int fd) {
    return flock(fd, LOCK_EX | LOCK_NB) == 0;
}

std::vector<std::string> entry_names(int folder_fd) {
    std::vector<std::string> names;
    const int copy = dup(folder_fd);
    DIR* entries = copy >= 0 ? fdopendir(copy) : nullptr;
    if (entries == nullptr) {
        if (copy >= 0) {
            close(copy);
        }
        return names;
    }
    rewinddir(entries);
    while (const dirent* entry = readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    closedir(entries);
    return names;
}

enum class Kind {
    kOurs,        // provably a staging folder of this system and this user
    kShared,      // provably one of this system that another user shared with a group
    kEmptyShell,  // the user's own folder with nothing in it: one whose writer was killed
                  // while it made or removed it, and removing it loses nothing
    kOther,
};

struct FolderKind {
    Kind kind = Kind::kOther;
    uid_t maker = 0;  // the folder's owner, whose records and files alone it holds
};

// Whether the open folder is provably a staging folder of this system: this user's private one,
// or one that a user shared with a group, and marked inside by its owner with its own identity,
// which no other folder can carry.
FolderKind kind_of_folder(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode)) {
        return {};
    }
    const bool own = info.st_uid == geteuid();
    // A folder made in a folder whose group its entries take has the set-group-ID bit too.
    const mode_t mode = info.st_mode & 0777;
    // Its user's alone to write, others at most reading: this user's own, or for root one that
    // root settles as its maker could.
    const bool makers_alone = (mode & ~kReadBits) == kPrivateMode;
    if (mode != (kSharedMode & 0777) && (!makers_alone || (!own && geteuid() != 0))) {
        return {};
    }
    if (pathwalk::ReadRecordOf(fd, mark_name(identity_of(info)).c_str(), info.st_uid) == "") {
        return {own ? Kind::kOurs : Kind::kShared, info.st_uid};
    }
    return {own && entry_names(fd).empty() ? Kind::kEmptyShell : Kind::kOther, info.st_uid};
}

// Whether this user may settle the open folder at all: its own, a shared one, or any for root.
// Another user's folder that this one may only read is not even locked: it leads to nothing.
bool may_settle(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && (info.st_uid == geteuid() || geteuid() == 0 ||
                                     (info.st_mode & 0777) == (kSharedMode & 0777));
}

// Whether a folder of that kind may be settled by this user as a folder of the set's maker.
bool of_maker(const FolderKind& kind, uid_t maker) {
    return kind.kind != Kind::kOther && kind.maker == maker;
}

struct FolderReference {
    std::string path;
    FileIdentity identity;
};

struct CommitRecord {
    std::vector<StagedReplacement> set;
    std::vector<FolderReference> secondaries;
    std::vector<StagedRewrite> rewrites;
    std::optional<uid_t> maker;  // another user's, whose rights bound what is done
};

std::string commit_text(const std::vector<StagedReplacement>& set,
                        const std::vector<FolderReference>& secondaries,
                        const std::vector<StagedRewrite>& rewrites) {
    RecordWriter record;
    record << pathwalk::kCommitRecordHead << set.size();
    for (const StagedReplacement& file : set) {
        record << file.staged << file.target << file.old_file << file.new_file;
    }
    record << secondaries.size();
    for (const FolderReference& folder : secondaries) {
        record << folder.path << folder.identity;
    }
    if (!rewrites.empty()) {
        // Before the end: readers that do not know the mark take the record for a damaged one,
        // and leave the set as it is.
        record << pathwalk::kInPlaceMark << rewrites.size();
        for (const StagedRewrite& file : rewrites) {
            record << file.content << file.copy << file.target << file.file;
        }
    }
    record << kRecordEnd;
    return record.Text();
}

// A record of the folder's maker, read whole; none when it is not there or not theirs alone.
std::optional<std::string> makers_record(int folder_fd, const char* name, uid_t maker) {
    return pathwalk::ReadRecordOf(folder_fd, name, maker);
}

// None when there is no whole record (see RecordThere for one that is there but damaged).
std::optional<CommitRecord> read_commit_record(int folder_fd, uid_t maker) {
    std::optional<std::string> text = makers_record(folder_fd, kCommitName, maker);
    std::optional<pathwalk::CommitRecordFields> fields =
        text ? pathwalk::ParseCommitRecord(std::move(*text)) : std::nullopt;
    if (!fields) {
        return std::nullopt;
    }
    CommitRecord record;
    for (const auto& file : fields->renamed) {
        record.set.push_back({file.staged, file.target, file.old_file, file.new_file});
    }
    for (const auto& folder : fields->folders) {
        record.secondaries.push_back({folder.path, folder.identity});
    }
    if (maker != geteuid()) {
        record.maker = maker;
    }
    for (const auto& file : fields->rewritten) {
        record.rewrites.push_back({file.content, file.copy, file.target, file.file});
        record.rewrites.back().maker = record.maker;
    }
    return record;
}

std::optional<FolderReference> read_primary(int folder_fd, uid_t maker) {
    std::optional<std::string> text = makers_record(folder_fd, kPrimaryName, maker);
    if (!text) {
        return std::nullopt;
    }
    RecordReader reader(std::move(*text));
    std::optional<std::string> path;
    std::optional<FileIdentity> identity;
    if (!reader.At(kPrimaryHead) || !(path = reader.Field()) || !(identity = reader.Identity()) ||
        !reader.At(kRecordEnd) || !reader.AtEnd()) {
        return std::nullopt;
    }
    return FolderReference{*path, *identity};
}

// Whether the folder holds a staged file, or the old file that a rename swapped into its place.
bool holds_staged_files(int folder_fd) {
    const std::vector<std::string> names = entry_names(folder_fd);
    return std::any_of(names.begin(), names.end(),
                       [](const std::string& name) { return is_number(name); });
}

// A record that is there but does not read, beside staged files, is damaged: which of the
// set's files were put in place is unknown, and removing the staged ones could leave the set
// half replaced for good. Such a folder is left as it is (and the import refuses its set).
bool damaged_record_beside_staged_files(int folder_fd, const char* name) {
    return RecordThere(folder_fd, name) && holds_staged_files(folder_fd);
}

// Removes the files of an open staging folder, when it holds nothing but files of the names a
// writer gives them; whether it did. Anything else is a user's, put there by hand, and the
// folder is left as it is. The mark goes last, so that a process killed meanwhile leaves a
// folder still provably this system's, or an empty one.
bool remove_files(int folder_fd) {
    std::vector<std::string> names = entry_names(folder_fd);
    for (const std::string& name : names) {
        struct stat info {};
        if (!IsStagingEntryName(name.c_str()) ||
            fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode)) {
            return false;
        }
    }
    std::stable_partition(names.begin(), names.end(),
                          [](const std::string& name) { return !name.starts_with(kMarkPrefix); });
    for (const std::string& name : names) {
        unlinkat(folder_fd, name.c_str(), 0);
    }
    return true;
}

enum class Step { kDone, kToDo, kConflict };

FileIdentity identity_at(const Place& place) {
    struct stat info {};
    return fstatat(place.folder, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
               ? identity_of(info)
               : FileIdentity{};
}

int rename_places(const Place& from, const Place& to, unsigned int flags = 0) {
    return renameat2(from.folder, from.name.c_str(), to.folder, to.name.c_str(), flags);
}

Step step_of(const StagedReplacement& file) {
    const FileIdentity target = identity_at(file.target_at);
    const FileIdentity staged = identity_at(file.staged_at);
    if (file.new_file.Exists()) {
        if (target == file.new_file) {
            return Step::kDone;
        }
        return target == file.old_file && staged == file.new_file ? Step::kToDo : Step::kConflict;
    }
    if (!file.old_file.Exists() || (!target.Exists() && staged == file.old_file)) {
        return Step::kDone;
    }
    return target == file.old_file && !staged.Exists() ? Step::kToDo : Step::kConflict;
}

enum class Renamed { kSwapped, kOver, kMovedOut, kNew, kNothing };

// One rename of the set, as the files stand now; how it was done, or the system's error.
std::optional<Renamed> rename_one(const StagedReplacement& file, int& error) {
    const bool target_there = identity_at(file.target_at).Exists();
    if (!file.new_file.Exists()) {
        if (!target_there) {
            return Renamed::kNothing;
        }
        if (rename_places(file.target_at, file.staged_at) == 0) {
            return Renamed::kMovedOut;
        }
    } else if (!target_there) {
        if (rename_places(file.staged_at, file.target_at) == 0) {
            return Renamed::kNew;
        }
    } else {
        // Swapped, the old file can be put back should a later rename fail.
        if (rename_places(file.staged_at, file.target_at, RENAME_EXCHANGE) == 0) {
            return Renamed::kSwapped;
        }
        if ((errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) &&
            rename_places(file.staged_at, file.target_at) == 0) {
            return Renamed::kOver;
        }
    }
    error = errno;
    return std::nullopt;
}

bool undo(const StagedReplacement& file, Renamed how) {
    switch (how) {
        case Renamed::kSwapped:
            return rename_places(file.staged_at, file.target_at, RENAME_EXCHANGE) == 0;
        case Renamed::kMovedOut:
            return rename_places(file.staged_at, file.target_at) == 0;
        case Renamed::kNew:
            return rename_places(file.target_at, file.staged_at) == 0;
        case Renamed::kNothing:
            return true;
        case Renamed::kOver:
            break;
    }
    return false;
}

enum class Reach {
    kHeld,
    kGone,     // not there (anymore): its files count as absent
    kRefused,  // the walk refused a part, or could not pass it: left for a later writer
};

struct HeldFolder {
    Reach reach = Reach::kGone;
    Descriptor fd;  // with kHeld
};

// The folder a recorded path names, walked by the writers' rules and held: what is renamed,
// synced or removed there stays in the folder that was checked, whatever is renamed meanwhile.
HeldFolder walked_folder(const std::string& path) {
    pathwalk::WrittenPath walked = pathwalk::ResolveWrittenPath(path);
    if (!walked.refused.empty() ||
        (walked.error != 0 && walked.error != ENOENT && walked.error != ENOTDIR)) {
        return {Reach::kRefused, {}};
    }
    if (walked.error != 0 || !walked.exists || !S_ISDIR(walked.info.st_mode)) {
        return {Reach::kGone, {}};
    }
    return {Reach::kHeld, std::move(walked.folder)};
}

// A staging folder of a set, open, and the folder that holds it under `name`.
struct HeldStaging {
    Reach reach = Reach::kGone;
    Descriptor parent;
    Descriptor fd;
    std::string name;
};

// The staging folder at the recorded path, when it is the one recorded (`identity`): opened in
// the folder the walk reaches, which is then the folder its writer checked (a folder has one
// parent). One that this user may not open or may only read (another member's folder that its
// group may not write) is left for a later writer: it may hold the set's files, which this user
// could not put in place there.
HeldStaging held_staging(const std::string& path, const FileIdentity& identity) {
    HeldFolder parent = walked_folder(FolderOf(path));
    HeldStaging staging{parent.reach, std::move(parent.fd), {}, pathwalk::NameOf(path)};
    if (staging.reach == Reach::kHeld) {
        staging.fd.reset(openat(staging.parent.get(), staging.name.c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!staging.fd.valid() && errno != ENOENT && errno != ENOTDIR && errno != ELOOP) {
            staging.reach = Reach::kRefused;
        } else if (!staging.fd.valid() || identity_of_fd(staging.fd.get()) != identity) {
            staging.reach = Reach::kGone;
        } else if (!may_settle(staging.fd.get())) {
            staging.reach = Reach::kRefused;
        }
    }
    return staging;
}

// Whether the folder still holds the open one under the name.
bool still_holds(const HeldStaging& staging) {
    struct stat named {};
    return fstatat(staging.parent.get(), staging.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           identity_of(named) == identity_of_fd(staging.fd.get());
}

// Whether `maker` could have renamed the files of the open folder itself: may write it, and it
// is no sticky folder, where only a file's owner may rename it.
bool may_rename_in(int folder_fd, uid_t maker) {
    const Descriptor fd(openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    return fd.valid() && fstat(fd.get(), &info) == 0 &&
           (maker == 0 ||
            ((info.st_mode & S_ISVTX) == 0 && pathwalk::MayWrite(maker, fd.get(), info)));
}

// The folders of a committed set, each reached once by the walk and held, and its files as
// places in them. A folder that is gone holds nothing (-1: every call there fails).
class HeldSet {
  public:
    HeldSet(const CommitRecord& record, HeldStaging primary) : record_(record) {
        for (const FolderReference& secondary : record.secondaries) {
            stagings_.emplace(secondary.path, held_staging(secondary.path, secondary.identity));
        }
        const FileIdentity primary_identity = identity_of_fd(primary.fd.get());
        // A staged file's folder not among the secondaries is the primary.
        for (const StagedReplacement& file : record.set) {
            stagings_.try_emplace(FolderOf(file.staged), std::move(primary));
            hold_target_folder(file.target, file.staged);
        }
        for (const StagedRewrite& file : record.rewrites) {
            stagings_.try_emplace(FolderOf(file.content), std::move(primary));
            stagings_.try_emplace(FolderOf(file.copy), std::move(primary));
            hold_target_folder(file.target, file.content);
        }
        for (const StagedReplacement& file : record.set) {
            files_.push_back(file);
            files_.back().staged_at = staged_place(file.staged);
            files_.back().target_at = target_place(file.target);
        }
        for (const StagedRewrite& file : record.rewrites) {
            rewrites_.push_back(file);
            rewrites_.back().content_at = staged_place(file.content);
            rewrites_.back().copy_at = staged_place(file.copy);
            rewrites_.back().target_at = target_place(file.target);
        }
        refused_ = refused_ || !names_its_own_folder(primary_identity);
    }

    // Whether a folder of the set could not be walked to, for now.
    bool Refused() const { return refused_; }
    const std::vector<StagedReplacement>& Files() const { return files_; }
    // The files written in place, the same.
    const std::vector<StagedRewrite>& Rewrites() const { return rewrites_; }

    void SyncTargetFolders() const {
        for (const auto& [path, target] : targets_) {
            if (!target.fd.valid()) {
                continue;
            }
            try {
                SyncFolder(target.fd.get(), path);
            } catch (const ReplacingFileError&) {
                // Finishing another's set: what could be done is done.
            }
        }
    }

    void RemoveSecondaries() const {
        for (const FolderReference& secondary : record_.secondaries) {
            const HeldStaging& staging = stagings_.at(secondary.path);
            if (staging.reach == Reach::kHeld &&
                of_maker(kind_of_folder(staging.fd.get()), record_.maker.value_or(geteuid())) &&
                remove_files(staging.fd.get())) {
                unlinkat(staging.parent.get(), staging.name.c_str(), AT_REMOVEDIR);
            }
        }
    }

  private:
    // The target's folder must be the one that holds the file's staging folder (where `staged`
    // is).
    void hold_target_folder(const std::string& target_path, const std::string& staged) {
        const std::string folder = FolderOf(target_path);
        if (targets_.contains(folder)) {
            return;
        }
        HeldFolder target = walked_folder(folder);
        const HeldStaging& staging = stagings_.at(FolderOf(staged));
        if (target.reach == Reach::kHeld && staging.reach == Reach::kHeld &&
            (identity_of_fd(target.fd.get()) != identity_of_fd(staging.parent.get()) ||
             (record_.maker && !may_rename_in(target.fd.get(), *record_.maker)))) {
            target.reach = Reach::kRefused;
        }
        refused_ = refused_ || target.reach == Reach::kRefused;
        targets_.emplace(folder, std::move(target));
    }

    // Whether the record names the folder it was found in (`primary`) as its primary: one that
    // was moved into another staging folder of its maker is no record of that folder's set.
    bool names_its_own_folder(const FileIdentity& primary) const {
        std::size_t named = 0;
        bool held = true;
        for (const auto& entry : stagings_) {
            const std::string& path = entry.first;
            const bool secondary =
                std::any_of(record_.secondaries.begin(), record_.secondaries.end(),
                            [&](const FolderReference& folder) { return folder.path == path; });
            if (!secondary) {
                ++named;
                held = held && held_staging(path, primary).reach == Reach::kHeld;
            }
        }
        return named <= 1 && held;
    }

    Place staged_place(const std::string& path) {
        const HeldStaging& staging = stagings_.at(FolderOf(path));
        refused_ = refused_ || staging.reach == Reach::kRefused;
        return {staging.fd.valid() ? staging.fd.get() : -1, pathwalk::NameOf(path)};
    }
    Place target_place(const std::string& path) const {
        const HeldFolder& target = targets_.at(FolderOf(path));
        return {target.fd.valid() ? target.fd.get() : -1, pathwalk::NameOf(path)};
    }

    const CommitRecord& record_;
    std::map<std::string, HeldStaging> stagings_;
    std::map<std::string, HeldFolder> targets_;
    std::vector<StagedReplacement> files_;
    std::vector<StagedRewrite> rewrites_;
    bool refused_ = false;
};

// Puts in place what a killed writer committed but had not renamed, unless a target changed
// since (then the user's later file wins, and the files written in place are put back as they
// were); then the set's other staging folders go. Each folder is walked to once and acted on by
// its descriptor. Whether it was settled: false leaves the primary staging folder as it is, with
// the copies and the new content, for a later writer.
bool finish_committed_set(const CommitRecord& record, HeldStaging primary) {
    const HeldSet held(record, std::move(primary));
    if (held.Refused()) {
        return false;
    }
    bool conflict = false;
    for (const StagedReplacement& file : held.Files()) {
        conflict = conflict || step_of(file) == Step::kConflict;
    }
    for (const StagedRewrite& file : held.Rewrites()) {
        conflict = conflict || !AsTheWriterLeftIt(file);
    }
    bool settled = true;
    for (const StagedRewrite& file : held.Rewrites()) {
        settled = (conflict ? PutBackRewrite(file) : CompleteRewrite(file)) && settled;
    }
    if (!settled) {
        return false;
    }
    if (!conflict) {
        for (const StagedReplacement& file : held.Files()) {
            int ignored = 0;
            if (step_of(file) == Step::kToDo) {
                rename_one(file, ignored);
            }
        }
        held.SyncTargetFolders();
    }
    held.RemoveSecondaries();
    return true;
}

// The same staging folder held a second time, for a set that acts on its own descriptors.
HeldStaging held_again(int parent_fd, int fd, const char* name) {
    return {Reach::kHeld, Descriptor(fcntl(parent_fd, F_DUPFD_CLOEXEC, 0)),
            Descriptor(fcntl(fd, F_DUPFD_CLOEXEC, 0)), name};
}

// A primary staging folder that another process may hold: finished and removed when it is
// abandoned; whether it is gone.
bool settle_primary(const FolderReference& reference, uid_t maker) {
    const HeldStaging primary = held_staging(reference.path, reference.identity);
    if (primary.reach == Reach::kGone) {
        return true;
    }
    if (primary.reach == Reach::kRefused || !lock_if_free(primary.fd.get()) ||
        !still_holds(primary) || !of_maker(kind_of_folder(primary.fd.get()), maker)) {
        return false;
    }
    if (const std::optional<CommitRecord> record = read_commit_record(primary.fd.get(), maker)) {
        if (!finish_committed_set(*record, held_again(primary.parent.get(), primary.fd.get(),
                                                      primary.name.c_str()))) {
            return false;
        }
    } else if (damaged_record_beside_staged_files(primary.fd.get(), kCommitName)) {
        return false;
    }
    return remove_files(primary.fd.get()) &&
           unlinkat(primary.parent.get(), primary.name.c_str(), AT_REMOVEDIR) == 0;
}

// Removes one entry of the folder when it is an abandoned staging folder of this system,
// finishing the set committed in it first; whether it went.
bool remove_if_abandoned(int folder_fd, const char* name) {
    if (!is_staging_name(name)) {
        return false;
    }
    const Descriptor fd(openat(folder_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat named {};
    // A live writer holds its lock until it is done; the kernel drops the lock of a killed one.
    if (fd.get() < 0 || !may_settle(fd.get()) || !lock_if_free(fd.get()) ||
        fstatat(folder_fd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        identity_of(named) != identity_of_fd(fd.get())) {
        return false;
    }
    const FolderKind kind = kind_of_folder(fd.get());
    // A single file's rewrite recorded here, as earlier versions kept it, is its user's to settle.
    if (kind.kind == Kind::kOther ||
        (kind.kind == Kind::kShared ? RecordThere(fd.get(), pathwalk::kRewriteRecordName)
                                    : SettleInPlaceRewrite(fd.get()) == InPlaceState::kUnsettled)) {
        return false;
    }
    if (const std::optional<CommitRecord> record = read_commit_record(fd.get(), kind.maker)) {
        if (!finish_committed_set(*record, held_again(folder_fd, fd.get(), name))) {
            return false;
        }
    } else if (damaged_record_beside_staged_files(fd.get(), kCommitName)) {
        return false;
    } else if (const std::optional<FolderReference> primary = read_primary(fd.get(), kind.maker)) {
        // Part of a set in other folders: its primary decides.
        if (!settle_primary(*primary, kind.maker)) {
            return false;
        }
    } else if (damaged_record_beside_staged_files(fd.get(), kPrimaryName)) {
        return false;
    }
    return remove_files(fd.get()) && unlinkat(folder_fd, name, AT_REMOVEDIR) == 0;
}

}  // namespace

FileIdentity IdentityOfOpen(int fd) {
    return identity_of_fd(fd);
}

bool IsStagingEntryName(const char* name) {
    const std::string_view entry = name;
    if (entry == kCommitName || entry == kPrimaryName || entry == kRecordPartName ||
        IsInPlaceEntryName(entry)) {
        return true;
    }
    std::string_view rest = entry;
    if (entry.starts_with(kMarkPrefix)) {
        // The mark: the folder's device and inode.
        rest.remove_prefix(kMarkPrefix.size());
        const std::size_t dash = rest.find('-');
        return dash != std::string_view::npos && is_number(rest.substr(0, dash)) &&
               is_number(rest.substr(dash + 1));
    }
    return is_number(rest);  // a staged file
}

std::string RandomEntryName(std::string_view prefix) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name(prefix);
    for (std::size_t k = 0; k < kRandomLength; ++k) {
        name += kLetters[arc4random_uniform(sizeof kLetters - 1)];
    }
    return name;
}

StagingFolder::StagingFolder(const std::string& folder)
    : StagingFolder(
          pathwalk::Descriptor(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)).get(),
          folder) {}

// A folder descriptor below 0 is a folder that could not be opened, errno saying why.
StagingFolder::StagingFolder(int folder_fd, const std::string& folder_path) {
    const int open_error = errno;
    const auto refuse = [&](int error) {
        if (folder_fd_ >= 0) {
            close(folder_fd_);
        }
        throw StagingFolderError("Cannot write into the folder \"" + folder_path +
                                     "\": no temporary folder can be made in it (" + reason(error) +
                                     ").",
                                 folder_path, error);
    };
    if (folder_fd < 0) {
        refuse(open_error);
    }
    RemoveAbandonedTemporaries(folder_fd);
    folder_fd_ = fcntl(folder_fd, F_DUPFD_CLOEXEC, 0);
    if (folder_fd_ < 0) {
        refuse(errno);
    }
    for (int attempt = 0; fd_ < 0; ++attempt) {
        std::string name = RandomEntryName(kStagingPrefix);
        if (mkdirat(folder_fd_, name.c_str(), 0700) != 0) {
            if (errno != EEXIST || attempt >= kMostAttempts) {
                refuse(errno);
            }
            continue;
        }
        const int fd =
            openat(folder_fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            unlinkat(folder_fd_, name.c_str(), AT_REMOVEDIR);
            if (error != ENOENT || attempt >= kMostAttempts) {
                refuse(error);
            }
            continue;
        }
        // Made and locked under its name: a clean-up of an earlier version may have removed it
        // in between (holding its lock meanwhile), and the name may now be another's.
        struct stat named {};
        if (LockExclusivelyWithin(fd) &&
            fstatat(folder_fd_, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            identity_of(named) == identity_of_fd(fd)) {
            fd_ = fd;
            name_ = std::move(name);
        } else {
            close(fd);
            if (attempt >= kMostAttempts) {
                refuse(ENOENT);
            }
        }
    }
    path_ = (folder_path == "/" ? "" : folder_path) + "/" + name_;
    identity_ = identity_of_fd(fd_);
    pending_ = std::make_unique<PendingStagingFolder>(folder_fd_, name_, fd_);
    if (const int error = write_own_file(mark_name(identity_).c_str(), "", false); error != 0) {
        remove_files(fd_);
        unlinkat(folder_fd_, name_.c_str(), AT_REMOVEDIR);
        pending_.reset();
        close(fd_);
        refuse(error);
    }
}

StagingFolder::~StagingFolder() {
    if (!left_) {
        remove_files(fd_);
        unlinkat(folder_fd_, name_.c_str(), AT_REMOVEDIR);
    }
    pending_.reset();
    close(fd_);
    close(folder_fd_);
}

int StagingFolder::write_own_file(const char* name, const std::string& content, bool sync) {
    const int fd = openat(fd_, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    int error = fd < 0 ? errno : 0;
    // Readable by those the folder is open to: the group that completes its set, or its readers.
    if (error == 0 && record_mode_ != kRecordMode && fchmod(fd, record_mode_) != 0) {
        error = errno;
    }
    for (std::size_t done = 0; error == 0 && done < content.size();) {
        const ssize_t written = write(fd, content.data() + done, content.size() - done);
        if (written < 0 && errno != EINTR) {
            error = errno;
        } else if (written > 0) {
            done += static_cast<std::size_t>(written);
        }
    }
    if (error == 0 && sync && fsync(fd) != 0) {
        error = errno;
    }
    if (fd >= 0 && close(fd) != 0 && error == 0) {
        error = errno;
    }
    return error;
}

void StagingFolder::WriteRecord(const char* name, const std::string& content) {
    int error = write_own_file(kRecordPartName, content, true);
    if (error == 0 && renameat(fd_, kRecordPartName, fd_, name) != 0) {
        error = errno;
    }
    if (error != 0) {
        unlinkat(fd_, kRecordPartName, 0);
        throw ReplacingFileError("Cannot write into the folder \"" + FolderOf(path_) +
                                 "\": " + reason(error));
    }
}

bool StagingFolder::Share() {
    struct stat folder {};
    if (fstat(folder_fd_, &folder) != 0 || (folder.st_mode & S_IWGRP) == 0 ||
        (folder.st_mode & S_ISVTX) != 0 ||
        fchown(fd_, static_cast<uid_t>(-1), folder.st_gid) != 0 ||
        !open_records(folder.st_gid, 0640)) {
        return false;
    }
    if (fchmod(fd_, kSharedMode) != 0) {
        return false;
    }
    record_mode_ = 0640;
    return true;
}

void StagingFolder::OpenToReaders() {
    struct stat folder {};
    struct stat own {};
    if (fstat(folder_fd_, &folder) != 0 || fstat(fd_, &own) != 0) {
        return;
    }
    const mode_t others = folder.st_mode & 0005;
    mode_t group = folder.st_mode & 0050;
    if ((group | others) == 0) {
        return;
    }
    // The folder's group bits only with its group; else no more than any other user may.
    if (own.st_gid != folder.st_gid && fchown(fd_, static_cast<uid_t>(-1), folder.st_gid) != 0) {
        group &= others << 3;
    } else {
        own.st_gid = folder.st_gid;
    }
    const mode_t readers = group | others;
    const mode_t records = kRecordMode | (readers & 0044);
    if (!open_records(own.st_gid, records) ||
        fchmod(fd_, (own.st_mode & S_ISGID) | kPrivateMode | readers) != 0) {
        return;
    }
    record_mode_ = records;
}

// The records so far (the mark, a pointer to the primary folder) take the group and mode; the
// staged files keep theirs, those of the files they become.
bool StagingFolder::open_records(gid_t group, mode_t mode) {
    for (const std::string& name : entry_names(fd_)) {
        if (!is_number(name) &&
            (fchownat(fd_, name.c_str(), static_cast<uid_t>(-1), group, AT_SYMLINK_NOFOLLOW) != 0 ||
             fchmodat(fd_, name.c_str(), mode, 0) != 0)) {
            return false;
        }
    }
    return true;
}

void StagingFolder::PointTo(const StagingFolder& primary) {
    RecordWriter record;
    record << kPrimaryHead << primary.path_ << primary.identity_ << kRecordEnd;
    WriteRecord(kPrimaryName, record.Text());
}

void StagingFolder::Commit(const std::vector<StagedReplacement>& set,
                           const std::vector<StagingFolder*>& secondaries,
                           const std::vector<StagedRewrite>& rewrites) {
    std::vector<FolderReference> references;
    for (StagingFolder* secondary : secondaries) {
        secondary->Sync();
        references.push_back({secondary->path_, secondary->identity_});
    }
    WriteRecord(kCommitName, commit_text(set, references, rewrites));
    Sync();
    pending_->Keep();
    for (StagingFolder* secondary : secondaries) {
        secondary->pending_->Keep();
    }
}

void StagingFolder::Withdraw() {
    RemoveRecord(kCommitName);
}

void StagingFolder::RemoveRecord(const char* name) {
    if (unlinkat(fd_, name, 0) != 0 && errno != ENOENT) {
        throw ReplacingFileError("Cannot write into the folder \"" + FolderOf(path_) +
                                 "\": " + reason(errno));
    }
    Sync();
}

void StagingFolder::KeepOnSignal() {
    pending_->Keep();
}

void StagingFolder::Sync() const {
    if (fsync(fd_) != 0) {
        throw ReplacingFileError("Cannot write into the folder \"" + FolderOf(path_) +
                                 "\": " + reason(errno));
    }
}

int RemoveAbandonedTemporaries(const std::string& folder) {
    const HeldFolder held = walked_folder(folder);
    return held.reach == Reach::kHeld ? RemoveAbandonedTemporaries(held.fd.get()) : 0;
}

int RemoveAbandonedTemporaries(int folder) {
    const int copy = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = copy < 0 ? nullptr : fdopendir(copy);
    if (entries == nullptr) {
        if (copy >= 0) {
            close(copy);
        }
        return 0;
    }
    const int folder_fd = dirfd(entries);
    std::vector<std::string> candidates;
    while (const dirent* entry = readdir(entries)) {
        if (is_staging_name(entry->d_name)) {
            candidates.emplace_back(entry->d_name);
        }
    }
    int removed = 0;
    for (const std::string& name : candidates) {
        removed += remove_if_abandoned(folder_fd, name.c_str()) ? 1 : 0;
    }
    // After the sets, whose staging folders decide their files' rewrite folders.
    MendRewritesInPlace(folder_fd);
    closedir(entries);
    return removed;
}

void CompletePendingSets(const std::vector<std::string>& files) {
    std::vector<FileIdentity> folders;
    for (const std::string& file : files) {
        const pathwalk::WrittenPath walked =
            file.empty() ? pathwalk::WrittenPath{} : pathwalk::ResolveWrittenPath(file);
        if (!walked.folder.valid() || !walked.refused.empty() || walked.name == ".") {
            continue;
        }
        const FileIdentity folder = identity_of_fd(walked.folder.get());
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
            RemoveAbandonedTemporaries(walked.folder.get());
        }
    }
}

namespace {

// Whether the open folder still holds a staging folder that a killed writer of this user left
// (marked as this system's, held by no live writer).
bool holds_abandoned_staging_folder(int folder_fd) {
    for (const std::string& name : entry_names(folder_fd)) {
        const Descriptor fd(
            is_staging_name(name)
                ? openat(folder_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                : -1);
        if (fd.get() >= 0 && kind_of_folder(fd.get()).kind == Kind::kOurs &&
            lock_if_free(fd.get())) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string CompleteSetsLeftIn(const std::string& folder) {
    const pathwalk::WrittenPath walked = pathwalk::ResolveWrittenPath(folder);
    if (!walked.refused.empty()) {
        return walked.refused;
    }
    const int error = walked.error != 0               ? walked.error
                      : !walked.exists                ? ENOENT
                      : !S_ISDIR(walked.info.st_mode) ? ENOTDIR
                                                      : 0;
    if (error != 0) {
        return "\"" + walked.path + "\" cannot be reached (" + reason(error) + ")";
    }
    const Descriptor held(openat(walked.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (held.get() < 0) {
        return "\"" + walked.path + "\" cannot be read (" + reason(errno) + ")";
    }
    RemoveAbandonedTemporaries(held.get());
    if (holds_abandoned_staging_folder(held.get())) {
        return "what it left there could not be completed yet, and is kept as it is";
    }
    return "";
}

void SyncFolder(const std::string& folder) {
    SyncFolder(AT_FDCWD, folder);
}

void SyncFolder(int folder_fd, const std::string& folder) {
    const int fd = openat(folder_fd, folder_fd == AT_FDCWD ? folder.c_str() : ".",
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int error = fd < 0 || fsync(fd) != 0 ? errno : 0;
    if (fd >= 0) {
        close(fd);
    }
    if (error != 0) {
        throw ReplacingFileError("Cannot write into the folder \"" + folder +
                                 "\": " + reason(error));
    }
}

std::optional<RenameFailure> RenameSet(const std::vector<StagedReplacement>& set) {
    std::vector<std::pair<const StagedReplacement*, Renamed>> done;
    for (std::size_t k = 0; k < set.size(); ++k) {
        int error = 0;
        const std::optional<Renamed> how = rename_one(set[k], error);
        if (how) {
            done.emplace_back(&set[k], *how);
            continue;
        }
        RenameFailure failure{k, error, true};
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            failure.undone = undo(*it->first, it->second) && failure.undone;
        }
        return failure;
    }
    return std::nullopt;
}

}  // namespace quorvane::client
