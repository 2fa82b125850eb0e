/*
 * Starts one thread per Thread object to run run(), reporting creation failures as ThreadError
 * with the system's text.
 */
#include "core/database/thread.h"

#include <system_error>

#include "core/base/os_utils.h"
#include "core/database/errors.h"

namespace quorvane {

Thread::~Thread() {
    join();
}

void Thread::start() {
    if (started_) {
        throw ThreadError("The thread has been started before.");
    }
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error& error) {
        throw ThreadError(os_error_message(error.code().value()));
    }
    // Set only after the thread exists, so a start that failed may be tried again.
    started_ = true;
}

void Thread::join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

}  // namespace quorvane
