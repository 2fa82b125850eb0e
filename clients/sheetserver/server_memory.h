#pragma once
// How the functions server uses the C library's heap. A recalculation makes thousands of
// calls, each of which builds and frees proteins and molecules of a few megabytes. With the
// allocator's defaults, every call hands those pages back to the system and faults them in
// again, which in a fresh server costs more than the call's own work. The server keeps its
// working memory instead, and gives back what a rare large request left unused.

#include <chrono>
#include <cstddef>

namespace quorvane::sheetserver {

// Unused memory the server keeps between requests; more is returned to the system.
inline constexpr std::size_t kKeptSpareBytes = std::size_t{64} << 20;

// Keeps freed memory for the next call: no trimming of the heap below kKeptSpareBytes, and
// blocks up to 32 MB from the heap rather than from fresh mappings. Called once, first thing
// in main().
void keep_working_memory();

// Returns unused heap memory to the system when more than kKeptSpareBytes of it is held.
void release_spare_memory();

// Spans one request; when it took long enough to have built something large, its end
// releases spare memory. Quick requests, which cannot have grown the heap much, never pay for
// the look at the heap.
class SpareMemoryRelease {
  public:
    SpareMemoryRelease() : start_(std::chrono::steady_clock::now()) {}
    ~SpareMemoryRelease();
    SpareMemoryRelease(const SpareMemoryRelease&) = delete;
    SpareMemoryRelease& operator=(const SpareMemoryRelease&) = delete;

  private:
    std::chrono::steady_clock::time_point start_;
};

}  // namespace quorvane::sheetserver
