#pragma once
// Private folders beside the files that a writer replaces, where the new content is written
// until it takes the old one's name (a rename, within one file system), and the clean-up of
// those that a killed writer left.
//
// A staging folder is named ".vantrel-staging-XXXXXX", written by its user alone, locked by
// its process while that process lives, and marked inside as made by this system: a mark file
// that names the folder's own identity. A writer removes only staging folders that it can prove
// abandoned and its own system's (its user's, unlocked, marked, holding only files of the names
// a writer gives them), and only their files, and the empty private folders of its user that a
// writer killed while it made or removed one leaves (removing those loses nothing); a folder of the
// same name that is anything else (say, the user's own folder that someone renamed) is left as it
// is, and so is one holding staged files beside a record that is there but does not read (a
// record takes its name only whole, so such a record is damaged, and which files of its set were
// put in place is unknown).
//
// A set of files that replaces another set as a whole (an export's three files) keeps its
// staged files in one staging folder per target folder and writes a commit record before the
// first rename. Should its writer be killed between the renames, the next writer in that folder
// finishes them, so that the set is the old one or the new one. Files of the set that are written
// in place (in_place_rewrite.h) are named in the record too, their copies on the disk before it:
// the record's appearance, one rename, is the set's commit for them as for the others. The folders
// of a set with a commit record are opened to the group of their folder (Share), so that the next
// writer there of any member who may write the files completes it (or removes it, uncommitted),
// and the members' readers see that it is pending; where the group may not write, they are opened
// for reading to whoever may read their folder (OpenToReaders), whose readers then refuse the
// set, and its user's next writer there (or root's) completes it. Another user's folder that this
// user may only read leads its writers to nothing; another user's
// folder is acted on only where its mark and records are that user's alone, and only as far as
// that user could have written each file itself.

#include <fcntl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/shared/replacing_file_error.h"
#include "pathwalk/staging_record_reader.h"

namespace quorvane::client {

class PendingStagingFolder;

using pathwalk::FileIdentity;

// Where an entry is acted on: a name in an open folder, or a path (AT_FDCWD).
struct Place {
    int folder = AT_FDCWD;
    std::string name;
};

// fstat's identity of the open file; none when it cannot be looked at.
FileIdentity IdentityOfOpen(int fd);

// One file of a set: the new content in its staging folder is to take the target's name; with
// no staged file the target is to go.
struct StagedReplacement {
    std::string staged;  // absolute
    std::string target;  // absolute, links resolved
    FileIdentity old_file;
    FileIdentity new_file;  // none: the target is removed
    // Where the renames act: by default the paths; a writer's own set, and a killed writer's
    // that another completes, act in the folders that were checked, whatever is renamed
    // meanwhile.
    Place staged_at{AT_FDCWD, staged};
    Place target_at{AT_FDCWD, target};
};

// One file of a set that is written in place (its owner and group a new file cannot take; see
// in_place_rewrite.h): the content staged for it is to be copied into it, a copy of its old
// content waiting beside.
struct StagedRewrite {
    std::string content;  // absolute
    std::string copy;     // absolute
    std::string target;   // absolute, links resolved
    FileIdentity file;
    // Where it is acted on: by default the paths; a killed writer's set that another completes
    // acts in the folders that were checked.
    Place content_at{AT_FDCWD, content};
    Place copy_at{AT_FDCWD, copy};
    Place target_at{AT_FDCWD, target};
    // Of another user's set that this one completes: the file is acted on only where that user
    // could write it, from a copy and content that are that user's.
    std::optional<uid_t> maker = std::nullopt;
};

// Raised when no staging folder can be made in a folder; the callers say what it was for.
class StagingFolderError : public ReplacingFileError {
  public:
    StagingFolderError(const std::string& message, std::string folder, int error)
        : ReplacingFileError(message, IsRefusalOfTheFolder(error)),
          folder_(std::move(folder)),
          error_(error) {}
    const std::string& Folder() const { return folder_; }
    int Error() const { return error_; }

  private:
    std::string folder_;
    int error_;
};

class StagingFolder {
  public:
    // Makes, locks and marks a staging folder in the open folder (`folder_path` its path, for
    // the records and messages), after removing the abandoned ones there. StagingFolderError
    // when the system refuses.
    StagingFolder(int folder_fd, const std::string& folder_path);
    // The same in the folder named, opened as it is named (not walked by the writers' rules):
    // for folders the program chose itself.
    explicit StagingFolder(const std::string& folder);
    // Removes the folder and its files, unless a commit record in it awaits its renames.
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // Absolute, without a '/' at its end.
    const std::string& Path() const { return path_; }
    // Where the staged file `k` of a set is made: the one name a writer gives a file there.
    std::string StagedPath(std::size_t k) const { return path_ + "/" + std::to_string(k); }
    // The staged file `k` in this folder, to act on whatever is renamed meanwhile.
    Place StagedPlace(std::size_t k) const { return {fd_, std::to_string(k)}; }
    FileIdentity Identity() const { return identity_; }

    // Opens the folder to the group of the folder it is in, where that group may write there
    // (its members could replace the files there anyway): a set with a commit record does so
    // once its staged files are open or checked, so that the next writer there of any member
    // completes the set that a killed writer left. Whether it is shared.
    bool Share();
    // Elsewhere, opens the folder for reading and searching to whoever may read the folder it is
    // in, so that their readers see its set pending; written by this user alone still, its
    // staged files no more readable than the files they become.
    void OpenToReaders();
    // This folder belongs to a set whose commit record is in the primary folder: a writer that
    // finds this one abandoned leaves it to the primary's.
    void PointTo(const StagingFolder& primary);
    // Writes the commit record of the set (its files already on the disk) and puts it on the
    // disk; from now on a killed writer's renames are finished by the next writer, and a
    // signal leaves the folder. ReplacingFileError when it cannot be written.
    void Commit(const std::vector<StagedReplacement>& set,
                const std::vector<StagingFolder*>& secondaries,
                const std::vector<StagedRewrite>& rewrites = {});
    // Removes the commit record again, once the set is as it was. ReplacingFileError when it
    // cannot.
    void Withdraw();
    // Unlocked but not removed when this object goes: a set that could not be put back as it
    // was is finished by the next writer.
    void LeaveForNextWriter() { left_ = true; }
    // Puts the folder's entries on the disk. ReplacingFileError when the system cannot.
    void Sync() const;

    // The open folder, for the files made in it.
    int FolderFd() const { return fd_; }
    // Writes a record of the folder (see staging_records.h): whole and on the disk under its
    // name, or not there. ReplacingFileError when it cannot be written.
    void WriteRecord(const char* name, const std::string& content);
    // Removes the record and puts that on the disk. ReplacingFileError when it cannot.
    void RemoveRecord(const char* name);
    // From now on a signal leaves the folder as it is, for the next writer to settle.
    void KeepOnSignal();

  private:
    // 0, or the system's error.
    int write_own_file(const char* name, const std::string& content, bool sync);
    bool open_records(gid_t group, mode_t mode);

    std::string path_;
    std::string name_;  // in its folder
    int folder_fd_ = -1;
    FileIdentity identity_;
    int fd_ = -1;  // locked while the folder is in use
    std::unique_ptr<PendingStagingFolder> pending_;
    bool left_ = false;
    mode_t record_mode_ = 0600;  // of the records it writes
};

// The prefix and six random letters and digits, as mkdtemp picks names: one that no entry of a
// folder may have yet.
std::string RandomEntryName(std::string_view prefix);

// Whether an entry of a staging folder has a name that a writer gives: a staged file (numbered
// from 0), the commit record, the pointer to a set's primary folder, or the mark. A folder that
// holds any other entry is not removed. Safe inside a signal handler.
bool IsStagingEntryName(const char* name);

// Removes from the folder the staging folders that their writers left when killed: those of
// this user, and those another user shared with this one's group, that no live process holds and
// that are provably this system's (another user's only where that user's records, mark and files
// say so, and its set only where that user could have written each file). A set committed
// there is first put in place, in the folders that its record names as the writers walk them
// (a folder that the walk refuses leaves the set for later). Then the files that killed writers
// of any user left half written in place there are mended (rewrite_folder.h). Failures are
// ignored. The number of staging folders removed. A folder named is walked as the writers walk
// it.
int RemoveAbandonedTemporaries(const std::string& folder);
int RemoveAbandonedTemporaries(int folder_fd);

// Before files are read as a set: finishes the sets that killed writers of this user left half
// replaced in the files' folders (walked as the writers walk them), and removes what
// they left there. Failures are ignored: a reader that still finds a set pending refuses it.
void CompletePendingSets(const std::vector<std::string>& files);

// Completes the sets that killed writers of this user left half replaced in the folder (walked
// as the writers walk it) and removes what they left: empty when nothing is left there, else why
// something waits (the folder cannot be reached now, the walk refuses it, or what a writer left
// there could not be completed).
std::string CompleteSetsLeftIn(const std::string& folder);

// Puts the folder's entries on the disk, so that the names renamed into it survive a crash.
// ReplacingFileError when the system cannot.
void SyncFolder(const std::string& folder);
// The same for an open folder (`folder` its path, for the message).
void SyncFolder(int folder_fd, const std::string& folder);

// Renames each staged file over its target (the old one swapped into the staging folder where
// the file system can swap names) and moves a target without a staged file into the staging
// folder. On a failure the renames done are undone where they can be: which file failed, the
// system's reason, and whether the set is as it was.
struct RenameFailure {
    std::size_t file = 0;
    int error = 0;
    bool undone = true;
};
std::optional<RenameFailure> RenameSet(const std::vector<StagedReplacement>& set);

}  // namespace quorvane::client
