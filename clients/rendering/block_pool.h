#pragma once
// Elements in blocks of 2^kShift, numbered in the order they were added: an element keeps its
// place as more are added, blocks small enough for the allocator to hand the next user back
// without asking the system for fresh pages, and finding one is a shift and a mask.

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace quorvane::rendering {

template <typename T, int kShift>
class BlockPool {
  public:
    T& operator[](std::size_t index) { return (*blocks_[index >> kShift])[index & kMask]; }
    const T& operator[](std::size_t index) const {
        return (*blocks_[index >> kShift])[index & kMask];
    }
    std::size_t size() const { return size_; }
    // Adds a value-initialised element.
    T& emplace_back() {
        if ((size_ >> kShift) == blocks_.size()) {
            blocks_.push_back(std::make_unique<Block>());
        }
        T& added = (*this)[size_++];
        added = T{};
        return added;
    }
    // Keeps the blocks for the elements added next.
    void clear() { size_ = 0; }

  private:
    static constexpr std::size_t kMask = (std::size_t(1) << kShift) - 1;
    using Block = std::array<T, std::size_t(1) << kShift>;
    std::vector<std::unique_ptr<Block>> blocks_;
    std::size_t size_ = 0;
};

}  // namespace quorvane::rendering
