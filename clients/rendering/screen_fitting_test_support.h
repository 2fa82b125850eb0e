#pragma once
// A window manager for tests of windows that must fit the screen, frame and all.

#include <QApplication>
#include <QMargins>
#include <QMoveEvent>
#include <QRect>
#include <QSet>
#include <QWidget>

#include "clients/rendering/screen_fitting.h"

namespace quorvane::rendering::test {

// A window manager that frames each window with a title bar only after the window is shown, as
// a real one does: the frame is known from then on, and the window hears of it by a move. Needs
// the application made first.
class LateFramingWindowManager {
  public:
    static constexpr QMargins kFrame{3, 25, 3, 3};

    LateFramingWindowManager() {
        FitWindowsOnScreen();
        SetFrameReader([this](const QWidget& window) {
            return framed_.contains(&window) ? kFrame : QMargins();
        });
    }
    ~LateFramingWindowManager() { SetFrameReader({}); }
    LateFramingWindowManager(const LateFramingWindowManager&) = delete;
    LateFramingWindowManager& operator=(const LateFramingWindowManager&) = delete;

    void frame(QWidget& window) {
        framed_.insert(&window);
        QMoveEvent moved(window.pos(), window.pos());
        QApplication::sendEvent(&window, &moved);
        QApplication::processEvents();
    }

    // The window with its frame, where the frame's corner is the window's position.
    static QRect outer(const QWidget& window) {
        return {window.pos(), window.size() + QSize(kFrame.left() + kFrame.right(),
                                                    kFrame.top() + kFrame.bottom())};
    }

    // Where a widget of a framed window lies on the screen: its window's inside begins below
    // the title bar.
    static QRect on_screen(const QWidget& widget) {
        return {widget.mapToGlobal(QPoint(0, 0)) + QPoint(kFrame.left(), kFrame.top()),
                widget.size()};
    }

  private:
    QSet<const QWidget*> framed_;
};

}  // namespace quorvane::rendering::test
