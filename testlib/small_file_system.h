#pragma once
// A real file system of a few hundred kilobytes (tmpfs), mounted on a new folder for one test,
// so that writes fail as they do on a full disk ("No space left on device") or on a read-only
// one. Mounting needs the right to mount (root); where it is missing, Mount() says why and the
// test skips with that reason. The file system goes when the object does.

#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "testlib/mounted_file_system.h"

namespace quorvane::test {

class SmallFileSystem : public MountedFileSystem {
  public:
    // Mounts `kilobytes` of tmpfs, read-only when asked; empty on success, else the reason.
    std::string Mount(int kilobytes, bool read_only = false) {
        if (!make_work_folder("small_file_system")) {
            return std::string("cannot make a mount point: ") + std::strerror(errno);
        }
        folder_ = work_;
        const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";
        if (mount("tmpfs", folder_.c_str(), "tmpfs", read_only ? MS_RDONLY : 0, options.c_str()) !=
            0) {
            const std::string reason = std::strerror(errno);
            Unmount();
            return "a small tmpfs cannot be mounted here (" + reason +
                   "); the test needs the right to mount";
        }
        mounted_ = true;
        return "";
    }

    // Fills what is left with a file of that name, so that the next write fails.
    void Fill(const std::string& name) const {
        const std::string block(4096, 'f');
        FILE* file = std::fopen(Path(name).c_str(), "wb");
        if (file == nullptr) {
            return;
        }
        std::setvbuf(file, nullptr, _IONBF, 0);
        while (std::fwrite(block.data(), 1, block.size(), file) == block.size()) {
        }
        std::fwrite(block.data(), 1, 1, file);  // the last partial page
        std::fclose(file);
    }
};

}  // namespace quorvane::test
