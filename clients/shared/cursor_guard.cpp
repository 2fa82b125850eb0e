/*
 * Sets the application's override cursor when a guard is made and restores it when the guard is
 * destroyed.
 */
#include "clients/shared/cursor_guard.h"

#include <QGuiApplication>

namespace quorvane::client {

TCursorGuard::TCursorGuard(const QCursor& cursor) {
    QGuiApplication::setOverrideCursor(cursor);
}

TCursorGuard::~TCursorGuard() {
    QGuiApplication::restoreOverrideCursor();
}

TCursorGuard NewCursorGuard(const QCursor& cursor) {
    return TCursorGuard(cursor);
}

}  // namespace quorvane::client
