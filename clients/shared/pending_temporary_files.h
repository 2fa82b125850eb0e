#pragma once
// Temporary files that a process ended by a signal must not leave behind: those of writes that
// have not finished. A file is pending from its registration until the registration is
// destroyed (it has been renamed into place or removed by then).

#include <string>

namespace quorvane::client {

class PendingTemporaryFile {
  public:
    explicit PendingTemporaryFile(const std::string& path);
    ~PendingTemporaryFile();
    PendingTemporaryFile(const PendingTemporaryFile&) = delete;
    PendingTemporaryFile& operator=(const PendingTemporaryFile&) = delete;

  private:
    friend void RemovePendingTemporaryFiles();
    char* path_;  // owned; read by the signal handler
    PendingTemporaryFile* next_ = nullptr;
};

// Removes every pending file. Safe inside a signal handler.
void RemovePendingTemporaryFiles();

// From now on SIGTERM, SIGINT and SIGHUP remove the pending files, then end the process as the
// signal would have.
void RemovePendingTemporaryFilesOnTermination();

}  // namespace quorvane::client
