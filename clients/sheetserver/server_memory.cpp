#include "clients/sheetserver/server_memory.h"

#include <malloc.h>

namespace quorvane::sheetserver {

namespace {

// Larger blocks (a protein of hundreds of thousands of residues) are mapped and unmapped
// whole; smaller ones are reused from the heap.
constexpr int kLargestHeapBlock = 32 << 20;
// Kept on top of the heap when it grows, so that the next call's growth finds it ready.
constexpr int kTopPad = 16 << 20;
// Faulting in kKeptSpareBytes takes longer than this.
constexpr auto kLongRequest = std::chrono::milliseconds(10);

}  // namespace

void keep_working_memory() {
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptSpareBytes));
    mallopt(M_TOP_PAD, kTopPad);
}

void release_spare_memory() {
    const struct mallinfo2 heap = mallinfo2();
    if (heap.fordblks > kKeptSpareBytes) {
        malloc_trim(kTopPad);
    }
}

SpareMemoryRelease::~SpareMemoryRelease() {
    if (std::chrono::steady_clock::now() - start_ >= kLongRequest) {
        release_spare_memory();
    }
}

}  // namespace quorvane::sheetserver
