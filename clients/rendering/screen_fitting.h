#pragma once
// Windows kept within the screen: a window placed at a stored geometry, and every window and
// dialog of a program as it is shown, fitted into the free area of its screen, so that a
// setting written on a larger screen, or at another scale, never leaves a window or its
// buttons out of reach.

#include <QMargins>
#include <QRect>
#include <functional>

class QSplitter;
class QWidget;

namespace quorvane::rendering {

// The frame (title bar and borders) that the window manager puts round a window: its own once
// the window is framed; before, the largest frame of the program's framed windows (a window
// manager frames them alike), else none.
QMargins ExpectedFrame(const QWidget& window);

// How the fitting reads the frame that the window manager has put round a window so far (none
// before it framed the window). Tests put a window manager's frames in; an empty reader
// restores Qt's.
using FrameReader = std::function<QMargins(const QWidget&)>;
void SetFrameReader(FrameReader reader);

// Places a window at the stored geometry (its frame's top left corner, its inner size), fitted
// into the free area of its screen.
void PlaceWindow(QWidget& window, QRect stored);

// Places the window as PlaceWindow does and gives the splitter's upper pane the height stored
// with it, the same share of the window's height where the window was made smaller to fit.
void PlaceSplitWindow(QWidget& window, QRect stored, QSplitter& splitter, int top_panel_height);

// From now on every window and dialog of the program is fitted into the free area of its
// screen as it is shown (menus and tool tips place themselves), and fitted once more when the
// window manager frames it only after it is shown. Safe to call more than once.
void FitWindowsOnScreen();

}  // namespace quorvane::rendering
