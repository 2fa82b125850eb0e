#pragma once
// The file that writing a path a user named reaches, walked part by part with descriptors, and
// the rules every writer of this system keeps on the way (the core's and the clients' alike).
//
// Another user may have made an entry on the way, or may swap one while the writer works. So:
// - The walk opens each part relative to the folder before it, never following a link by
//   itself, and hands the writer the descriptor of the folder that holds the last part: what
//   the writer makes, writes and renames there stays in the folder that was checked, whatever
//   is renamed meanwhile.
// - In a folder that others than its owner may write into (group or world writable, sticky or
//   not), a link is followed only when it belongs to the writer, root or the folder's owner:
//   anyone else could have made it, or swapped it in, to lead the writer to a file its owner
//   chose.
// - Once the walk has passed an entry of another ordinary user (neither the writer nor root),
//   a link under it leads only to what that user owns: that user chose where it leads, and must
//   not lead the writer into another's files. (The kernel's own guard allows such a link, made
//   by the folder's owner.) A link written as an absolute path is walked from the root by these
//   rules and judged by what it leads to: that must be the user's, and so must the folder of a
//   file it names; nothing is made on its way outside the user's folders.
// - A file of another user in a sticky world-writable folder (as /tmp) is not written: its owner
//   may have planted it to read what the writer puts into it.

#include <sys/stat.h>

#include <string>

namespace quorvane::pathwalk {

// A descriptor closed with this object.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset(int fd = -1) noexcept;

  private:
    int fd_ = -1;
};

struct WrittenPath {
    // Absolute, every link on the way resolved; where an entry is missing, the rest of the path
    // as named.
    std::string path;
    // The folder that holds the last part, as the walk checked it (opened with O_PATH), and the
    // last part's name in it; no descriptor when the walk stopped early.
    Descriptor folder;
    std::string folder_path;
    std::string name;
    bool exists = false;
    struct stat info {};  // of the last part, when it exists
    // Why a link on the way is not followed (see above); empty when every link was followed.
    std::string refused;
    // The system's reason when the path cannot be walked (a part that is no folder, a loop of
    // links, a folder on the way that is missing); 0 otherwise.
    int error = 0;
    // With ENOENT: the missing folder is the name itself, which ends in '/'.
    bool missing_folder_named = false;
};

enum class MissingFolders {
    kLeave,
    // Made (read, write and search for all, less the umask) as the walk reaches them, each in
    // the folder checked before it.
    kMake,
};

WrittenPath ResolveWrittenPath(const std::string& name,
                               MissingFolders missing = MissingFolders::kLeave);

// Why the name cannot be written when its walk (`written`) found it ends in a folder that is
// not there (missing_folder_named): 'its name ends in "/", and there is no folder "<path>"',
// with the ending as the name has it ("/" or "/.").
std::string WhyNoFolderNamed(const std::string& name, const WrittenPath& written);

// Why the existing file `written` reached (`info` its stat, which may be newer than the walk's)
// must not be written by this process: it lies in a sticky world-writable folder and belongs to
// another user than the writer and the folder's owner. Empty when it may be written.
std::string WhyAnotherUsersFile(const WrittenPath& written, const struct stat& info);

}  // namespace quorvane::pathwalk
