#include "clients/shared/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace quorvane::client {

QRect KeepOnScreen(QRect window, QRect screen) {
    int left = window.left();
    int top = window.top();
    if (left > screen.right()) {
        left = screen.right() + 1 - window.width();
    }
    if (top > screen.bottom()) {
        top = screen.bottom() + 1 - window.height();
    }
    left = std::max(left, screen.left());
    top = std::max(top, screen.top());
    return {QPoint(left, top), window.size()};
}

QRect VirtualScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->virtualGeometry() : QRect(0, 0, 1024, 768);
}

QRect FirstWindowGeometry(QRect available) {
    const int width = std::min(std::max(available.width() * 2 / 3, 900), available.width());
    const int height = std::min(std::max(available.height() * 2 / 3, 650), available.height());
    return {available.left() + (available.width() - width) / 2,
            available.top() + (available.height() - height) / 2, width, height};
}

QRect AvailableScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

}  // namespace quorvane::client
