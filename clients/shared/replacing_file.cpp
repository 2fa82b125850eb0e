#include "clients/shared/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "clients/shared/kept_attributes.h"
#include "clients/shared/staging_folder.h"
#include "pathwalk/path_parts.h"

namespace quorvane::client {
namespace {

using pathwalk::FolderOf;
using pathwalk::WrittenPath;

constexpr std::size_t kWriteBufferSize = 65536;
constexpr char kLeftToComplete[] =
    " (the files replaced before it could not be put back; the next save in the folder "
    "completes the set)";

const char* kind_of(mode_t mode) {
    if (S_ISLNK(mode)) {
        return "a link";
    }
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

// Left as it is, whatever the content: under another name the same content could be saved.
ReplacingFileError refusal(const std::string& file_name, const std::string& why) {
    return ReplacingFileError(
        "Cannot write the file \"" + file_name + "\": " + why + ", and is left as it is.", true);
}

// Why the file is left alone, else empty. The system would refuse to write into it, and a
// replacement must not override that; or other names lead to it, which a replacement would
// leave with the old content. Of the file looked at (open as `file`, `info` its stat).
std::string why_not_replaced(int file, const struct stat& info) {
    struct statx attributes {};
    if (statx(file, "", AT_EMPTY_PATH, 0, &attributes) == 0) {
        const auto has = [&](std::uint64_t attribute) {
            return (attributes.stx_attributes_mask & attributes.stx_attributes & attribute) != 0;
        };
        if (has(STATX_ATTR_IMMUTABLE)) {
            return "it is immutable, so nobody may write it";
        }
        if (has(STATX_ATTR_APPEND)) {
            return "it is append-only, so it may only grow";
        }
    }
    const std::string named = "/proc/self/fd/" + std::to_string(file);
    if (faccessat(AT_FDCWD, named.c_str(), W_OK, AT_EACCESS) != 0) {
        if (errno == EACCES) {
            return "it is read-only";
        }
        if (errno == EPERM) {
            return "it cannot be written (" + reason(EPERM) + ")";
        }
    }
    // A file whose owner and group a new file cannot take is written in place, which keeps its
    // other names.
    if (info.st_nlink > 1 && GivesOwnerAndGroup(info)) {
        return "it has other names (hard links) that would keep the old content";
    }
    return "";
}

[[noreturn]] void refuse_missing_folder(const std::string& file_name, const WrittenPath& written) {
    if (written.missing_folder_named) {
        throw ReplacingFileError("Cannot write the file \"" + file_name +
                                     "\": " + pathwalk::WhyNoFolderNamed(file_name, written) + ".",
                                 true);
    }
    throw ReplacingFileError("Cannot write the file \"" + file_name +
                                 "\": no temporary file can be made in its folder \"" +
                                 FolderOf(written.path) + "\" (" + reason(ENOENT) + ").",
                             IsRefusalOfTheFolder(ENOENT));
}

// The file that writing `file_name` replaces, walked and checked as ReplacedFile says; the file
// there, if any, held as `looked_at`, its stat the result's `info`.
WrittenPath checked_file(const std::string& file_name, pathwalk::Descriptor& looked_at) {
    if (file_name.empty()) {
        throw ReplacingFileError("Cannot write a file: no file name was given.");
    }
    WrittenPath written = pathwalk::ResolveWrittenPath(file_name);
    if (!written.refused.empty()) {
        throw refusal(file_name, written.refused);
    }
    if (written.error == ENOENT) {
        refuse_missing_folder(file_name, written);
    }
    if (written.error != 0) {
        throw ReplacingFileError("Cannot write the file \"" + file_name +
                                 "\": " + reason(written.error));
    }
    if (!written.exists) {
        return written;  // a new file
    }
    // What is checked and kept is of this file, whatever takes its name meanwhile: held as a
    // place only (no read right needed, nothing a device does when opened).
    looked_at.reset(
        openat(written.folder.get(), written.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!looked_at.valid() && errno == ENOENT) {
        written.exists = false;  // gone since the walk: a new file
        return written;
    }
    if (!looked_at.valid() || fstat(looked_at.get(), &written.info) != 0) {
        const int error = errno;
        throw ReplacingFileError("Cannot write the file \"" + file_name + "\": " + reason(error));
    }
    if (!S_ISREG(written.info.st_mode)) {
        throw refusal(file_name, std::string("it is ") + kind_of(written.info.st_mode) +
                                     ", not a regular file");
    }
    // Renamed over, such a file would keep its owner's ownership and mode with the writer's
    // content; the kernel's guard for opening it never sees a rename.
    std::string why = pathwalk::WhyAnotherUsersFile(written, written.info);
    if (why.empty()) {
        why = why_not_replaced(looked_at.get(), written.info);
    }
    if (!why.empty()) {
        throw refusal(file_name, why);
    }
    return written;
}

}  // namespace

std::string ReplacedFile(const std::string& file_name) {
    pathwalk::Descriptor looked_at;
    return checked_file(file_name, looked_at).path;
}

ReplacingFileSet::ReplacingFileSet(const std::vector<std::string>& file_names) {
    for (const std::string& name : file_names) {
        File file;
        file.name = name;
        if (!name.empty()) {
            file.walked = checked_file(name, file.looked_at);
            file.target = file.walked.path;
            file.replaces = file.walked.exists;
            file.old = file.walked.info;
        }
        files_.push_back(std::move(file));
    }
    // One staging folder in each target's folder: a rename never leaves its file system.
    for (std::size_t k = 0; k < files_.size(); ++k) {
        File& file = files_[k];
        if (file.name.empty()) {
            continue;
        }
        const FileIdentity folder = IdentityOfOpen(file.walked.folder.get());
        for (std::size_t j = 0; j < k; ++j) {
            if (files_[j].folder != nullptr &&
                IdentityOfOpen(files_[j].walked.folder.get()) == folder) {
                file.folder = files_[j].folder;
            }
        }
        if (file.folder == nullptr) {
            folders_.push_back(
                std::make_unique<StagingFolder>(file.walked.folder.get(), file.walked.folder_path));
            file.folder = folders_.back().get();
            if (folders_.size() > 1) {
                file.folder->PointTo(*folders_.front());
            }
        }
        file.staged = file.folder->StagedPath(k);
        file.staged_at = file.folder->StagedPlace(k);
    }
}

ReplacingFileSet::~ReplacingFileSet() {
    // The primary last: a writer finding the others abandoned asks it what they are.
    while (!folders_.empty()) {
        folders_.pop_back();
    }
}

std::vector<std::string> ReplacingFileSet::Folders() const {
    std::vector<std::string> folders;
    for (const std::unique_ptr<StagingFolder>& folder : folders_) {
        folders.push_back(FolderOf(folder->Path()));
    }
    return folders;
}

void ReplacingFileSet::KeepAttributes(std::size_t k, int fd) const {
    const File& file = files_[k];
    if (!file.replaces) {
        return;
    }
    const std::string why = client::KeepAttributes(fd, file.looked_at.get(), file.old);
    if (!why.empty()) {
        throw refusal(file.name, why);
    }
}

bool ReplacingFileSet::TakesOwnerAndGroup(std::size_t k, int fd) const {
    // One with other names gets here only when this user cannot give a file its owner.
    return !files_[k].replaces ||
           (files_[k].old.st_nlink == 1 && KeepOwnerAndGroup(fd, files_[k].old) != EPERM);
}

std::unique_ptr<InPlaceRewrite> ReplacingFileSet::RewriteInPlace(std::size_t k) const {
    const File& file = files_[k];
    return std::make_unique<InPlaceRewrite>(Place{file.walked.folder.get(), file.walked.name},
                                            file.target, file.old, file.name, *file.folder,
                                            std::to_string(k));
}

FileIdentity ReplacingFileSet::prepare(std::size_t k,
                                       std::unique_ptr<InPlaceRewrite>& in_place) const {
    const File& file = files_[k];
    const int fd = openat(file.staged_at.folder, file.staged_at.name.c_str(),
                          O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return {};  // nothing staged: the file goes
        }
        throw ReplacingFileError("Cannot write the file \"" + file.name + "\": " + reason(errno));
    }
    struct stat made {};
    int error = 0;
    try {
        if (!TakesOwnerAndGroup(k, fd)) {
            close(fd);
            const std::string content = std::to_string(k);
            in_place = std::make_unique<InPlaceRewrite>(
                Place{file.walked.folder.get(), file.walked.name}, file.target, file.old, file.name,
                *file.folder, content, CopyNameOf(content));
            in_place->OpenNewContent();
            return {};
        }
        // Again after the writing, which clears the set-user-ID bit.
        KeepAttributes(k, fd);
        // On the disk before the rename, so that a crash leaves the old file or the new one.
        if (fsync(fd) != 0 || fstat(fd, &made) != 0) {
            error = errno;
        }
    } catch (...) {
        close(fd);
        throw;
    }
    close(fd);
    if (error != 0) {
        throw ReplacingFileError("Cannot write the file \"" + file.name + "\": " + reason(error));
    }
    return {static_cast<std::uint64_t>(made.st_dev), static_cast<std::uint64_t>(made.st_ino)};
}

// The files whose owner and group a new file cannot take are written in place, the others
// renamed over. Each in-place file's copy goes on the disk first; then the commit record, which
// names every file of the set, takes its name: the one step after which the set is the new one,
// for its readers and for the next writer, which completes what a killed writer left. The files
// are written in place before the renames; a failure before the last rename puts everything
// back and withdraws the record.
void ReplacingFileSet::Commit() {
    if (done_) {
        return;
    }
    done_ = true;
    std::vector<StagedReplacement> set;
    std::vector<std::string> names;
    std::vector<std::unique_ptr<InPlaceRewrite>> in_place;
    std::vector<StagedRewrite> rewrites;
    for (std::size_t k = 0; k < files_.size(); ++k) {
        const File& file = files_[k];
        if (file.name.empty()) {
            continue;
        }
        const FileIdentity old_file =
            file.replaces ? FileIdentity{static_cast<std::uint64_t>(file.old.st_dev),
                                         static_cast<std::uint64_t>(file.old.st_ino)}
                          : FileIdentity{};
        std::unique_ptr<InPlaceRewrite> rewrite;
        const FileIdentity new_file = prepare(k, rewrite);
        if (rewrite) {
            in_place.push_back(std::move(rewrite));
        } else if (new_file.Exists() || old_file.Exists()) {
            set.push_back({file.staged, file.target, old_file, new_file, file.staged_at,
                           Place{file.walked.folder.get(), file.walked.name}});
            names.push_back(file.name);
        }
    }
    const bool committed = set.size() > 1 || !in_place.empty();
    if (committed) {
        // The members who may write the files complete the set should this writer be killed
        // between its steps, and their readers see that it is pending: its folders are opened to
        // them once what was staged is open or checked here, so that nothing they put there can
        // take its place. A set of the writer's own files too, which they could replace anyway.
        // Where they may only read the files, their readers still see that the set is pending.
        for (const std::unique_ptr<StagingFolder>& folder : folders_) {
            if (!folder->Share()) {
                folder->OpenToReaders();
            }
        }
    }
    for (const std::unique_ptr<InPlaceRewrite>& rewrite : in_place) {
        rewrite->KeepCopy();
        rewrites.push_back(rewrite->Staged());
    }
    if (committed) {
        // From here on, a writer killed before it is done leaves the set to the next one.
        std::vector<StagingFolder*> secondaries;
        for (std::size_t k = 1; k < folders_.size(); ++k) {
            secondaries.push_back(folders_[k].get());
        }
        folders_.front()->Commit(set, secondaries, rewrites);
    }
    rewrite_in_place(in_place);
    if (const std::optional<RenameFailure> failure = RenameSet(set)) {
        const bool undone = failure->undone && put_back(in_place);
        if (!undone) {
            leave_for_next_writer(in_place);
        }
        throw ReplacingFileError("Cannot replace the file \"" + names[failure->file] +
                                 "\": " + reason(failure->error) + (undone ? "" : kLeftToComplete));
    }
    // The new names, too, must be on the disk before the files count as written.
    std::set<StagingFolder*> target_folders;
    for (const File& file : files_) {
        if (file.folder != nullptr && target_folders.insert(file.folder).second) {
            SyncFolder(file.walked.folder.get(), file.walked.folder_path);
        }
    }
    if (!rewrites.empty()) {
        // Before the new content and the copies go, so that a writer killed while it removes
        // them leaves no record that a file written in place is to be put back from its copy.
        // Should the record stay, the next writer finds both gone and leaves the files as they
        // are: the set is written.
        try {
            folders_.front()->Withdraw();
        } catch (const ReplacingFileError&) {
        }
    }
}

void ReplacingFileSet::rewrite_in_place(std::vector<std::unique_ptr<InPlaceRewrite>>& in_place) {
    for (std::size_t k = 0; k < in_place.size(); ++k) {
        if (const int error = in_place[k]->Rewrite(); error != 0) {
            in_place.resize(k + 1);
            if (!put_back(in_place)) {
                leave_for_next_writer(in_place);
                throw ReplacingFileError("Cannot write the file \"" + in_place[k]->Name() +
                                         "\": " + reason(error) + kLeftToComplete);
            }
            throw ReplacingFileError("Cannot write the file \"" + in_place[k]->Name() +
                                     "\": " + reason(error));
        }
    }
}

bool ReplacingFileSet::put_back(const std::vector<std::unique_ptr<InPlaceRewrite>>& in_place) {
    bool all = true;
    for (const std::unique_ptr<InPlaceRewrite>& file : in_place) {
        all = file->PutBack() && all;
    }
    if (all && !in_place.empty()) {
        folders_.front()->Withdraw();
    }
    return all;
}

void ReplacingFileSet::leave_for_next_writer(
    const std::vector<std::unique_ptr<InPlaceRewrite>>& in_place) {
    for (const std::unique_ptr<StagingFolder>& folder : folders_) {
        folder->LeaveForNextWriter();
    }
    for (const std::unique_ptr<InPlaceRewrite>& file : in_place) {
        file->Leave();
    }
}

ReplacingFile::ReplacingFile(std::string file_name) : file_name_(std::move(file_name)) {
    if (file_name_.empty()) {
        ReplacedFile(file_name_);  // says that no name was given
    }
    try {
        set_ = std::make_unique<ReplacingFileSet>(std::vector<std::string>{file_name_});
    } catch (const StagingFolderError& error) {
        throw ReplacingFileError("Cannot write the file \"" + file_name_ +
                                     "\": no temporary file can be made in its folder \"" +
                                     error.Folder() + "\" (" + reason(error.Error()) + ").",
                                 error.AnotherNameWouldDo());
    }
    const std::string& staged = set_->StagedName(0);
    const Place place = set_->StagedPlace(0);
    // A new file gets the permissions of any new file in its folder.
    fd_ = openat(place.folder, place.name.c_str(),
                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        const int error = errno;
        throw ReplacingFileError("Cannot write the file \"" + file_name_ +
                                     "\": no temporary file can be made in its folder \"" +
                                     FolderOf(FolderOf(staged)) + "\" (" + reason(error) + ").",
                                 IsRefusalOfTheFolder(error));
    }
    // What cannot be kept is said before anything is written.
    try {
        if (set_->TakesOwnerAndGroup(0, fd_)) {
            set_->KeepAttributes(0, fd_);
        } else {
            in_place_ = set_->RewriteInPlace(0);
        }
    } catch (const ReplacingFileError&) {
        close_temporary();
        throw;
    }
}

ReplacingFile::~ReplacingFile() {
    close_temporary();
}

void ReplacingFile::close_temporary() noexcept {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}

void ReplacingFile::fail(const std::string& what, int error) {
    close_temporary();
    in_place_.reset();
    set_.reset();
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
    // Some file systems report a lost write only at the close.
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
        fail("Cannot write the file", errno);
    }
    done_ = true;
    const std::unique_ptr<ReplacingFileSet> set = std::move(set_);
    if (in_place_) {
        const std::unique_ptr<InPlaceRewrite> in_place = std::move(in_place_);
        in_place->Commit();
        return;
    }
    set->Commit();
}

}  // namespace quorvane::client
