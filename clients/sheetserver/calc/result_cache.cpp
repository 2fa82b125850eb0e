/*
 * Keeps worksheet answers, keyed by the encoded request, in two generations, and drops them all
 * once an inotify thread sees any change in the watched folder. The thread only moves atomics: it
 * counts changes, stamps the latest time and clears watching_ when the folder goes. Callers, under
 * mutex_, compare the count with changes_followed_ in follow_changes and forget everything when it
 * moved. find hands out the count it saw as asked_at, and store keeps an answer only when that
 * count is unchanged, the folder is still watched and the settling time has passed.
 */
#include "clients/sheetserver/calc/result_cache.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "clients/sheetserver/sheet_protocol.h"

namespace quorvane::sheetserver {

namespace {

using Clock = std::chrono::steady_clock;

// Any write, new file, rename or removal in the folder (SQLite writes its journal or
// write-ahead log beside the database), and the folder itself going.
constexpr std::uint32_t kChanges =
    IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;
constexpr std::uint32_t kGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

// Object id 0 in every key, so two questions match only when their dispid and encoded arguments
// do; 20 and 20.0 are different questions.
std::string key_of(std::int32_t dispid, const std::vector<sheetserver::Value>& arguments) {
    return sheetserver::encode_request({sheetserver::RequestKind::Invoke, 0, dispid, arguments});
}

// A rough cost: the key, the text of a string answer, and 64 for the rest. A number answer under a
// 30-byte key counts 94.
std::size_t bytes_of(const std::string& key, const Answer& answer) {
    const auto* text = std::get_if<std::string>(&answer.value);
    return key.size() + (text != nullptr ? text->size() : 0) + 64;
}

}  // namespace

ResultCache::ResultCache(std::size_t byte_budget, std::chrono::milliseconds settling)
    : budget_(byte_budget), settling_(settling) {}

ResultCache::~ResultCache() {
    stop_watching();
}

void ResultCache::watch(const std::string& folder) {
    std::lock_guard lock(mutex_);
    // Answers for the old folder go even when the new one cannot be watched.
    forget();
    stop_watching();
    if (folder.empty()) {
        return;
    }
    // Nonblocking, so a read after a wakeup with nothing to read gives EAGAIN instead of waiting.
    const int watch_fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch_fd < 0) {
        return;
    }
    // The eventfd is how stop_watching wakes the thread out of poll.
    stop_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop_fd_ < 0 ||
        inotify_add_watch(watch_fd, folder.c_str(), kChanges | kGone | IN_ONLYDIR) < 0) {
        // stop_watching closes stop_fd_ and leaves watching_ false, so nothing is kept.
        close(watch_fd);
        stop_watching();
        return;
    }
    watching_ = true;
    // The descriptors are captured by value; the thread closes watch_fd itself, and stop_watching
    // closes stop_fd after joining.
    watcher_ = std::thread([this, watch_fd, stop_fd = stop_fd_] {
        watch_events(watch_fd, stop_fd);
        close(watch_fd);
    });
}

void ResultCache::watch_events(int watch_fd, int stop_fd) {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        pollfd waits[2] = {{watch_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
        // An EINTR wakeup falls through to a read that gives EINTR or EAGAIN and loops.
        if (::poll(waits, 2, -1) < 0 && errno != EINTR) {
            break;
        }
        // A stop request wins over any pending events.
        if (waits[1].revents != 0) {
            return;
        }
        const ssize_t n = read(watch_fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        // The time is stored before the count, so a caller that sees the new count also sees its
        // time when store checks settling.
        latest_change_ = Clock::now().time_since_epoch().count();
        ++changes_;
        // End of file, or a read error other than EINTR or EAGAIN, still counts as a change, then
        // ends the watching.
        if (n <= 0) {
            break;
        }
        // Records vary in length: each is its header plus len bytes of name.
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & kGone) {
                watching_ = false;  // nothing can be watched there any more
                return;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    // With watching_ false, follow_changes forgets on every call and store keeps nothing.
    watching_ = false;
}

void ResultCache::stop_watching() {
    if (watcher_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(stop_fd_, &one, sizeof one);
        watcher_.join();
    }
    if (stop_fd_ >= 0) {
        close(stop_fd_);
        stop_fd_ = -1;
    }
    watching_ = false;
}

std::optional<Answer> ResultCache::find(std::int32_t dispid,
                                        const std::vector<sheetserver::Value>& arguments,
                                        std::uint64_t& asked_at) {
    std::lock_guard lock(mutex_);
    follow_changes();
    // store compares this count with the one it sees, so any change between question and answer
    // drops the answer.
    asked_at = changes_followed_;
    const std::string key = key_of(dispid, arguments);
    if (const auto found = newer_.find(key); found != newer_.end()) {
        return found->second;
    }
    const auto found = older_.find(key);
    if (found == older_.end()) {
        return std::nullopt;
    }
    // Found in the older generation: moved to the newer one, so a question asked again and again
    // survives rotations. newer_bytes_ may pass half the budget here, and the next store rotates.
    Answer answer = found->second;
    older_.erase(found);
    newer_bytes_ += bytes_of(key, answer);
    newer_.emplace(key, answer);
    return answer;
}

void ResultCache::store(std::int32_t dispid, const std::vector<sheetserver::Value>& arguments,
                        Answer answer, std::uint64_t asked_at) {
    std::lock_guard lock(mutex_);
    follow_changes();
    // Not watched, changed since the question, or changed within the settling time: not kept.
    if (!watching_ || changes_followed_ != asked_at || settling()) {
        return;
    }
    std::string key = key_of(dispid, arguments);
    const std::size_t bytes = bytes_of(key, answer);
    // With a 64 KiB budget, half is 32768 bytes, so a 40 KiB answer is never kept.
    if (bytes > budget_ / 2) {
        return;  // one answer that would push out half of the others
    }
    // The newer generation becomes the older one, and what was older is dropped whole.
    if (newer_bytes_ + bytes > budget_ / 2) {
        older_ = std::move(newer_);
        newer_.clear();
        newer_bytes_ = 0;
    }
    // A key lives in one generation only. When it is already in the newer one, the answer is
    // replaced, but its bytes are not counted again.
    older_.erase(key);
    if (newer_.insert_or_assign(std::move(key), std::move(answer)).second) {
        newer_bytes_ += bytes;
    }
}

bool ResultCache::keeping() {
    std::lock_guard lock(mutex_);
    follow_changes();
    return watching_ && !settling();
}

bool ResultCache::settling() const {
    const Clock::time_point latest{Clock::duration(latest_change_.load())};
    return Clock::now() - latest < settling_;
}

void ResultCache::follow_changes() {
    const std::uint64_t changes = changes_.load();
    // Also forgets while unwatched, even when the count has not moved.
    if (changes != changes_followed_ || !watching_) {
        changes_followed_ = changes;
        forget();
    }
}

void ResultCache::forget() {
    newer_.clear();
    older_.clear();
    newer_bytes_ = 0;
}

}  // namespace quorvane::sheetserver
