#pragma once
// The database change monitor: a thread that watches a folder and raises a flag after every
// write to a file in it, so that the next protein function clears the modification registry.

#include <atomic>
#include <string>

#include "core/database/thread.h"

namespace quorvane {

class FileMonitor : public Thread {
  public:
    // Sets up the watch of the folder at once, so that writes made before start() are seen
    // too; the thread starts with start(). The flags belong to the caller and must outlive the
    // monitor. Throws std::runtime_error with the system's text when the folder cannot be
    // watched (for example when it does not exist).
    FileMonitor(std::string directory, std::string file_name, std::atomic<bool>* changed,
                std::atomic<bool>* crashed);
    // Stops and joins the thread, then gives up the watch.
    ~FileMonitor() override;

    // Makes the watch loop return without raising a flag; join() then returns promptly.
    void stop();

    const std::string& directory() const { return directory_; }
    const std::string& file_name() const { return file_name_; }
    // Why the monitor ended on its own. Written once, before the crash flag is raised; read
    // it only after loading the crash flag as true (acquire).
    const std::string& error_text() const { return error_text_; }

  protected:
    void run() override;

  private:
    void watch();
    void crash(const std::string& text);

    std::string directory_;
    std::string file_name_;
    std::atomic<bool>* changed_;
    std::atomic<bool>* crashed_;
    std::string error_text_;
    int watch_fd_ = -1;
    int stop_fd_ = -1;
};

}  // namespace quorvane
