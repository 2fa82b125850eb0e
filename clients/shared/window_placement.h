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

// Where a main window opens when its settings keep no geometry: two thirds of the screen's free
// area each way, so that its content is readable, but at least 900 x 650 where the screen has
// room for that; centred on that area.
QRect FirstWindowGeometry(QRect available);

// The free area (without panels and task bars) of the primary screen; 1024 x 768 when there is
// no screen.
QRect AvailableScreen();

}  // namespace quorvane::client
