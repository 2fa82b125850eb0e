#pragma once
// Where a window goes: its stored geometry moved back onto the screens in use and fitted into
// the free area of its screen, so that a setting written on a larger screen, or at another
// scale, never leaves a window or its buttons out of reach.

#include <QRect>

namespace quorvane::client {

// The window made no larger than the free area and moved into it, keeping its place where it
// fits. A left or top edge beyond the area's end puts the window's far edge at that end.
QRect FitOnScreen(QRect window, QRect available);

// A window whose frame (title bar and borders) adds `frame` to its inner size, given by its
// frame's top left corner and its inner size, placed so that the whole frame lies within the
// free area: the same corner and inner size back, made smaller and moved as far as needed.
QRect FitFramedWindow(QRect window, QSize frame, QRect available);

// The free area (without panels and task bars) of the screen that shows the larger part of the
// window, or of the screen nearest to it where none shows any of it.
QRect AvailableScreenFor(QRect window);

// The rectangle of all screens together; 1024 x 768 when there is no screen.
QRect VirtualScreen();

// Where a main window opens when its settings keep no geometry: two thirds of the screen's free
// area each way, so that its content is readable, but at least 900 x 650 where the screen has
// room for that; centred on that area.
QRect FirstWindowGeometry(QRect available);

// The free area (without panels and task bars) of the primary screen; 1024 x 768 when there is
// no screen.
QRect AvailableScreen();

// The height of a part of a window (a splitter's upper pane) stored with the window's height:
// the same share of the height where the window was made smaller to fit the screen.
int FittedPartHeight(int part, int stored_height, int height);

}  // namespace quorvane::client
