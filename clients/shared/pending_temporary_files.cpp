#include "clients/shared/pending_temporary_files.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace quorvane::client {
namespace {

// A list the signal handler can walk at any moment: a file is linked in fully built and
// unlinked before it is freed, each with one store.
std::atomic<PendingTemporaryFile*> first_pending{nullptr};
std::mutex list_change;

}  // namespace

PendingTemporaryFile::PendingTemporaryFile(const std::string& path)
    : path_(new char[path.size() + 1]) {
    std::memcpy(path_, path.c_str(), path.size() + 1);
    const std::lock_guard<std::mutex> lock(list_change);
    next_ = first_pending.load();
    first_pending.store(this);
}

PendingTemporaryFile::~PendingTemporaryFile() {
    {
        const std::lock_guard<std::mutex> lock(list_change);
        if (first_pending.load() == this) {
            first_pending.store(next_);
        } else {
            for (PendingTemporaryFile* file = first_pending.load(); file != nullptr;
                 file = file->next_) {
                if (file->next_ == this) {
                    file->next_ = next_;
                    break;
                }
            }
        }
    }
    delete[] path_;
}

void RemovePendingTemporaryFiles() {
    for (PendingTemporaryFile* file = first_pending.load(); file != nullptr; file = file->next_) {
        unlink(file->path_);
    }
}

namespace {

void remove_and_end(int signal_number) {
    RemovePendingTemporaryFiles();
    // The handler was reset to the default: the signal ends the process once this returns.
    raise(signal_number);
}

}  // namespace

void RemovePendingTemporaryFilesOnTermination() {
    struct sigaction action {};
    action.sa_handler = remove_and_end;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signal_number, &action, nullptr);
    }
}

}  // namespace quorvane::client
