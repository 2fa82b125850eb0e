/*
 * Watches a folder with inotify on a thread and turns what it reports into two flags owned by the
 * caller: changed after a write or a file moved in, crashed when the watch ends or fails. The
 * constructor sets up the inotify watch and an eventfd before any thread runs, so writes made
 * between construction and start() wait in the inotify queue and are seen by the first poll. run()
 * wraps the poll loop in watch(), and stop() wakes that loop through the eventfd. The destructor
 * stops and joins before it closes either descriptor, so the loop is no longer polling them when
 * they close.
 */
#include "core/database/file_monitor.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <utility>

#include "core/base/os_utils.h"

namespace quorvane {
namespace {

// Writes that change what a file holds, and files moved into the folder (a database put in
// place by renaming a copy). Opening, reading and closing the database do not count.
constexpr std::uint32_t kChangeEvents = IN_MODIFY | IN_MOVED_TO;
// The folder itself went away; the watch has ended.
constexpr std::uint32_t kGoneEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

// Setting the descriptor to -1 makes a later call on it do nothing.
void close_fd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// The removal, move and unmount bits are tested in that order on the mask gathered over one read.
// A mask with only IN_IGNORED gives the general text. Example: IN_DELETE_SELF|IN_IGNORED gives
// "... was removed".
std::string gone_text(std::uint32_t mask, const std::string& directory) {
    const std::string folder = "The watched folder '" + directory + "'";
    if (mask & IN_DELETE_SELF) {
        return folder + " was removed";
    }
    if (mask & IN_MOVE_SELF) {
        return folder + " was moved";
    }
    if (mask & IN_UNMOUNT) {
        return folder + " was unmounted";
    }
    return "The watch of folder '" + directory + "' ended";
}

}  // namespace

FileMonitor::FileMonitor(std::string directory, std::string file_name, std::atomic<bool>* changed,
                         std::atomic<bool>* crashed)
    : directory_(std::move(directory)),
      file_name_(std::move(file_name)),
      changed_(changed),
      crashed_(crashed) {
    // Non-blocking, so a read that finds nothing ready returns EAGAIN instead of hanging;
    // close-on-exec keeps the descriptor out of child processes.
    watch_fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch_fd_ < 0) {
        throw std::runtime_error(os_error_message(errno));
    }
    // IN_ONLYDIR makes a path that is not a folder fail here with ENOTDIR.
    if (inotify_add_watch(watch_fd_, directory_.c_str(), kChangeEvents | kGoneEvents | IN_ONLYDIR) <
        0) {
        // errno is saved first because close_fd can overwrite it.
        const int code = errno;
        close_fd(watch_fd_);
        throw std::runtime_error(os_error_message(code));
    }
    // The counter starts at zero, so the stop slot of poll stays quiet until stop() writes to it.
    stop_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop_fd_ < 0) {
        const int code = errno;
        close_fd(watch_fd_);
        throw std::runtime_error(os_error_message(code));
    }
}

// Stopping before joining matters: otherwise join would wait on a loop blocked in poll with no
// timeout.
FileMonitor::~FileMonitor() {
    stop();
    join();
    close_fd(watch_fd_);
    close_fd(stop_fd_);
}

// Adds one to the eventfd counter. The counter is never read back, so it stays readable and every
// later poll returns at once; that is what ends the loop.
void FileMonitor::stop() {
    const std::uint64_t one = 1;
    // Cannot fail short of a counter overflow, which a few stops never reach.
    [[maybe_unused]] const auto written = ::write(stop_fd_, &one, sizeof one);
}

// An exception from watch() ends the thread as a crash carrying its text instead of escaping the
// thread function.
void FileMonitor::run() {
    try {
        watch();
    } catch (const std::exception& error) {
        crash(error.what());
    }
}

// The text is stored before the release store of the flag, so a reader that loads the flag as true
// with acquire sees the whole text.
void FileMonitor::crash(const std::string& text) {
    error_text_ = text;
    crashed_->store(true, std::memory_order_release);
}

void FileMonitor::watch() {
    // Slot 0 is the inotify watch and slot 1 the stop eventfd; a timeout of -1 waits without
    // limit.
    pollfd waits[2] = {{watch_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    // Aligned to inotify_event so the headers cast out of it are aligned; one read can return
    // several events.
    alignas(inotify_event) char events[4096];
    for (;;) {
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            crash(os_error_message(errno));
            return;
        }
        // Stop is checked before the watch, so a stop ends the loop even when events are waiting;
        // those events raise no flag.
        if (waits[1].revents != 0) {
            return;
        }
        if (waits[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            crash("The watch of folder '" + directory_ + "' failed");
            return;
        }
        const ssize_t length = ::read(watch_fd_, events, sizeof events);
        if (length < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            crash(os_error_message(errno));
            return;
        }
        bool changed = false;
        std::uint32_t gone = 0;
        // Each event is a fixed header followed by len bytes of name. Example: with the 16-byte
        // Linux header and len 16, the next event starts at offset 32.
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + offset);
            // Within one event the gone bits win; the results of every event in the read are
            // combined.
            if (event->mask & kGoneEvents) {
                gone |= event->mask;
            } else if (event->mask & (kChangeEvents | IN_Q_OVERFLOW)) {
                // An overflow lost events; some of them may have been writes.
                changed = true;
            }
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
        // A change read together with the end of the watch is still flagged before the crash is
        // raised.
        if (changed) {
            changed_->store(true, std::memory_order_release);
        }
        if (gone != 0) {
            crash(gone_text(gone, directory_));
            return;
        }
    }
}

}  // namespace quorvane
