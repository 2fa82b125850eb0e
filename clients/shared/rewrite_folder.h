#pragma once
// The writers' side of the rewrite folders (pathwalk/in_place_records.h): the folder a writer
// keeps beside a file it writes in place, open to the file's readers and writers, and the mending
// of those that killed writers left, by the next writer in that folder of any user who may write
// the file.

#include <sys/stat.h>

#include <string>

#include "clients/shared/staging_folder.h"
#include "pathwalk/written_path.h"

namespace quorvane::client {

// Makes `to` hold what `from` holds, on the disk: 0, or the system's error.
int CopyContent(int from, int to);

// Gives the open file of this user the group of `file` (its stat), where this user may, and
// lets read it whoever may read that file, and write it nobody but its owner: the new content
// of a file written in place, which those who may write the file read to complete its set.
void ShareAsReadable(int fd, const struct stat& file);

class RewriteFolder {
  public:
    // Makes and locks the folder in the open folder `folder_fd` (`folder_path` its path) for the
    // file named `name` there (`target` its absolute path, `old` its stat), open to the file's
    // readers and writers.
    // ReplacingFileError (naming the file as the user named it, `shown`) when it cannot.
    RewriteFolder(int folder_fd, const std::string& folder_path, std::string name,
                  std::string target, const struct stat& old, const std::string& shown);
    // Removes the folder and its entries unless it is left.
    ~RewriteFolder();
    RewriteFolder(const RewriteFolder&) = delete;
    RewriteFolder& operator=(const RewriteFolder&) = delete;

    // The copy of the file's old content, made here with the file's group and mode, on the
    // disk: its descriptor, open to read and write. ReplacingFileError when it cannot be made.
    pathwalk::Descriptor KeepCopy(int file_fd);
    // The copy already made in the set's staging folder, given a second name here.
    void LinkCopy(int staging_fd, const std::string& copy_name, int copy_fd);
    // The new content, moved here from the staging folder (open as `content_fd`).
    void TakeNewContent(int staging_fd, const std::string& content_name, int content_fd);
    // Writes the record (of a set's file when `set_folder` is given) whole and on the disk.
    // ReplacingFileError when it cannot.
    void Record(const std::string& set_folder = "", FileIdentity set_identity = {});
    // Left for the next writer to mend when this object goes.
    void Leave() { left_ = true; }

    // Absolute.
    const std::string& Path() const { return path_; }
    std::string CopyPath() const;

  private:
    [[noreturn]] void fail(int error) const;

    pathwalk::Descriptor folder_fd_;
    std::string path_;
    std::string name_;  // of the rewrite folder in its folder
    std::string target_name_;
    std::string target_;
    struct stat old_ {};
    std::string shown_;
    pathwalk::Descriptor fd_;
    bool left_ = false;
};

// Mends the rewrites in place that killed writers left in the open folder: puts the copy back
// into each file left half written when its record holds (see pathwalk/in_place_records.h) and
// this user may write the file, and removes the rewrite folders settled. Failures are ignored:
// what cannot be mended is left as it is, for readers to refuse.
void MendRewritesInPlace(int folder_fd);

}  // namespace quorvane::client
