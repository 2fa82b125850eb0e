#include "clients/rendering/screen_fitting.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QSplitter>
#include <QWidget>
#include <algorithm>

#include "clients/shared/window_placement.h"

namespace quorvane::rendering {

using client::AvailableScreenFor;
using client::FitOnScreen;

namespace {

// The size a window's frame adds to its inner size; nothing before the window manager framed it.
QSize frame_margins(const QWidget& window) {
    return window.frameGeometry().size() - window.size();
}

constexpr char kFitterName[] = "quorvane-screen-fitter";

// Fits each window that is being shown; menus, tool tips and the like are left alone. A dialog
// that nobody placed is only made small enough here: it centres itself over its parent next,
// within the screen.
class ScreenFitter : public QObject {
  public:
    explicit ScreenFitter(QObject* parent) : QObject(parent) { setObjectName(kFitterName); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            const Qt::WindowType type = widget->windowType();
            if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog ||
                                       type == Qt::Sheet || type == Qt::Tool)) {
                fit(*widget);
            }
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
        const QSize room = AvailableScreenFor(near).size() - frame_margins(window);
        if (window.width() > room.width() || window.height() > room.height()) {
            window.resize(window.size().boundedTo(room));
        }
    }
};

}  // namespace

void PlaceWindow(QWidget& window, QRect stored) {
    const QSize margins = frame_margins(window);
    const QRect outer(stored.topLeft(), stored.size() + margins);
    const QRect available = AvailableScreenFor(outer);
    const QRect fitted = FitOnScreen(outer, available);
    // A window whose content needs more room than the screen has stays as small as it can.
    window.resize(fitted.size() - margins);
    const QRect placed = FitOnScreen(QRect(fitted.topLeft(), window.size() + margins), available);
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
