/*
 * Checks the guard pool through its public calls, using Tracked objects that write their names to
 * a journal when deleted, so each test sees which objects went and in what order.
 */
#include "clients/shared/object_guard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvane::client {
namespace {

// Notes its deletion in a shared journal.
struct Tracked {
    Tracked(std::vector<std::string>& journal, std::string name)
        : journal(journal), name(std::move(name)) {}
    ~Tracked() { journal.push_back(name); }
    std::vector<std::string>& journal;
    std::string name;
};

class ObjGuardTest : public ::testing::Test {
  protected:
    // The pool is global, so releasing it after each test keeps one test's guards out of the next.
    ~ObjGuardTest() override { ReleaseAllObjGuards(); }
    Tracked* make(const std::string& name) { return new Tracked(journal, name); }
    std::vector<std::string> journal;
};

TEST_F(ObjGuardTest, FreesInOrderOfAddingAndIsReusedEmpty) {
    const TObjGuard* first = nullptr;
    {
        IObjGuard guard = GetObjGuard();
        first = guard.operator->();
        guard->Add(make("a"));
        guard->Add(make("b"));
        EXPECT_EQ(guard->Add(make("c"))->name, "c");
        EXPECT_TRUE(journal.empty());
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "b", "c"}));
    IObjGuard again = GetObjGuard();
    // The first guard's last holder left it idle in the pool, so GetObjGuard hands back that same
    // guard.
    EXPECT_EQ(again.operator->(), first);
    journal.clear();
}

TEST_F(ObjGuardTest, NestedScopesGetTwoGuards) {
    IObjGuard outer = GetObjGuard();
    outer->Add(make("outer"));
    {
        // outer's guard is still held, so the pool makes a second one.
        IObjGuard inner = GetObjGuard();
        EXPECT_FALSE(inner == outer);
        inner->Add(make("inner"));
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"inner"}));
}

TEST_F(ObjGuardTest, GrowsByDoublingAndFreesEverything) {
    {
        IObjGuard guard = GetObjGuard();
        for (int i = 0; i < 11; ++i) {
            guard->Add(make(std::to_string(i)));
        }
        // The eleventh Add finds all 10 slots used and doubles the capacity.
        EXPECT_EQ(guard->capacity(), 20u);
    }
    EXPECT_EQ(journal.size(), 11u);
    EXPECT_EQ(journal.back(), "10");
}

TEST_F(ObjGuardTest, RemoveDetachAndDoubleAddNeverFreeTwiceOrWhatWasTakenOut) {
    Tracked* kept = make("kept");
    Tracked* stranger = make("stranger");
    Tracked* twice = make("twice");
    Tracked* detached = make("detached");
    {
        IObjGuard guard = GetObjGuard();
        guard->Add(kept);
        guard->Remove(kept);
        guard->Remove(stranger);  // never added: nothing happens
        guard->Add(twice);
        guard->Add(twice);
        guard->Add(twice);
        guard->Remove(twice);  // its first entry only: the others still hold it
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"twice"}));
    {
        IObjGuard guard = GetObjGuard();
        guard->Add(detached);
        guard->DetachAll();
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"twice"}));
    // kept, stranger and detached were never deleted by a guard, so the test deletes them.
    delete kept;
    delete stranger;
    delete detached;
}

TEST_F(ObjGuardTest, ACopiedReferenceFreesWhenTheLastHolderGoes) {
    std::optional<IObjGuard> copy;
    {
        IObjGuard guard = GetObjGuard();
        guard->Add(make("shared"));
        copy.emplace(guard);
    }
    EXPECT_TRUE(journal.empty());
    // The copy raised the count to 3, and the scope's end left 2, the pool's and the copy's, so
    // this reset is the last holder's and frees the object.
    copy.reset();
    EXPECT_EQ(journal, (std::vector<std::string>{"shared"}));
}

TEST_F(ObjGuardTest, ReleasingThePoolLeavesAHeldGuardToItsHolder) {
    // Deleting objects under a scope that still uses them would be a crash later.
    IObjGuard guard = GetObjGuard();
    guard->Add(make("held"));
    ReleaseAllObjGuards();
    EXPECT_TRUE(journal.empty());
    // The held guard is now unpooled with only its holder's reference, so the pool makes a new
    // guard; "held" goes when guard is destroyed at the end of the test.
    IObjGuard other = GetObjGuard();
    EXPECT_FALSE(other == guard);
}

}  // namespace
}  // namespace quorvane::client
