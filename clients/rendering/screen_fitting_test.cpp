#include "clients/rendering/screen_fitting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "clients/rendering/render_test_support.h"
#include "clients/rendering/screen_fitting_test_support.h"

namespace quorvane::rendering::test {
namespace {

QRect available_area() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// A geometry kept on a larger screen: once the window manager has put its title bar on, the
// window is fitted again, frame and all, with nothing below the screen's bottom edge.
TEST(ScreenFitting, AWindowPlacedBeforeItWasFramedIsFittedAgainWithItsFrame) {
    ensure_gui_application();
    LateFramingWindowManager manager;
    QWidget window;
    const QRect screen = available_area();
    PlaceWindow(window, QRect(300, 200, screen.width() * 5 / 3, screen.height() * 5 / 3));
    window.show();
    manager.frame(window);
    EXPECT_TRUE(screen.contains(LateFramingWindowManager::outer(window)))
        << window.pos().y() << " + " << window.height() << " in " << screen.height();
    EXPECT_EQ(LateFramingWindowManager::outer(window).size(), screen.size());

    // A window that fits with its frame stays where it is.
    QWidget small;
    PlaceWindow(small, QRect(40, 30, 200, 100));
    small.show();
    manager.frame(small);
    EXPECT_EQ(QRect(small.pos(), small.size()), QRect(40, 30, 200, 100));
}

// A dialog too large for the screen, shown over a framed window, is made small enough for the
// frame it will get (the window manager frames it like the window) before it is framed, so
// that its buttons are on the screen from the start.
TEST(ScreenFitting, ADialogIsMadeSmallEnoughForTheFrameItWillGet) {
    ensure_gui_application();
    LateFramingWindowManager manager;
    const QRect screen = available_area();
    QWidget window;
    PlaceWindow(window, QRect(20, 20, 300, 200));
    window.show();
    manager.frame(window);

    QDialog dialog(&window);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QPlainTextEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    dialog.resize(screen.width() * 2, screen.height() * 2);
    dialog.show();
    EXPECT_TRUE(screen.contains(LateFramingWindowManager::outer(dialog)))
        << dialog.pos().y() << " + " << dialog.height() << " in " << screen.height();
    manager.frame(dialog);
    EXPECT_TRUE(screen.contains(LateFramingWindowManager::outer(dialog)));
    const QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    EXPECT_TRUE(screen.contains(LateFramingWindowManager::on_screen(*ok)));
}

}  // namespace
}  // namespace quorvane::rendering::test
