#pragma once
// A FAT file system of a few megabytes, mounted through FUSE on a new folder for one test: a file
// system that keeps no owners and no modes, as a USB stick or many network shares, where every
// change of either fails ("Function not implemented") while its files all show the one owner and
// mode of the mount. Needs root, /dev/fuse, mkfs.fat (dosfstools) and fusefat; where one is
// missing, Mount() says which and the test skips with that reason. The file system goes when the
// object does.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testlib/mounted_file_system.h"

extern char** environ;

namespace quorvane::test {

class FatFileSystem : public MountedFileSystem {
  public:
    // Empty on success, else why it cannot be mounted here.
    std::string Mount() {
        if (geteuid() != 0) {
            return "mounting a FUSE file system for the test needs root";
        }
        if (access("/dev/fuse", R_OK | W_OK) != 0) {
            return std::string("/dev/fuse cannot be used (") + std::strerror(errno) + ")";
        }
        if (!make_work_folder("fat_file_system")) {
            return std::string("cannot make a folder: ") + std::strerror(errno);
        }
        const std::string image = work_ + "/image";
        folder_ = work_ + "/mounted";
        std::filesystem::create_directory(folder_);
        if (!run({"mkfs.fat", "-C", image, "8192"})) {
            return "mkfs.fat (dosfstools) cannot make a FAT image here";
        }
        if (!run({"fusefat", "-o", "rw+", image, folder_})) {
            return "fusefat cannot mount a FAT image here";
        }
        mounted_ = true;
        return "";
    }

  private:
    // Runs the program with the arguments, its output discarded; whether it succeeded.
    static bool run(const std::vector<std::string>& arguments) {
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        const int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        return failed == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }
};

}  // namespace quorvane::test
