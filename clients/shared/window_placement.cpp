/*
 * Computes window rectangles from screen geometry. FitOnScreen clamps a rectangle into a free
 * area, and FitFramedWindow reuses it by adding the frame to the size, fitting, then taking the
 * frame away. AvailableScreenFor picks a screen first by overlap and then by distance between
 * centres. Where Qt reports no primary screen, the other functions fall back to 1024 x 768.
 */
#include "clients/shared/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <limits>

namespace quorvane::client {

QRect FitOnScreen(QRect window, QRect available) {
    // The size is bounded first so the upper clamp bound is never below the lower one. For
    // example, a left edge of 5000 with width 330 on a 1280 area becomes 950.
    const QSize size = window.size().boundedTo(available.size());
    const int left = std::clamp(window.left(), available.left(),
                                available.left() + available.width() - size.width());
    const int top = std::clamp(window.top(), available.top(),
                               available.top() + available.height() - size.height());
    return {QPoint(left, top), size};
}

QRect FitFramedWindow(QRect window, QSize frame, QRect available) {
    // For example, 1920 x 1176 plus a 6 x 28 frame fitted to 1280 x 800 gives an inner size of
    // 1274 x 772. expandedTo keeps the inner size at least 1 x 1 when the frame alone exceeds the
    // area.
    const QRect outer = FitOnScreen(QRect(window.topLeft(), window.size() + frame), available);
    return {outer.topLeft(), (outer.size() - frame).expandedTo(QSize(1, 1))};
}

QRect AvailableScreenFor(QRect window) {
    const QScreen* best = nullptr;
    long long best_overlap = 0;
    long long best_distance = std::numeric_limits<long long>::max();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect overlap = screen->geometry().intersected(window);
        const long long area = overlap.isEmpty() ? 0LL : 1LL * overlap.width() * overlap.height();
        const QPoint away = window.center() - screen->geometry().center();
        const long long distance = 1LL * away.x() * away.x() + 1LL * away.y() * away.y();
        // Distance only matters while no screen overlaps the window. It is squared in long long,
        // so it cannot overflow an int.
        if (area > best_overlap || (best_overlap == 0 && area == 0 && distance < best_distance)) {
            best = screen;
            best_overlap = area;
            best_distance = distance;
        }
    }
    return best != nullptr ? best->availableGeometry() : AvailableScreen();
}

QRect VirtualScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->virtualGeometry() : QRect(0, 0, 1024, 768);
}

QRect FirstWindowGeometry(QRect available) {
    // For example, a width of 1280 gives 853, which is raised to 900 and centred at left (1280 -
    // 900) / 2 = 190.
    const int width = std::min(std::max(available.width() * 2 / 3, 900), available.width());
    const int height = std::min(std::max(available.height() * 2 / 3, 650), available.height());
    return {available.left() + (available.width() - width) / 2,
            available.top() + (available.height() - height) / 2, width, height};
}

QRect AvailableScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

int FittedPartHeight(int part, int stored_height, int height) {
    // For example, a part of 300 stored with a height of 1000 becomes 240 at 800. Multiplying
    // before dividing keeps precision.
    return height < stored_height ? part * height / stored_height : part;
}

}  // namespace quorvane::client
