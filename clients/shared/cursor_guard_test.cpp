/*
 * Checks that a guard shows its cursor only for its scope, and that nested guards hand back the
 * previous cursor in reverse order.
 */
#include "clients/shared/cursor_guard.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "clients/shared/client_test_support.h"

namespace quorvane::client {
namespace {

// The cursor the application shows: the top override, else the arrow.
Qt::CursorShape shown_cursor() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr ? cursor->shape() : Qt::ArrowCursor;
}

TEST(CursorGuard, ShowsItsCursorForItsScopeAndNestedGuardsRestoreInReverse) {
    test::ensure_application();
    // This is an ASSERT so that a leftover override cannot make every later check misleading.
    ASSERT_EQ(shown_cursor(), Qt::ArrowCursor);
    {
        TCursorGuard busy = NewCursorGuard();
        EXPECT_EQ(shown_cursor(), Qt::WaitCursor);
        {
            TCursorGuard cross = NewCursorGuard(QCursor(Qt::CrossCursor));
            EXPECT_EQ(shown_cursor(), Qt::CrossCursor);
        }
        EXPECT_EQ(shown_cursor(), Qt::WaitCursor);
    }
    EXPECT_EQ(shown_cursor(), Qt::ArrowCursor);
    // Apart from the arrow shape, no override is left on Qt's stack once both guards are gone.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace quorvane::client
