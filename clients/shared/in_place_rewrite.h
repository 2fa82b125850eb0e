#pragma once
// A file that its writer may write but whose owner or group a new file cannot take (a
// teammate's file in a folder the team shares) is written in place, as Unix editors save such
// files: it stays the same file, with its owner, group, permissions, access control list,
// extended attributes and other names. Before it is touched a copy of it is on the disk in the
// writer's staging folder beside it, with a record naming it; a writer killed while it
// rewrites the file leaves both, and the next writer's clean-up in that folder puts the copy
// back (unless the file holds something else by then than a start of the new content or of the
// old: then someone wrote it since, and that stays).

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "clients/shared/staging_folder.h"
#include "clients/shared/staging_records.h"

namespace quorvane::client {

class InPlaceRewrite {
  public:
    // Opens the file `target`, found at `at` in the folder its path's walk checked (`old` its
    // stat then; `name` as the user named it, for the messages) to read and write it, the same
    // file that was checked, to be written with what the staging folder's entry `content` will
    // hold. ReplacingFileError when it cannot: nothing is written then.
    InPlaceRewrite(const Place& at, std::string target, const struct stat& old, std::string name,
                   StagingFolder& staging, std::string content);

    // Puts a copy of the file and a record naming it on the disk in the staging folder,
    // rewrites the file with the new content and puts it on the disk, then removes the record.
    // ReplacingFileError when it cannot: the file is as it was, or (said so) left for the next
    // writer in its folder to put back.
    void Commit();

  private:
    std::string target_;
    FileIdentity old_;
    std::string name_;
    StagingFolder& staging_;
    std::string content_;
    Descriptor file_;
};

// What the clean-up of an abandoned staging folder (open as `folder_fd`) found of a rewrite in
// place: none recorded; settled (the copy put back, or nothing to put back, and the record
// removed); or unsettled (the record does not read, or the copy could not be put back: the
// folder is to be left as it is).
enum class InPlaceState { kNone, kSettled, kUnsettled };
InPlaceState SettleInPlaceRewrite(int folder_fd);

// Whether an entry of a staging folder is the record or the copy of a rewrite in place.
bool IsInPlaceEntryName(std::string_view name);

}  // namespace quorvane::client
