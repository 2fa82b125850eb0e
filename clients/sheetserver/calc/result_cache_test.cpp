#include "clients/sheetserver/calc/result_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "clients/shared/client_test_support.h"

namespace quorvane::sheetserver {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using client::test::TempFolder;
using client::test::write_file;
using sheetserver::Value;
namespace fs = std::filesystem;

constexpr std::int32_t kMass = 0xE6, kFormula = 0xD1;
const std::vector<Value> kPeptide{"H-AG-OH"s};
// The fixture's cache settles this long after a change: far longer than a loaded machine may
// keep the test from its next step, so that a change is still settling when the test looks.
constexpr auto kSettling = 2s;
// Between looks at a cache that settles.
constexpr auto kPause = 50ms;

// A cache as the add-in uses it: a question first, then the answer the server gave.
class Asker {
  public:
    explicit Asker(ResultCache& cache) : cache_(cache) {}
    std::optional<Answer> ask(std::int32_t dispid, const std::vector<Value>& arguments) {
        return cache_.find(dispid, arguments, asked_at_);
    }
    void answer(std::int32_t dispid, const std::vector<Value>& arguments, Answer answer) {
        cache_.store(dispid, arguments, std::move(answer), asked_at_);
    }
    // Asks and, when nothing is kept, gives the answer; true when one was kept.
    bool asked(std::int32_t dispid, const std::vector<Value>& arguments, Answer given) {
        if (ask(dispid, arguments)) {
            return true;
        }
        answer(dispid, arguments, std::move(given));
        return false;
    }
    // The watcher notices a change on its own thread, within moments.
    bool forgotten(std::int32_t dispid, const std::vector<Value>& arguments) {
        const auto deadline = std::chrono::steady_clock::now() + client::test::kPatience;
        while (ask(dispid, arguments)) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // Once the change settled (the watcher may read its last events late on a busy machine),
    // an answer is kept again.
    bool kept_after_settling(std::int32_t dispid, const std::vector<Value>& arguments,
                             const Answer& given) {
        const auto deadline = std::chrono::steady_clock::now() + client::test::kPatience;
        do {
            std::this_thread::sleep_for(kPause);
            asked(dispid, arguments, given);
            if (ask(dispid, arguments) == given) {
                return true;
            }
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

  private:
    ResultCache& cache_;
    std::uint64_t asked_at_ = 0;
};

class ResultCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(folder_ / "db");
        write_file(folder_ / "db/vantrel_desktop_mod_db.database", "x");
        cache_.watch(folder_ / "db");
    }

    TempFolder folder_;
    ResultCache cache_{1u << 20, kSettling};
    Asker asker_{cache_};
};

TEST_F(ResultCacheTest, GivesBackEachAnswerForItsOwnQuestion) {
    const Answer mass{false, 146.069142}, failure{true, "class quorvane::X: no"s};
    EXPECT_FALSE(asker_.asked(kMass, kPeptide, mass));
    EXPECT_FALSE(asker_.asked(kFormula, {"[Nope]-A-OH"s}, failure));
    EXPECT_EQ(asker_.ask(kMass, kPeptide), mass);
    EXPECT_EQ(asker_.ask(kFormula, {"[Nope]-A-OH"s}), failure);
    // Another method, other arguments, the same value of another kind: other questions.
    EXPECT_FALSE(asker_.ask(kFormula, kPeptide));
    EXPECT_FALSE(asker_.ask(kMass, {"H-AG-OH "s}));
    EXPECT_FALSE(asker_.ask(kMass, {"H-AG-OH"s, Value{}}));
    EXPECT_FALSE(asker_.asked(0xD8, {"H-AG-OH"s, std::int32_t{20}}, {false, "a"s}));
    EXPECT_FALSE(asker_.ask(0xD8, {"H-AG-OH"s, 20.0}));
}

// Whatever the administration program or an import does to the database folder (a write, the
// write-ahead log, a backup moved in, a file removed), no answer from before is given again,
// and no answer is kept that came while it settles.
TEST_F(ResultCacheTest, AChangeInTheDatabaseFolderForgetsEveryAnswer) {
    const auto database = folder_ / "db/vantrel_desktop_mod_db.database";
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"write", [&] { write_file(database, "y"); }},
        {"log", [&] { write_file(database + "-wal", "w"); }},
        {"moved in",
         [&] {
             write_file(folder_ / "restored", "z");
             fs::rename(folder_ / "restored", database);
         }},
        {"removed", [&] { fs::remove(database); }},
    };
    const Answer settled{false, 3.0};
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        // Kept now, or since the last round.
        ASSERT_TRUE(asker_.kept_after_settling(kMass, kPeptide, settled));

        EXPECT_TRUE(cache_.keeping());
        c.change();
        EXPECT_TRUE(asker_.forgotten(kMass, kPeptide));
        EXPECT_FALSE(cache_.keeping()) << "while the change settles";

        EXPECT_FALSE(asker_.asked(kMass, kPeptide, {false, 2.0}));
        EXPECT_FALSE(asker_.ask(kMass, kPeptide)) << "kept while the change settles";
        EXPECT_TRUE(asker_.kept_after_settling(kMass, kPeptide, settled));
    }
}

// The server may have answered from the database as it was before the change.
TEST_F(ResultCacheTest, AnAnswerToAQuestionAskedBeforeAChangeIsNotKept) {
    ResultCache cache{1u << 20, 0ms};
    cache.watch(folder_ / "db");
    Asker before{cache}, after{cache};
    after.asked(kMass, kPeptide, {false, 1.0});
    EXPECT_FALSE(before.ask(kFormula, kPeptide));
    write_file(folder_ / "db/vantrel_desktop_mod_db.database", "y");
    EXPECT_TRUE(after.forgotten(kMass, kPeptide));
    before.answer(kFormula, kPeptide, {false, "C5 H10 N2 O3"s});
    EXPECT_FALSE(after.ask(kFormula, kPeptide));
    EXPECT_TRUE(after.kept_after_settling(kFormula, kPeptide, {false, "C5 H10 N2 O3"s}));
}

TEST_F(ResultCacheTest, KeepsNothingWithoutAFolderToWatch) {
    asker_.asked(kMass, kPeptide, {false, 1.0});
    fs::rename(folder_ / "db", folder_ / "db.old");
    EXPECT_TRUE(asker_.forgotten(kMass, kPeptide));
    std::this_thread::sleep_for(kSettling + kPause);  // not kept for settling, but for this
    EXPECT_FALSE(asker_.asked(kMass, kPeptide, {false, 1.0}));
    EXPECT_FALSE(asker_.ask(kMass, kPeptide)) << "the watched folder went";
    EXPECT_FALSE(cache_.keeping());

    for (const std::string& folder : {""s, folder_ / "missing"}) {
        ResultCache cache{1u << 20, 0ms};
        cache.watch(folder);
        Asker asker{cache};
        EXPECT_FALSE(asker.asked(kMass, kPeptide, {false, 1.0}));
        EXPECT_FALSE(asker.ask(kMass, kPeptide)) << folder;
        EXPECT_FALSE(cache.keeping()) << folder;
    }
}

TEST_F(ResultCacheTest, KeepsTheAnswersUsedLatelyWithinItsBudget) {
    ResultCache cache{64 * 1024, 0ms};
    cache.watch(folder_ / "db");
    Asker asker{cache};
    const auto question = [](int i) {
        return std::vector<Value>{"H-" + std::to_string(i) + "-OH"};
    };
    const Answer answer{false, std::string(200, 'C')};
    for (int i = 0; i < 1000; ++i) {
        asker.asked(kFormula, question(i), answer);
        asker.ask(kFormula, question(0));  // asked again and again
    }
    EXPECT_TRUE(asker.ask(kFormula, question(0)));
    EXPECT_TRUE(asker.ask(kFormula, question(999)));
    EXPECT_FALSE(asker.ask(kFormula, question(1)));
    EXPECT_FALSE(asker.asked(kFormula, question(-1), {false, std::string(40 * 1024, 'C')}));
    EXPECT_FALSE(asker.ask(kFormula, question(-1)));
    EXPECT_TRUE(asker.ask(kFormula, question(999)));
}

}  // namespace
}  // namespace quorvane::sheetserver
