#include "core/base/block_store.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace quorvane {
namespace {

// Counts the objects alive, so that a test sees every object made is destroyed once.
struct Counted {
    static inline int alive = 0;
    explicit Counted(int value) : value(value) {
        if (value < 0) {
            throw std::invalid_argument("negative");
        }
        ++alive;
    }
    ~Counted() { --alive; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    int value;
};

struct alignas(64) Wide {
    explicit Wide(int value) : value(value) {}
    int value;
};

// Many objects over many blocks, from stores expecting none, a few and many: each keeps its
// address and value while the others are made, and each is destroyed exactly once.
TEST(BlockStore, ObjectsStayWhereTheyWereMadeAcrossBlocks) {
    for (const std::size_t expected : {std::size_t{0}, std::size_t{7}, std::size_t{100000}}) {
        constexpr int kCount = 5000;
        {
            BlockStore<Counted> store(expected);
            std::vector<Counted*> made;
            for (int i = 0; i < kCount; ++i) {
                made.push_back(store.make(i));
            }
            EXPECT_EQ(Counted::alive, kCount);
            for (int i = 0; i < kCount; ++i) {
                ASSERT_EQ(made[static_cast<std::size_t>(i)]->value, i) << "expected " << expected;
            }
            for (Counted* object : made) {
                std::destroy_at(object);
            }
        }
        EXPECT_EQ(Counted::alive, 0);
    }
}

TEST(BlockStore, FailedConstructionLeavesTheStoreUsable) {
    BlockStore<Counted> store(1);
    std::vector<Counted*> made;
    for (int i = 0; i < 40; ++i) {
        EXPECT_THROW(store.make(-1), std::invalid_argument);
        made.push_back(store.make(i));
    }
    EXPECT_EQ(Counted::alive, 40);
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i]->value, static_cast<int>(i));
        std::destroy_at(made[i]);
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(BlockStore, KeepsTheAlignmentOfItsType) {
    BlockStore<Wide> store(3);
    for (int i = 0; i < 100; ++i) {
        const Wide* wide = store.make(i);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % alignof(Wide), 0U);
        EXPECT_EQ(wide->value, i);
    }
}

struct Small {
    explicit Small(int value) : value(value) {}
    int value;
};

// A store takes the blocks an earlier one on the thread gave back, rather than memory that
// the allocator may have returned to the system in between; what is kept stays under its cap.
TEST(BlockStore, BlocksOfAStoreThatWentServeTheNextOne) {
    using Spare = SpareBlocks<BlockStore<Small>::Slot>;
    const Small* first = nullptr;
    {
        BlockStore<Small> store(100);
        first = store.make(1);
    }
    const std::size_t kept = thread_spare<Spare>()->kept_bytes();
    EXPECT_GE(kept, 128 * sizeof(Small));
    {
        BlockStore<Small> store(100);
        EXPECT_EQ(store.make(2), first);
        EXPECT_LT(thread_spare<Spare>()->kept_bytes(), kept);
    }
    {
        BlockStore<Small> huge(1);
        for (int i = 0; i < 4'000'000; ++i) {
            huge.make(i);
        }
    }
    EXPECT_LE(thread_spare<Spare>()->kept_bytes(), Spare::kKeptBytes);
    EXPECT_GT(thread_spare<Spare>()->kept_bytes(), Spare::kKeptBytes / 2);
}

}  // namespace
}  // namespace quorvane
