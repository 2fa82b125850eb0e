#pragma once
// The editor's settings: <configuration folder>/Quorvane/config/HvkEditor.ini, section
// "Window": geometry, the height of the text area, the structure picture's residue labels,
// both zooms in percent and the picture page shown.

#include <QSettings>
#include <QString>

namespace quorvane::client {

struct EditorSettings {
    int left = 20;
    int top = 20;
    int width = 330;
    int height = 330;
    int top_panel_height = 120;
    bool mol_one_letter_residue_codes = false;
    int sequence_zoom = 100;
    int molecule_zoom = 100;
    int active_rendering_panel = 0;  // 0 sequence, 1 molecule
};

// The settings file's path. Its folder is created when missing, so that the first close of a
// new user's editor can keep the window as it was.
QString EditorSettingsPath();
// Missing keys give the defaults above.
EditorSettings ReadEditorSettings(const QSettings& settings);
void WriteEditorSettings(QSettings& settings, const EditorSettings& values);

}  // namespace quorvane::client
