#pragma once
// Staging folders that a process ended by a signal must not leave behind: those of writes that
// have not finished. A folder is pending from its registration until the registration is
// destroyed (it has been removed by then). While its files are being renamed into place it is
// left alone: the next writer in its folder finishes that. The folder is held by descriptors
// (of itself and of the folder it was made in), so that a folder renamed or swapped for a link
// meanwhile cannot lead the removal elsewhere.

#include <atomic>
#include <string>

namespace quorvane::client {

class PendingStagingFolder {
  public:
    // The staging folder open as `fd`, named `name` in the open folder `parent_fd`.
    PendingStagingFolder(int parent_fd, const std::string& name, int fd);
    ~PendingStagingFolder();
    PendingStagingFolder(const PendingStagingFolder&) = delete;
    PendingStagingFolder& operator=(const PendingStagingFolder&) = delete;

    // From now on a signal leaves the folder as it is.
    void Keep() { kept_.store(true); }

  private:
    friend void RemovePendingStagingFolders();
    // Owned; read by the signal handler. -1 when they could not be had: the folder is then left
    // for the next writer to remove.
    int parent_ = -1;
    char* name_;
    int folder_ = -1;  // an open file of its own, read from its start by the handler
    std::atomic<bool> kept_{false};
    PendingStagingFolder* next_ = nullptr;
};

// Removes every pending folder that is not kept, with the files in it (a staging folder holds
// no folders). Safe inside a signal handler.
void RemovePendingStagingFolders();

// From now on SIGTERM, SIGINT and SIGHUP remove the pending folders, then end the process as
// the signal would have.
void RemovePendingStagingFoldersOnTermination();

}  // namespace quorvane::client
