#pragma once
// The editor's settings: <configuration folder>/Quorvane/config/HvkEditor.ini, section
// "Window": geometry, the height of the text area, the structure picture's residue labels,
// both zooms in percent and the picture page shown.

#include <QRect>
#include <QSettings>
#include <QString>

#include "clients/shared/picture_window_settings.h"

namespace quorvane::editor {

struct EditorSettings : client::PictureWindowSettings {
    bool mol_one_letter_residue_codes = false;
    int active_rendering_panel = 0;  // 0 sequence, 1 molecule
};

// The settings file's path. Its folder is created when missing, so that the first close of a
// new user's editor can keep the window as it was.
QString EditorSettingsPath();
// Missing keys give the defaults above, missing geometry keys those of first_geometry.
EditorSettings ReadEditorSettings(const QSettings& settings, QRect first_geometry);
void WriteEditorSettings(QSettings& settings, const EditorSettings& values);

}  // namespace quorvane::editor
