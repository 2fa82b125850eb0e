/*
 * Tests PictureDrawers and drawers_for against what one server draws of the same requests, one
 * after another. Each DrawnTogether test has the office's server and the helpers draw nine
 * requests at once, keeps every picture at its own index, and compares each with the lone drawing.
 * One test checks that at least two processes drew, one that a helper killed mid-drawing is
 * started again without a picture lost, and one that pictures refused by helpers that cannot start
 * are drawn by the office's server. On a machine of one core these tests are skipped.
 */
#include "clients/sheetserver/calc/picture_drawers.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quorvane::sheetserver {
namespace {

// Every server here is launched alike: the server program, one environment setting naming the test
// home, and that home.
Launch test_server() {
    return {VANTREL_COM_SERVER,
            {std::string("VANTREL_FOR_SPREADSHEETS_5_HOME=") + VANTREL_CLIENT_TEST_HOME},
            VANTREL_CLIENT_TEST_HOME};
}

// A chain of the given length, cycling through the twenty letters: chain(3) gives "H-ACD-OH", and
// chain(22) ends "WYAC-OH".
std::string chain(std::size_t residues) {
    const std::string turn = "ACDEFGHIKLMNPQRSTVWY";
    std::string text = "H-";
    for (std::size_t i = 0; i < residues; ++i) {
        text += turn[i % turn.size()];
    }
    return text + "-OH";
}

// Short chains drawn as vectors, long ones as the raster of the detail, and one the server
// cannot read, which it draws as its error picture.
std::vector<PictureRequest> requests() {
    std::vector<PictureRequest> asked;
    // Short and long chains mixed; each argument carries its length, as "p40|SEQ0", so no two
    // requests are alike.
    for (const std::size_t residues : {5, 40, 150, 700, 12, 300, 900, 60}) {
        asked.push_back(
            {"workbook", "p" + std::to_string(residues) + "|SEQ0", chain(residues), {320, 90}});
    }
    asked.push_back({"workbook", "bad|SEQ0", "H-[Nope]-OH", {320, 90}});
    return asked;
}

// The pictures every test compares against, drawn by a server of their own at the same max_side of
// 4096 that drawing_into uses.
std::vector<DrawnPicture> drawn_one_at_a_time(const std::vector<PictureRequest>& asked) {
    SharedServer server(test_server, nullptr);
    std::vector<DrawnPicture> drawn;
    for (const PictureRequest& request : asked) {
        drawn.push_back(draw_picture(server, request, 4096));
    }
    return drawn;
}

// A draw for PictureDrawers::draw_all that keeps each picture drawn, as the add-in does.
std::function<bool(SharedServer&, std::size_t)> drawing_into(
    std::vector<std::optional<DrawnPicture>>& drawn, const std::vector<PictureRequest>& asked) {
    // Every slot starts empty, so expect_same reports any picture that no server drew.
    drawn.assign(asked.size(), std::nullopt);
    // drawn and asked are held by reference, so they must outlive every call of the returned draw.
    // Each call writes only its own index, so calls on several threads touch different elements.
    return [&drawn, &asked](SharedServer& server, std::size_t i) {
        try {
            drawn[i] = draw_picture(server, asked[i], 4096);
            return true;
        } catch (const CallFailed&) {
            return false;
        }
    };
}

void expect_same(const std::vector<std::optional<DrawnPicture>>& drawn,
                 const std::vector<DrawnPicture>& alone) {
    ASSERT_EQ(drawn.size(), alone.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        ASSERT_TRUE(drawn[i]) << "picture " << i << " not drawn";
        // With EXPECT_TRUE a difference reports only the index, not both svg texts.
        EXPECT_TRUE(drawn[i]->svg == alone[i].svg) << "picture " << i << " differs";
        EXPECT_EQ(drawn[i]->size, alone[i].size) << "picture " << i;
        EXPECT_FALSE(drawn[i]->svg.empty()) << "picture " << i;
    }
}

TEST(PictureDrawers, HowManyDrawTogether) {
    struct Case {
        std::size_t count;
        unsigned cores;
        std::size_t drawers;
    };
    // No pictures still need one drawer; three pictures on eight cores take three; 200 are capped
    // at kMostDrawers on eight cores and at the core count on two; zero reported cores still give
    // one.
    for (const Case& c : {Case{0, 8, 1}, Case{1, 8, 1}, Case{3, 8, 3}, Case{200, 8, kMostDrawers},
                          Case{200, 2, 2}, Case{200, 1, 1}, Case{200, 0, 1}}) {
        EXPECT_EQ(drawers_for(c.count, c.cores), c.drawers) << c.count << " on " << c.cores;
    }
}

// The office's server and the drawers, and what one server alone draws of the requests.
class DrawnTogether : public ::testing::Test {
  protected:
    void SetUp() override {
        // With one core drawers_for gives a single drawer, so nothing would be drawn together.
        if (std::thread::hardware_concurrency() < 2) {
            GTEST_SKIP() << "one core: one server draws";
        }
        alone = drawn_one_at_a_time(asked);
    }

    const std::vector<PictureRequest> asked = requests();
    std::vector<DrawnPicture> alone;
    SharedServer first{test_server, nullptr};
    std::mutex first_mutex;
    // Declared after `first`, so it is destroyed before the office's server is.
    PictureDrawers drawers{test_server};
};

TEST_F(DrawnTogether, EachPictureIsTheOneServerAloneDraws) {
    std::vector<std::optional<DrawnPicture>> drawn;
    const auto draw = drawing_into(drawn, asked);
    std::mutex seen_mutex;
    std::set<pid_t> drew;
    drawers.draw_all(first, first_mutex, asked.size(), [&](SharedServer& server, std::size_t i) {
        // The lock is held through the drawing too, so these drawings run one at a time, though by
        // several processes.
        std::lock_guard lock(seen_mutex);
        drew.insert(server.process_id());
        return draw(server, i);
    });
    expect_same(drawn, alone);
    EXPECT_GE(drew.size(), 2u) << "the pictures were drawn by one process";
    // Helpers are one fewer than the drawers, since `first` is one of them: four drawers leave
    // three helpers.
    EXPECT_EQ(drawers.helper_processes().size(),
              drawers_for(asked.size(), std::thread::hardware_concurrency()) - 1);
}

TEST_F(DrawnTogether, AHelperKilledWhileDrawingIsReplacedAndEveryPictureDrawn) {
    std::vector<std::optional<DrawnPicture>> drawn;
    const auto draw = drawing_into(drawn, asked);
    // Started and drawing already, so that the kill meets a server in its work.
    drawers.draw_all(first, first_mutex, asked.size(), draw);
    const std::vector<pid_t> helpers = drawers.helper_processes();
    ASSERT_FALSE(helpers.empty());
    drawn.assign(asked.size(), std::nullopt);
    std::atomic<bool> killed{false};
    drawers.draw_all(first, first_mutex, asked.size(), [&](SharedServer& server, std::size_t i) {
        // exchange lets only the first helper call kill, so exactly one helper dies, in the middle
        // of its work.
        if (&server != &first && !killed.exchange(true)) {
            EXPECT_EQ(kill(server.process_id(), SIGKILL), 0);
        }
        return draw(server, i);
    });
    EXPECT_TRUE(killed);
    expect_same(drawn, alone);
    EXPECT_NE(drawers.helper_processes(), helpers) << "the killed helper was started again";
}

TEST_F(DrawnTogether, PicturesOfHelpersThatCannotStartAreDrawnByTheServer) {
    // Every launch throws, so a helper's drawing fails with CallFailed and the helper is refused.
    PictureDrawers failing([]() -> Launch { throw std::runtime_error("no helper today"); });
    std::vector<std::optional<DrawnPicture>> drawn;
    std::atomic<int> refused{0};
    const auto draw = drawing_into(drawn, asked);
    failing.draw_all(first, first_mutex, asked.size(), [&](SharedServer& server, std::size_t i) {
        const bool done = draw(server, i);
        refused += done ? 0 : 1;
        return done;
    });
    // At least one refusal shows the helpers were given pictures at all.
    EXPECT_GT(refused, 0) << "no helper was asked";
    expect_same(drawn, alone);
}

}  // namespace
}  // namespace quorvane::sheetserver
