#pragma once
// Where the modification picker opens on the screen.

#include <QPoint>
#include <QRect>

namespace quorvane::editor {

// The picker drops down from the Modify button as a menu would: its top-left corner under the
// button's bottom-left corner, so that it never covers the button or the text above it. The
// button's rectangle is in screen coordinates.
QPoint PickerTopLeft(const QRect& modify_button_on_screen);

}  // namespace quorvane::editor
