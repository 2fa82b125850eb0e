#include "clients/rendering/screen_fitting.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "clients/shared/window_placement.h"

namespace quorvane::rendering {

using client::AvailableScreenFor;
using client::FitFramedWindow;

namespace {

constexpr char kFitterName[] = "quorvane-screen-fitter";
// Set on a window shown before the window manager framed it, until its frame is known.
constexpr char kAwaitingFrame[] = "quorvane-awaiting-frame";

QMargins qt_frame(const QWidget& window) {
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

FrameReader& frame_reader() {
    static FrameReader reader = qt_frame;
    return reader;
}

QMargins frame_of(const QWidget& window) {
    return frame_reader()(window);
}

bool is_fitted_kind(const QWidget& widget) {
    const Qt::WindowType type = widget.windowType();
    return widget.isWindow() &&
           (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool);
}

QSize size_of(QMargins frame) {
    return {frame.left() + frame.right(), frame.top() + frame.bottom()};
}

// Fits each window that is being shown; menus, tool tips and the like are left alone. A dialog
// that nobody placed is only made small enough here: it centres itself over its parent next,
// within the screen. A window manager frames a window only after it is shown: a window fitted
// before its frame was known is fitted again, once, when the frame comes.
class ScreenFitter : public QObject {
  public:
    explicit ScreenFitter(QObject* parent) : QObject(parent) { setObjectName(kFitterName); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType() || !static_cast<QWidget*>(watched)->isWindow()) {
            return QObject::eventFilter(watched, event);
        }
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
            case QEvent::Show:
                if (is_fitted_kind(*widget)) {
                    fit(*widget);
                    widget->setProperty(kAwaitingFrame, frame_of(*widget).isNull());
                }
                break;
            case QEvent::Move:
            case QEvent::Resize:
                if (widget->property(kAwaitingFrame).toBool() && !frame_of(*widget).isNull()) {
                    widget->setProperty(kAwaitingFrame, false);
                    // Not within the window's own event: it is still being moved or resized.
                    QTimer::singleShot(0, widget, [window = QPointer<QWidget>(widget)] {
                        if (window != nullptr && window->isVisible()) {
                            PlaceWindow(*window, QRect(window->pos(), window->size()));
                        }
                    });
                }
                break;
            case QEvent::Hide:
                widget->setProperty(kAwaitingFrame, false);
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    static void fit(QWidget& window) {
        if (window.testAttribute(Qt::WA_Moved)) {
            PlaceWindow(window, QRect(window.pos(), window.size()));
            return;
        }
        const QWidget* parent = window.parentWidget();
        const QRect near = parent != nullptr ? parent->window()->frameGeometry()
                                             : QRect(window.pos(), window.size());
        const QSize room = AvailableScreenFor(near).size() - size_of(ExpectedFrame(window));
        if (window.width() > room.width() || window.height() > room.height()) {
            window.resize(window.size().boundedTo(room));
        }
    }
};

}  // namespace

void SetFrameReader(FrameReader reader) {
    frame_reader() = reader ? std::move(reader) : FrameReader(qt_frame);
}

QMargins ExpectedFrame(const QWidget& window) {
    const QMargins own = frame_of(window);
    if (!own.isNull()) {
        return own;
    }
    QMargins largest;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == &window || !other->isVisible() || !is_fitted_kind(*other)) {
            continue;
        }
        const QMargins frame = frame_of(*other);
        if (frame.top() + frame.bottom() > largest.top() + largest.bottom()) {
            largest = frame;
        }
    }
    return largest;
}

void PlaceWindow(QWidget& window, QRect stored) {
    const QSize frame = size_of(ExpectedFrame(window));
    const QRect available = AvailableScreenFor(QRect(stored.topLeft(), stored.size() + frame));
    const QRect fitted = FitFramedWindow(stored, frame, available);
    // A window whose content needs more room than the screen has stays as small as it can.
    window.resize(fitted.size());
    const QRect placed = FitFramedWindow(QRect(fitted.topLeft(), window.size()), frame, available);
    window.move(placed.topLeft());
}

void PlaceSplitWindow(QWidget& window, QRect stored, QSplitter& splitter, int top_panel_height) {
    PlaceWindow(window, stored);
    const int fitted = client::FittedPartHeight(top_panel_height, stored.height(), window.height());
    splitter.setSizes({fitted, std::max(1, window.height() - fitted)});
}

void FitWindowsOnScreen() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr ||
        application->findChild<QObject*>(kFitterName, Qt::FindDirectChildrenOnly) != nullptr) {
        return;
    }
    application->installEventFilter(new ScreenFitter(application));
}

}  // namespace quorvane::rendering
