#pragma once
// Files that change only when the user's whole new content is written. The content goes to a
// temporary file beside the file, which takes the file's name once everything is written and
// on the disk; until then, and after any failure, the file is as it was.
//
// - A symbolic link is written through: the file it leads to is replaced (the temporary file
//   lies beside that one) and the link stays.
// - Only a regular file is replaced: a device, a FIFO, a socket or a folder under the name is
//   refused with a message and left alone.
// - A file that the user may not write (read-only), that has other names (hard links) or
//   whose owner and group a new file cannot take is refused with a message and left alone: a
//   replacement would override its protection, leave the other names with the old content or
//   hand the file to another owner. A file replaced keeps its owner, group and permissions.
// - Every temporary file (and staging folder) is locked by its process while that process
//   lives. One whose process was killed is removed by the next writer in that folder, so none
//   piles up.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct stat;

namespace quorvane::client {

class PendingTemporaryFile;

class ReplacingFileError : public std::runtime_error {
  public:
    explicit ReplacingFileError(const std::string& message) : std::runtime_error(message) {}
};

// The file that writing `file_name` replaces: the name itself, or where its symbolic links lead
// (that file may not exist yet). ReplacingFileError when it is no regular file, or one that is
// left alone (read-only, or with other names).
std::string ReplacedFile(const std::string& file_name);

// Removes from the folder the temporary files and staging folders that our writers left when
// their process was killed: those no live process holds. Failures are ignored. The number
// removed.
int RemoveAbandonedTemporaries(const std::string& folder);

// Puts the folder's entries on the disk, so that the names renamed into it survive a crash.
// ReplacingFileError when the system cannot.
void SyncFolder(const std::string& folder);

class ReplacingFile {
  public:
    // Creates the temporary file; ReplacingFileError (saying that it is the temporary file
    // that cannot be made, and why) when it cannot.
    explicit ReplacingFile(std::string file_name);
    // Removes the temporary file when it was not put in place.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // As the caller named it.
    const std::string& FileName() const { return file_name_; }

    // Buffered. The first failure is kept: that Write, every later one and Commit fail with it.
    void Write(std::string_view text);
    // Writes out the buffer, puts the content on the disk and renames the temporary file over
    // the file. On any failure (an earlier Write's included) the temporary file is removed, the
    // file is as it was and ReplacingFileError says why. Nothing when already done.
    void Commit();

  private:
    // ReplacingFileError "Cannot write the file "<name>": <why>, and is left as it is." unless
    // `why` is empty.
    void refuse_if(const std::string& why);
    // Gives the temporary file the owner, group and permissions of the file it replaces.
    void keep_owner_and_mode(const struct stat& old);
    void flush();
    [[noreturn]] void fail(const std::string& what, int error);
    void remove_temporary() noexcept;

    std::string file_name_;
    std::string target_;  // the file replaced
    std::string temp_name_;
    std::unique_ptr<PendingTemporaryFile> pending_;
    int fd_ = -1;  // locked while open
    std::string buffer_;
    int error_ = 0;  // the first write failure
    bool done_ = false;
};

// A private folder beside the files that an export makes there, whose files are renamed out of
// it once complete. It and what is left in it go with the object.
class StagingFolder {
  public:
    explicit StagingFolder(const std::string& folder);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // Without a '/' at its end.
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
    int fd_ = -1;  // locked while the folder is in use
};

}  // namespace quorvane::client
