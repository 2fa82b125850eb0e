#pragma once
// Shows a mouse cursor (in practice the busy one) for as long as the guard lives. Qt keeps
// override cursors as a stack, so nested guards give back the cursor each one found.

#include <QCursor>

namespace quorvane::client {

class TCursorGuard {
  public:
    explicit TCursorGuard(const QCursor& cursor);
    ~TCursorGuard();
    TCursorGuard(const TCursorGuard&) = delete;
    TCursorGuard& operator=(const TCursorGuard&) = delete;
};

// Keep the result in a local variable: [[nodiscard]] catches a guard that would end at once.
[[nodiscard]] TCursorGuard NewCursorGuard(const QCursor& cursor = QCursor(Qt::WaitCursor));

}  // namespace quorvane::client
