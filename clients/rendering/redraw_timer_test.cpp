/*
 * Drives RedrawTimer on a fake clock owned by the fixture. now_ starts at the epoch, and run_until
 * advances it one millisecond at a time, polling fire_due after each step. The callbacks record
 * the time of each redraw and the order of all calls. Firing times are thus checked to the
 * millisecond without real waiting.
 */
#include "clients/rendering/redraw_timer.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvane::rendering {
namespace {

using namespace std::chrono_literals;

class RedrawTiming : public ::testing::Test {
  protected:
    std::chrono::steady_clock::time_point now_{};
    // Declared after now_, whose current value the clock lambda reads on each call.
    RedrawTimer timer_{[this] { return now_; }};
    std::vector<std::chrono::milliseconds> redraws_;
    std::vector<std::string> calls_;

    void SetUp() override {
        timer_.set_redraw_callback([this] {
            redraws_.push_back(
                std::chrono::duration_cast<std::chrono::milliseconds>(now_.time_since_epoch()));
            calls_.push_back("redraw");
        });
        timer_.set_invalidate_callback([this] { calls_.push_back("invalidate"); });
    }
    // Moves the clock in 1 ms steps, firing whatever is due, as the server's loop does.
    void run_until(std::chrono::milliseconds end) {
        while (now_.time_since_epoch() < end) {
            now_ += 1ms;
            timer_.fire_due();
        }
    }
};

// Three requests within 100 ms give one callback: an update restarts the wait, so it comes
// 100 ms after the last; a plain redraw request joins the running wait, 100 ms after the first.
TEST_F(RedrawTiming, ThreeRequestsWithin100MsGiveOneCallback) {
    const struct {
        void (RedrawTimer::*request)();
        std::chrono::milliseconds callback_at;
    } cases[] = {{&RedrawTimer::request_update, 190ms}, {&RedrawTimer::request_redraw, 100ms}};
    for (const auto& c : cases) {
        // The earlier case's wait has fired by 500 ms, so only the clock and the record need
        // resetting.
        now_ = {};
        redraws_.clear();
        for (const auto at : {0ms, 40ms, 90ms}) {
            run_until(at);
            (timer_.*c.request)();
        }
        run_until(500ms);
        EXPECT_EQ(redraws_, std::vector{c.callback_at});
    }
}

TEST_F(RedrawTiming, PauseHoldsRequestsAndResumePostsThemOnce) {
    timer_.request_redraw();
    run_until(50ms);
    timer_.pause();
    for (const auto at : {60ms, 70ms, 80ms}) {
        run_until(at);
        timer_.request_redraw();
    }
    run_until(400ms);
    EXPECT_TRUE(redraws_.empty()) << "a pause stops the running wait";
    timer_.resume();
    run_until(1000ms);
    // The requests held at 60, 70 and 80 ms post a single wait on resume at 400 ms, which fires at
    // 500 ms.
    EXPECT_EQ(redraws_, std::vector{500ms});
}

TEST_F(RedrawTiming, ResumeWithoutARequestCallsNothing) {
    timer_.pause();
    timer_.resume();
    run_until(300ms);
    EXPECT_TRUE(redraws_.empty());
}

TEST_F(RedrawTiming, PendingInvalidationRunsItsCallbackFirstAndOnce) {
    timer_.set_invalidation_pending(true);
    timer_.request_redraw();
    run_until(150ms);
    timer_.request_redraw();
    run_until(300ms);
    // Redraws come at 100 and 250 ms. The invalidation runs only before the first, because firing
    // clears the flag.
    EXPECT_EQ(calls_, (std::vector<std::string>{"invalidate", "redraw", "redraw"}));
    EXPECT_FALSE(timer_.invalidation_pending());
}

TEST_F(RedrawTiming, ACallbackMayRequestTheNextRedraw) {
    timer_.set_redraw_callback([this] {
        calls_.push_back("redraw");
        if (calls_.size() < 3) {
            timer_.request_redraw();
        }
    });
    timer_.request_redraw();
    run_until(1000ms);
    EXPECT_EQ(calls_.size(), 3u);
    // Each redraw's request starts a new wait, because fire_due clears due_ before calling. The
    // third requests nothing, leaving no wait due.
    EXPECT_FALSE(timer_.due());
}

TEST_F(RedrawTiming, ACallbackMayReplaceItself) {
    timer_.set_redraw_callback([this] {
        timer_.clear_callbacks();
        calls_.push_back("once");
    });
    timer_.request_redraw();
    run_until(300ms);
    timer_.request_redraw();
    run_until(600ms);
    // Clearing from inside the running callback is allowed, and the later request finds no
    // callback to call.
    EXPECT_EQ(calls_, std::vector<std::string>{"once"});
}

}  // namespace
}  // namespace quorvane::rendering
