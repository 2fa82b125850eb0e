#pragma once
// Files that change only when the user's whole new content is written. The content goes to a
// private staging folder beside the file (see staging_folder.h) and takes the file's name once
// everything is written and on the disk; until then, and after any failure, the file is as it
// was.
//
// - A symbolic link is written through: the file it leads to is replaced and the link stays.
//   The path is walked, and the links on it followed or refused, by the rules of every writer
//   (pathwalk/written_path.h); the staging folder, the staged files and the renames act in the
//   folder the walk checked, whatever another user renames meanwhile.
// - Only a regular file is replaced: a device, a FIFO, a socket or a folder under the name is
//   refused with a message and left alone.
// - A file that the user may not write (read-only, immutable, append-only), that has other
//   names (hard links), or whose owner and group, extended attributes or access control list a
//   new file cannot take is refused with a message and left alone: a replacement would override
//   its protection, leave the other names with the old content, or hand the file to another
//   owner or other users. A file replaced keeps all of them and its permissions.
// - Except that a file whose owner and group alone a new file cannot take (a teammate's file in
//   a shared folder, other names included) is written in place, once a copy of it is on the disk
//   (in_place_rewrite.h); it is its owner's still, with all it had.
// - A set of files (ReplacingFileSet) is replaced as a whole or not at all, its files written in
//   place among them; a killed writer's set in a folder that its group may write is completed
//   by the next writer there of any member who may write its files.

#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "clients/shared/in_place_rewrite.h"
#include "clients/shared/replacing_file_error.h"
#include "clients/shared/staging_folder.h"
#include "pathwalk/written_path.h"

namespace quorvane::client {

// The file that writing `file_name` replaces: the name itself, or where its symbolic links lead
// (that file may not exist yet). ReplacingFileError when it is no regular file, or one that is
// left alone (see above).
std::string ReplacedFile(const std::string& file_name);

// Files written elsewhere first (by whoever writes them: this program or the core library) and
// then put in place of their files, all of them or none.
class ReplacingFileSet {
  public:
    // Each named file is checked as ReplacedFile checks it, and gets its staging place in a
    // staging folder of its target's folder; an empty name stands for no file. ReplacingFileError
    // when a file is refused or no staging folder can be made (then nothing is written).
    explicit ReplacingFileSet(const std::vector<std::string>& file_names);
    // Removes what was staged when it was not put in place.
    ~ReplacingFileSet();
    ReplacingFileSet(const ReplacingFileSet&) = delete;
    ReplacingFileSet& operator=(const ReplacingFileSet&) = delete;

    // The folders whose files the set replaces (links resolved), where a writer killed between
    // the renames leaves the set for the next writer to complete (CompletePendingSets).
    std::vector<std::string> Folders() const;

    // Where the new content of file `k` is to be made (a name that nothing holds yet); empty for
    // an empty name.
    const std::string& StagedName(std::size_t k) const { return files_[k].staged; }
    // The same in the staging folder as it was made, whatever is renamed meanwhile.
    const Place& StagedPlace(std::size_t k) const { return files_[k].staged_at; }

    // Gives the staged file `k` (open as `fd`) the owner, group, extended attributes and
    // permissions of the file it replaces, if any; ReplacingFileError when it cannot, saying why.
    void KeepAttributes(std::size_t k, int fd) const;
    // Whether the staged file `k` (open as `fd`) takes the owner and group of the file it
    // replaces (yes when there is none); when this user may not give them to a file, only
    // writing the file in place keeps them.
    bool TakesOwnerAndGroup(std::size_t k, int fd) const;
    // The file `k` opened to be written in place with the content staged for it, with a record
    // of its own (see in_place_rewrite.h), in the set's staging folder; ReplacingFileError when
    // it cannot be. For a set of that one file only (ReplacingFile); Commit writes the files of a
    // larger set in place as the set's record says.
    std::unique_ptr<InPlaceRewrite> RewriteInPlace(std::size_t k) const;
    // Puts every staged file in place of its file (written in place where its owner and group
    // cannot be kept), and removes the files for which nothing was staged, after everything is
    // on the disk: all of them, or (ReplacingFileError saying why) none. Nothing when already
    // done.
    void Commit();

  private:
    struct File {
        std::string name;  // as the caller named it; empty: no file
        std::string target;
        std::string staged;
        Place staged_at;
        pathwalk::WrittenPath walked;  // holds the folder checked
        bool replaces = false;
        pathwalk::Descriptor looked_at;  // the file replaced, as it was checked (O_PATH)
        struct stat old {};              // its stat
        StagingFolder* folder = nullptr;
    };
    // The staged file made ready to take its target's name; its identity. None, and the file
    // opened to be written in place (`in_place`), when it cannot take its owner and group.
    FileIdentity prepare(std::size_t k, std::unique_ptr<InPlaceRewrite>& in_place) const;
    // Writes the files in place, their copies on the disk; on a failure puts them back.
    void rewrite_in_place(std::vector<std::unique_ptr<InPlaceRewrite>>& in_place);
    // Puts back what the files written in place held and withdraws the commit record: whether
    // all of them are as they were.
    bool put_back(const std::vector<std::unique_ptr<InPlaceRewrite>>& in_place);
    void leave_for_next_writer(const std::vector<std::unique_ptr<InPlaceRewrite>>& in_place);

    std::vector<File> files_;
    std::vector<std::unique_ptr<StagingFolder>> folders_;  // the first holds the commit record
    bool done_ = false;
};

class ReplacingFile {
  public:
    // Makes the file's staging place; ReplacingFileError (saying that it is the temporary file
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
    void flush();
    [[noreturn]] void fail(const std::string& what, int error);
    void close_temporary() noexcept;

    std::string file_name_;
    std::unique_ptr<ReplacingFileSet> set_;     // none once done or failed
    std::unique_ptr<InPlaceRewrite> in_place_;  // when the file is written in place
    int fd_ = -1;
    std::string buffer_;
    int error_ = 0;  // the first write failure
    bool done_ = false;
};

}  // namespace quorvane::client
