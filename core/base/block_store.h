#pragma once
// Room for many small objects that are made one at a time and never move, taken from a few
// blocks rather than one heap allocation each: a chain's residues, of which a sequence file
// brings hundreds of thousands. The first block holds the expected count; later ones grow
// geometrically up to a limit that keeps each block in the heap (a larger one would be mapped
// from the system and its pages faulted in anew for every chain).
//
// A store that goes hands its blocks to the thread's spare blocks (up to a cap), and the next
// store takes them from there: a caller that reads one protein after another, as a
// spreadsheet recalculation does thousands of times, makes its objects in memory it holds
// already, whether or not its allocator gives freed memory back to the system.
//
// The store owns only the room. Whoever makes an object in it destroys it (std::destroy_at)
// before the store goes; the room of a destroyed object stays taken until then.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QUORVANE_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define QUORVANE_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define QUORVANE_POISON(address, size) ((void)(address), (void)(size))
#define QUORVANE_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace quorvane {

// One object of type T per thread, made at its first use, for memory a thread keeps from one
// task to the next. Null once the thread's objects went: objects that go later, such as
// static ones at the end of the program, must not find it.
template <class T>
T* thread_spare() {
    struct Holder {
        T value;
        ~Holder() { alive() = false; }
        // Trivially destructible, so it can still be read after the holder went.
        static bool& alive() {
            thread_local bool flag = true;
            return flag;
        }
    };
    if (!Holder::alive()) {
        return nullptr;
    }
    thread_local Holder holder;
    return &holder.value;
}

// The blocks that stores of one slot type gave back on one thread, by size, up to kKeptBytes.
// A kept block is poisoned for the address sanitizer until a store takes it again, so that a
// pointer into a protein that went is still caught.
template <class Slot>
class SpareBlocks {
  public:
    static constexpr std::size_t kKeptBytes = std::size_t{8} << 20;

    // A kept block of exactly `size` slots, or null.
    std::unique_ptr<Slot[]> take(std::size_t size) {
        for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
            if (it->size == size) {
                std::unique_ptr<Slot[]> block = std::move(it->slots);
                blocks_.erase(it);
                kept_ -= size * sizeof(Slot);
                QUORVANE_UNPOISON(block.get(), size * sizeof(Slot));
                return block;
            }
        }
        return nullptr;
    }

    // Keeps the block while the cap allows; frees it otherwise.
    void give(std::unique_ptr<Slot[]> block, std::size_t size) {
        const std::size_t bytes = size * sizeof(Slot);
        if (kept_ + bytes > kKeptBytes) {
            return;
        }
        QUORVANE_POISON(block.get(), bytes);
        blocks_.emplace_back(size, std::move(block));
        kept_ += bytes;
    }

    std::size_t kept_bytes() const { return kept_; }

  private:
    // A kept block, unpoisoned again before it is freed.
    struct Kept {
        Kept(std::size_t size, std::unique_ptr<Slot[]> slots)
            : size(size), slots(std::move(slots)) {}
        Kept(Kept&&) = default;
        Kept& operator=(Kept&&) = default;
        ~Kept() {
            if (slots) {
                QUORVANE_UNPOISON(slots.get(), size * sizeof(Slot));
            }
        }
        std::size_t size;
        std::unique_ptr<Slot[]> slots;
    };
    std::vector<Kept> blocks_;
    std::size_t kept_ = 0;
};

template <class T>
class BlockStore {
  public:
    static constexpr std::size_t kSmallestBlock = 16;
    static constexpr std::size_t kLargestBlock = 1024;

    // Block sizes are powers of two, so that the blocks of one store suit the next.
    explicit BlockStore(std::size_t expected)
        : next_block_(std::bit_ceil(std::clamp(expected, kSmallestBlock, kLargestBlock))) {}
    ~BlockStore() {
        if (SpareBlocks<Slot>* spare = thread_spare<SpareBlocks<Slot>>()) {
            for (Block& block : blocks_) {
                spare->give(std::move(block.slots), block.size);
            }
        }
    }
    BlockStore(const BlockStore&) = delete;
    BlockStore& operator=(const BlockStore&) = delete;

    // Makes a T in the next free room. When the constructor throws, the room is not taken.
    template <class... Args>
    T* make(Args&&... args) {
        if (used_ == block_size_) {
            add_block();
        }
        T* made = ::new (static_cast<void*>(blocks_.back().slots[used_].bytes))
            T(std::forward<Args>(args)...);
        ++used_;
        return made;
    }

    struct Slot {
        alignas(T) std::byte bytes[sizeof(T)];
    };

  private:
    struct Block {
        std::size_t size;
        std::unique_ptr<Slot[]> slots;
    };

    void add_block() {
        std::unique_ptr<Slot[]> slots;
        if (SpareBlocks<Slot>* spare = thread_spare<SpareBlocks<Slot>>()) {
            slots = spare->take(next_block_);
        }
        if (!slots) {
            // Left uninitialised: every object is made in place.
            slots = std::make_unique_for_overwrite<Slot[]>(next_block_);
        }
        blocks_.push_back({next_block_, std::move(slots)});
        block_size_ = next_block_;
        used_ = 0;
        next_block_ = std::min(2 * next_block_, kLargestBlock);
    }

    std::vector<Block> blocks_;
    std::size_t block_size_ = 0;
    std::size_t used_ = 0;
    std::size_t next_block_;
};

}  // namespace quorvane
