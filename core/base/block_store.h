#pragma once
// Room for many small objects that are made one at a time and never move, taken from blocks
// rather than one heap allocation each: a protein's residues, of which a sequence file brings
// hundreds of thousands. The blocks grow geometrically up to a limit. Room given out stays
// taken until the store goes, also after its object was destroyed; the store frees its blocks
// without destroying anything, so every object made in it must be destroyed before.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace quorvane {

template <class T>
class BlockStore {
  public:
    static constexpr std::size_t kSmallestBlock = 16;
    static constexpr std::size_t kLargestBlock = 4096;

    // The first block holds `expected` objects, within the limits above.
    explicit BlockStore(std::size_t expected)
        : next_block_(std::clamp(expected, kSmallestBlock, kLargestBlock)) {}
    BlockStore(const BlockStore&) = delete;
    BlockStore& operator=(const BlockStore&) = delete;

    // Uninitialised room for one T; make the object there with placement new.
    void* room() {
        if (used_ == block_size_) {
            // Left uninitialised: every object is made in place.
            blocks_.push_back(std::unique_ptr<Slot[]>(new Slot[next_block_]));
            block_size_ = next_block_;
            used_ = 0;
            next_block_ = std::min(2 * next_block_, kLargestBlock);
        }
        return blocks_.back()[used_++].bytes;
    }

  private:
    struct Slot {
        alignas(T) std::byte bytes[sizeof(T)];
    };

    std::vector<std::unique_ptr<Slot[]>> blocks_;
    std::size_t block_size_ = 0;
    std::size_t used_ = 0;
    std::size_t next_block_;
};

}  // namespace quorvane
