#pragma once
// Counting this process's threads, for tests that check that a monitor thread stops.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <thread>

#include "testlib/patience.h"

namespace quorvane::test {

inline std::size_t thread_count() {
    const auto tasks = std::filesystem::directory_iterator("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// Threads of this process, once the count has settled at the expected one (a thread that was
// joined may linger in the listing for a moment).
inline std::size_t threads_settling_at(std::size_t expected) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (thread_count() != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return thread_count();
}

}  // namespace quorvane::test
