#pragma once
// Windows kept within the screen: a window placed at a stored geometry, and every window and
// dialog of a program as it is shown, fitted into the free area of its screen, so that a
// setting written on a larger screen, or at another scale, never leaves a window or its
// buttons out of reach.

#include <QRect>

class QWidget;

namespace quorvane::rendering {

// Places a window at the stored geometry (its frame's top left corner, its inner size), fitted
// into the free area of its screen.
void PlaceWindow(QWidget& window, QRect stored);

// From now on every window and dialog of the program is fitted into the free area of its
// screen as it is shown (menus and tool tips place themselves). Safe to call more than once.
void FitWindowsOnScreen();

}  // namespace quorvane::rendering
