#pragma once
// When a spreadsheet's cell pictures are drawn again: a request starts a one-shot 100 ms
// wait, so that the pictures are drawn once after the sheet has settled, not once per change.
// The timer does not run on its own: its owner asks when it is next due and calls fire_due()
// then, on its one thread. The clock is injected, so that tests need not wait.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace quorvane::rendering {

using RedrawClock = std::function<std::chrono::steady_clock::time_point()>;

inline constexpr std::chrono::milliseconds kRedrawDelay{100};

class RedrawTimer {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Callback = std::function<void()>;
    // Receives the timer's debug lines; the owner decides whether they are written.
    using Log = std::function<void(const std::string& line)>;

    explicit RedrawTimer(RedrawClock clock = std::chrono::steady_clock::now)
        : clock_(std::move(clock)) {}

    // Starts the wait unless one runs already: requests within the wait are one. While
    // paused, the request is held until resume().
    void request_redraw();
    // Starts the wait again from now: the callback comes 100 ms after the last of these.
    void request_update();
    void pause();
    // Posts a request held during the pause, once however many there were.
    void resume();
    void stop();  // stops a running wait

    // The invalidate callback runs first when invalidation is pending, then the redraw one.
    void set_redraw_callback(Callback callback) { redraw_ = std::move(callback); }
    void set_invalidate_callback(Callback callback) { invalidate_ = std::move(callback); }
    void set_invalidation_pending(bool pending) { invalidation_pending_ = pending; }
    bool invalidation_pending() const { return invalidation_pending_; }
    void clear_callbacks();
    void set_log(Log log) { log_ = std::move(log); }

    // When the running wait ends; nothing when none runs.
    std::optional<TimePoint> due() const { return due_; }
    // Runs the callbacks when the wait has ended; true when it had.
    bool fire_due();

  private:
    void log(const std::string& line) const;
    void call(const Callback& callback, const char* procedure) const;

    RedrawClock clock_;
    Log log_;
    // Each wait is numbered, as a system timer would be.
    unsigned long long timer_id_ = 0;
    std::optional<TimePoint> due_;
    bool paused_ = false;
    bool held_ = false;
    bool invalidation_pending_ = false;
    Callback redraw_;
    Callback invalidate_;
};

}  // namespace quorvane::rendering
