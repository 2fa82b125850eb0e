#include "clients/editor/picker_placement.h"

namespace quorvane::editor {

QPoint PickerTopLeft(const QRect& modify_button_on_screen) {
    // QRect::bottom() is the last row of the button; the picker starts on the row below it.
    return {modify_button_on_screen.left(), modify_button_on_screen.bottom() + 1};
}

}  // namespace quorvane::editor
