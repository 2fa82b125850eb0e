#pragma once
// Room for many small objects that are made one at a time and never move, taken from a few
// blocks rather than one heap allocation each: a chain's residues, of which a sequence file
// brings hundreds of thousands. The first block holds the expected count; later ones grow
// geometrically up to a limit that keeps each block in the heap (a larger one would be mapped
// from the system and its pages faulted in anew for every chain).
//
// The store owns only the room. Whoever makes an object in it destroys it (std::destroy_at)
// before the store goes; the room of a destroyed object stays taken until then.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace quorvane {

template <class T>
class BlockStore {
  public:
    static constexpr std::size_t kSmallestBlock = 16;
    static constexpr std::size_t kLargestBlock = 1024;

    explicit BlockStore(std::size_t expected)
        : next_block_(std::clamp(expected, kSmallestBlock, kLargestBlock)) {}
    BlockStore(const BlockStore&) = delete;
    BlockStore& operator=(const BlockStore&) = delete;

    // Makes a T in the next free room. When the constructor throws, the room is not taken.
    template <class... Args>
    T* make(Args&&... args) {
        if (used_ == block_size_) {
            add_block();
        }
        T* made =
            ::new (static_cast<void*>(blocks_.back()[used_].bytes)) T(std::forward<Args>(args)...);
        ++used_;
        return made;
    }

  private:
    struct Slot {
        alignas(T) std::byte bytes[sizeof(T)];
    };

    void add_block() {
        // Left uninitialised: every object is made in place.
        blocks_.push_back(std::make_unique_for_overwrite<Slot[]>(next_block_));
        block_size_ = next_block_;
        used_ = 0;
        next_block_ = std::min(2 * next_block_, kLargestBlock);
    }

    std::vector<std::unique_ptr<Slot[]>> blocks_;
    std::size_t block_size_ = 0;
    std::size_t used_ = 0;
    std::size_t next_block_;
};

}  // namespace quorvane
