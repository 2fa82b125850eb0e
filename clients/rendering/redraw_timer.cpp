/*
 * A debounced redraw wait, driven by polling. request_redraw sets due_ to the clock plus
 * kRedrawDelay, unless a wait is running or the timer is paused. fire_due, called by the owner,
 * clears due_ before it runs the invalidate and redraw callbacks, so a callback may start the next
 * wait.
 */
#include "clients/rendering/redraw_timer.h"

namespace quorvane::rendering {

void RedrawTimer::request_redraw() {
    if (paused_) {
        // Held requests collapse into one flag.
        held_ = true;
    } else if (!due_) {
        log("Posting callback request via timer.");
        due_ = clock_() + kRedrawDelay;
        log("Callback timer started - ID = " + std::to_string(++timer_id_));
    }
}

void RedrawTimer::request_update() {
    stop();
    request_redraw();
}

void RedrawTimer::pause() {
    stop();
    paused_ = true;
    // Requests made before the pause are dropped with the stopped wait; only those made while
    // paused are posted on resume.
    held_ = false;
}

void RedrawTimer::resume() {
    paused_ = false;
    if (held_) {
        held_ = false;
        request_redraw();
    }
}

void RedrawTimer::stop() {
    if (due_) {
        due_.reset();
        log("Timer stopped.");
    }
}

void RedrawTimer::clear_callbacks() {
    redraw_ = nullptr;
    invalidate_ = nullptr;
}

bool RedrawTimer::fire_due() {
    if (!due_ || clock_() < *due_) {
        return false;
    }
    stop();  // the wait ends once
    // Without an invalidate callback the pending flag stays set, so it runs on a later firing once
    // a callback is given.
    if (invalidation_pending_ && invalidate_) {
        call(invalidate_, "invalidate-Guids");
        invalidation_pending_ = false;
    }
    if (redraw_) {
        call(redraw_, "redraw");
    }
    return true;
}

void RedrawTimer::log(const std::string& line) const {
    if (log_) {
        log_(line);
    }
}

void RedrawTimer::call(const Callback& callback, const char* procedure) const {
    // A callback may post the next request or replace the callbacks: a copy keeps this one
    // alive while it runs.
    const Callback running = callback;
    log(std::string("Calling Calc ") + procedure + " procedure.");
    running();
    log(std::string("Returned from Calc ") + procedure + " procedure.");
}

}  // namespace quorvane::rendering
