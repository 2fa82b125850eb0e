#pragma once
// A limit on how long a test waits for a child process: past it the child is killed, so that a
// test whose child hangs fails (its reads end) instead of hanging the test run. Not a speed
// measure: the limit is far above what the work needs.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quorvane::test {

class ProcessDeadline {
  public:
    ProcessDeadline(pid_t process, std::chrono::milliseconds limit)
        : watcher_([this, process, limit] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
                  expired_ = true;
                  ::kill(process, SIGKILL);
              }
          }) {}

    ~ProcessDeadline() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        watcher_.join();
    }

    ProcessDeadline(const ProcessDeadline&) = delete;
    ProcessDeadline& operator=(const ProcessDeadline&) = delete;

    // Whether the limit passed and the process was killed.
    bool expired() {
        std::lock_guard lock(mutex_);
        return expired_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    bool expired_ = false;
    std::thread watcher_;
};

}  // namespace quorvane::test
