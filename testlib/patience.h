#pragma once
// How long a test waits for what an idle machine does at once (a thread's or a timer's work, a
// window shown, a process started or ended, a file written): long enough for a loaded two-core
// machine running the sanitizer build. A test that passes never waits it out.

#include <chrono>

namespace quorvane::test {

constexpr int kPatienceMs = 120000;
constexpr std::chrono::milliseconds kPatience{kPatienceMs};

}  // namespace quorvane::test
