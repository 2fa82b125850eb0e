#pragma once
// Staging folders that a process ended by a signal must not leave behind: those of writes that
// have not finished. A folder is pending from its registration until the registration is
// destroyed (it has been removed by then). While its files are being renamed into place it is
// left alone: the next writer in its folder finishes that.

#include <atomic>
#include <string>

namespace quorvane::client {

class PendingStagingFolder {
  public:
    explicit PendingStagingFolder(const std::string& path);
    ~PendingStagingFolder();
    PendingStagingFolder(const PendingStagingFolder&) = delete;
    PendingStagingFolder& operator=(const PendingStagingFolder&) = delete;

    // From now on a signal leaves the folder as it is.
    void Keep() { kept_.store(true); }

  private:
    friend void RemovePendingStagingFolders();
    char* path_;  // owned; read by the signal handler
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
