#pragma once
// Where a window goes at start: its stored geometry moved back onto the screens in use, so that
// a setting written on a larger or another screen never leaves the window out of reach.

#include <QRect>

namespace quorvane::client {

// The window moved back onto the screen: an edge before the screen's start goes to it, a left
// or top edge beyond the screen's end puts the window's far edge at that end.
QRect KeepOnScreen(QRect window, QRect screen);

// The rectangle of all screens together; 1024 x 768 when there is no screen.
QRect VirtualScreen();

}  // namespace quorvane::client
