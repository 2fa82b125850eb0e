#include "clients/shared/pending_staging_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "clients/shared/staging_folder.h"

namespace quorvane::client {
namespace {

// A list the signal handler can walk at any moment: a folder is linked in fully built and
// unlinked before it is freed, each with one store.
std::atomic<PendingStagingFolder*> first_pending{nullptr};
std::mutex list_change;

bool is_dot_entry(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Calls `visit` with each entry's name but "." and ".."; whether every call returned true (it
// stops at the first false). Async-signal-safe: system calls only, the buffer on the stack.
template <class Visit>
bool each_entry(int fd, Visit&& visit) {
    lseek(fd, 0, SEEK_SET);
    // getdents64 fills in entries laid out as dirent64; readdir may allocate, this may not.
    alignas(dirent64) char buffer[4096];
    for (long got; (got = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0;) {
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            if (!is_dot_entry(entry->d_name) && !visit(entry->d_name)) {
                return false;
            }
            at += entry->d_reclen;
        }
    }
    return true;
}

// Unless it holds an entry that no writer made (a user's file put there by hand): then it is
// left as it is.
void remove_folder_and_files(int parent, const char* name, int fd) {
    if (parent < 0 || fd < 0) {
        return;
    }
    if (each_entry(fd, IsStagingEntryName)) {
        each_entry(fd, [fd](const char* entry) {
            unlinkat(fd, entry, 0);
            return true;
        });
        unlinkat(parent, name, AT_REMOVEDIR);
    }
}

}  // namespace

PendingStagingFolder::PendingStagingFolder(int parent_fd, const std::string& name, int fd)
    : parent_(fcntl(parent_fd, F_DUPFD_CLOEXEC, 0)),
      name_(new char[name.size() + 1]),
      // Not a copy of `fd`, which would share its position with its other readers.
      folder_(openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    std::memcpy(name_, name.c_str(), name.size() + 1);
    const std::lock_guard<std::mutex> lock(list_change);
    next_ = first_pending.load();
    first_pending.store(this);
}

PendingStagingFolder::~PendingStagingFolder() {
    {
        const std::lock_guard<std::mutex> lock(list_change);
        if (first_pending.load() == this) {
            first_pending.store(next_);
        } else {
            for (PendingStagingFolder* folder = first_pending.load(); folder != nullptr;
                 folder = folder->next_) {
                if (folder->next_ == this) {
                    folder->next_ = next_;
                    break;
                }
            }
        }
    }
    delete[] name_;
    for (const int fd : {parent_, folder_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

void RemovePendingStagingFolders() {
    for (PendingStagingFolder* folder = first_pending.load(); folder != nullptr;
         folder = folder->next_) {
        if (!folder->kept_.load()) {
            remove_folder_and_files(folder->parent_, folder->name_, folder->folder_);
        }
    }
}

namespace {

void remove_and_end(int signal_number) {
    RemovePendingStagingFolders();
    // The handler was reset to the default: the signal ends the process once this returns.
    raise(signal_number);
}

}  // namespace

void RemovePendingStagingFoldersOnTermination() {
    struct sigaction action {};
    action.sa_handler = remove_and_end;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signal_number, &action, nullptr);
    }
}

}  // namespace quorvane::client
