#pragma once
// The answers of the worksheet functions that this office has asked for already. A cell
// function's answer depends on its arguments and on the modification database alone, and Calc
// asks the same questions again and again (every full recalculation, every sort, every
// reopened copy of a sheet), each costing a round trip to the server. So an answer, a value
// or the method's failure, is kept until the database folder changes (watched as the core
// library watches it), the server is started anew, or the answers outgrow their budget.
// Where the folder cannot be watched, nothing is kept.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "clients/sheetserver/sheet_value.h"

namespace quorvane::sheetserver {

struct Answer {
    bool failed = false;  // the method failed; value holds its error text
    sheetserver::Value value;
    bool operator==(const Answer&) const = default;
};

class ResultCache {
  public:
    // The core library notices a change on a thread of its own: an answer is kept only when
    // the folder has not changed since the question was asked, nor within the settling time
    // before the answer came.
    explicit ResultCache(std::size_t byte_budget = 64u << 20,
                         std::chrono::milliseconds settling = std::chrono::seconds(2));
    ~ResultCache();
    ResultCache(const ResultCache&) = delete;
    ResultCache& operator=(const ResultCache&) = delete;

    // Forgets every answer and keeps answers from now on only while this folder stays
    // unchanged; an empty folder, or one that cannot be watched, keeps none.
    void watch(const std::string& folder);

    // The answer kept for the question, if any; asked_at is set to what store() needs to
    // know when the question was asked.
    std::optional<Answer> find(std::int32_t dispid,
                               const std::vector<sheetserver::Value>& arguments,
                               std::uint64_t& asked_at);
    void store(std::int32_t dispid, const std::vector<sheetserver::Value>& arguments, Answer answer,
               std::uint64_t asked_at);
    // Whether an answer given now would be kept: the folder is watched and has settled.
    bool keeping();

  private:
    void follow_changes();  // forgets everything once the folder changed
    bool settling() const;  // the folder changed within the settling time
    void forget();
    void stop_watching();
    void watch_events(int watch_fd, int stop_fd);

    std::mutex mutex_;
    std::size_t budget_;
    std::chrono::milliseconds settling_;
    // A thread waits on the folder's events, as the core library's monitor does, so that a
    // question costs no system call: it counts the changes and the time of the latest, and
    // marks the folder gone.
    std::thread watcher_;
    int stop_fd_ = -1;
    std::atomic<bool> watching_{false};
    std::atomic<std::uint64_t> changes_{0};
    std::atomic<std::chrono::steady_clock::rep> latest_change_{0};
    std::uint64_t changes_followed_ = 0;
    // Two generations: answers found in the older one move to the newer; when the newer is
    // full the older goes, so the answers used lately stay.
    std::unordered_map<std::string, Answer> newer_, older_;
    std::size_t newer_bytes_ = 0;
};

}  // namespace quorvane::sheetserver
