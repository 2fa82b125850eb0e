#pragma once
// Records which files and folders a test program put on the disk with fsync, so that a test can
// tell whether a write counted as done is durable, and makes fsync fail on demand, as a disk
// that reports a lost write only when the file is synced does. It replaces the program's fsync:
// include it in one source file of a test program only.

#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace quorvane::test {

class RecordedSyncs {
  public:
    // Starts recording, forgetting what an earlier recording saw.
    static void Start() {
        const std::lock_guard<std::mutex> lock(mutex());
        synced().clear();
        recording() = true;
    }
    static void Stop() { recording() = false; }
    // Whether the file or folder at `path` was synced while recording.
    static bool Synced(const std::string& path) {
        struct stat info {};
        const std::lock_guard<std::mutex> lock(mutex());
        return stat(path.c_str(), &info) == 0 && synced().count({info.st_dev, info.st_ino}) == 1;
    }
    // While not 0, every fsync fails with this errno code and syncs nothing.
    static void FailWith(int error) { failure() = error; }
    static int Failure() { return failure(); }
    static void Note(int fd) {
        struct stat info {};
        if (recording() && fstat(fd, &info) == 0) {
            const std::lock_guard<std::mutex> lock(mutex());
            synced().insert({info.st_dev, info.st_ino});
        }
    }

  private:
    static std::atomic<bool>& recording() {
        static std::atomic<bool> value{false};
        return value;
    }
    static std::atomic<int>& failure() {
        static std::atomic<int> value{0};
        return value;
    }
    static std::mutex& mutex() {
        static std::mutex value;
        return value;
    }
    static std::set<std::pair<dev_t, ino_t>>& synced() {
        static std::set<std::pair<dev_t, ino_t>> value;
        return value;
    }
};

}  // namespace quorvane::test

extern "C" int fsync(int fd) {
    if (const int error = quorvane::test::RecordedSyncs::Failure(); error != 0) {
        errno = error;
        return -1;
    }
    quorvane::test::RecordedSyncs::Note(fd);
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}
