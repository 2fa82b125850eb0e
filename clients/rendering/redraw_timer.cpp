#include "clients/rendering/redraw_timer.h"

namespace rendering {

void RedrawTimer::request_redraw() {
    if (paused_) {
        held_ = true;
    } else if (!due_) {
        due_ = clock_() + kRedrawDelay;
    }
}

void RedrawTimer::request_update() {
    stop();
    request_redraw();
}

void RedrawTimer::pause() {
    stop();
    paused_ = true;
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
    due_.reset();
}

void RedrawTimer::clear_callbacks() {
    redraw_ = nullptr;
    invalidate_ = nullptr;
}

bool RedrawTimer::fire_due() {
    if (!due_ || clock_() < *due_) {
        return false;
    }
    due_.reset();
    // A callback may post the next request; copies keep the callbacks alive while they run.
    if (invalidation_pending_ && invalidate_) {
        const Callback invalidate = invalidate_;
        invalidate();
        invalidation_pending_ = false;
    }
    if (redraw_) {
        const Callback redraw = redraw_;
        redraw();
    }
    return true;
}

}  // namespace rendering
