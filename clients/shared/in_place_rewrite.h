#pragma once
// A file that its writer may write but whose owner or group a new file cannot take (a
// teammate's file in a folder the team shares) is written in place, as Unix editors save such
// files: it stays the same file, with its owner, group, permissions, access control list,
// extended attributes and other names. Before it is touched a copy of it, the new content and a
// record naming it are on the disk in a rewrite folder beside it, open to the file's readers and
// writers (rewrite_folder.h, pathwalk/in_place_records.h); a writer killed while it rewrites the
// file leaves them, every reader refuses the file meanwhile, and the next writer in that folder
// of any user who may write the file puts the copy back (unless the file holds something else by
// then than a start of the new content or of the old: then someone wrote it since, and that
// stays).
//
// A file of a set (ReplacingFileSet) is written in place by the same steps, but the set's commit
// record names it (StagedRewrite) in place of a record of its own: its copy is on the disk before
// the record, so a writer killed before the record leaves it as it was, and one killed after
// leaves the set for the next writer of its user to complete, this file's new content copied into
// it again. Its rewrite folder, naming the set's staging folder, tells readers to wait for that.

#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>

#include "clients/shared/staging_folder.h"
#include "clients/shared/staging_records.h"

namespace quorvane::client {

class NotedRewrite;
class RewriteFolder;

class InPlaceRewrite {
  public:
    // Opens the file `target`, found at `at` in the folder its path's walk checked (`old` its
    // stat then; `name` as the user named it, for the messages) to read and write it, the same
    // file that was checked, to be written with what the staging folder's entry `content` will
    // hold. ReplacingFileError when it cannot: nothing is written then.
    InPlaceRewrite(const Place& at, std::string target, const struct stat& old, std::string name,
                   StagingFolder& staging, std::string content);
    // The same for a file of a set, whose copy has a name of its own beside the others'.
    InPlaceRewrite(const Place& at, std::string target, const struct stat& old, std::string name,
                   StagingFolder& staging, std::string content, std::string copy);
    // Removes the file's rewrite folder unless it is left.
    ~InPlaceRewrite();
    InPlaceRewrite(const InPlaceRewrite&) = delete;
    InPlaceRewrite& operator=(const InPlaceRewrite&) = delete;

    // Puts a copy of the file, the new content and a record naming it on the disk in its rewrite
    // folder, rewrites the file and puts it on the disk, then removes the rewrite folder.
    // ReplacingFileError when it cannot: the file is as it was, or (said so) left for the next
    // writer in its folder to put back.
    void Commit();

    // The steps for a file of a set. Opens the new content, on the disk and readable by the
    // file's readers (who complete the set), before the staging folder is shared with them;
    // ReplacingFileError when it cannot.
    void OpenNewContent();
    // Locks the file (until this object goes) and puts a copy of it on the disk in the staging
    // folder, named in the file's rewrite folder too; ReplacingFileError when it cannot.
    void KeepCopy();
    // What the set's commit record says of this file.
    StagedRewrite Staged() const;
    // As the user named it.
    const std::string& Name() const { return name_; }
    // Writes the new content into the file and puts it on the disk: 0, or the system's error.
    int Rewrite();
    // Puts the copy back into the file: whether it could.
    bool PutBack();
    // The file is left for the next writer: its rewrite folder stays.
    void Leave();

  private:
    ReplacingFileError failure(const std::string& what, int error) const;
    // Opens the new content, locks the file and makes its rewrite folder.
    void take_turn();

    Place at_;
    std::string target_;
    FileIdentity old_;
    struct stat old_stat_ {};
    std::string name_;
    StagingFolder& staging_;
    std::string content_;
    std::string copy_name_;
    Descriptor file_;
    Descriptor new_content_;
    Descriptor copy_;
    // Noted until the rewrite folder is gone, for the next start of this user's programs.
    std::unique_ptr<NotedRewrite> noted_;
    std::unique_ptr<RewriteFolder> shared_;
};

// What the next writer does with a file of a set that a killed writer was writing in place:
// whether it holds what the killed writer left (the same file, a start of its new content or of
// its old), else someone wrote it since and the set is not completed.
bool AsTheWriterLeftIt(const StagedRewrite& file);
// Copies the new content into it, unless it holds that already: whether it holds it now. When
// the new content is gone the set was completed: true.
bool CompleteRewrite(const StagedRewrite& file);
// Puts the copy back into it when it holds what the killed writer left: whether the file is
// settled (put back, or not to be).
bool PutBackRewrite(const StagedRewrite& file);
// The name of the copy of a set's file written in place, beside the content staged for it.
std::string CopyNameOf(const std::string& content);

// What the clean-up of an abandoned staging folder (open as `folder_fd`) found of a rewrite in
// place: none recorded; settled (the copy put back, or nothing to put back, and the record
// removed); or unsettled (the record does not read, or the copy could not be put back: the
// folder is to be left as it is).
enum class InPlaceState { kNone, kSettled, kUnsettled };
InPlaceState SettleInPlaceRewrite(int folder_fd);

// Whether an entry of a staging folder is the record or the copy of a rewrite in place.
bool IsInPlaceEntryName(std::string_view name);

}  // namespace quorvane::client
