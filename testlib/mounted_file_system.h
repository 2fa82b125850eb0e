#pragma once
// What a file system mounted for one test keeps: a new folder below /tmp that holds the mount
// (and whatever the file system needs beside it), unmounted and removed with all it holds when
// the object goes.

#include <stdlib.h>
#include <sys/mount.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace quorvane::test {

class MountedFileSystem {
  public:
    MountedFileSystem(const MountedFileSystem&) = delete;
    MountedFileSystem& operator=(const MountedFileSystem&) = delete;

    // Without a '/' at its end.
    const std::string& Folder() const { return folder_; }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    void Unmount() {
        if (mounted_) {
            umount2(folder_.c_str(), MNT_DETACH);
            mounted_ = false;
        }
        if (!work_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(work_, ignored);
            work_.clear();
        }
    }

  protected:
    MountedFileSystem() = default;
    ~MountedFileSystem() { Unmount(); }

    // Makes the new folder, "/tmp/<stem>_XXXXXX"; whether it could (errno says why not).
    bool make_work_folder(const std::string& stem) {
        std::string pattern = "/tmp/" + stem + "_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            return false;
        }
        work_ = pattern;
        return true;
    }

    std::string work_;    // the new folder
    std::string folder_;  // the mount point: the new folder or a folder in it
    bool mounted_ = false;
};

}  // namespace quorvane::test
