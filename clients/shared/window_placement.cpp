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

}  // namespace quorvane::client
