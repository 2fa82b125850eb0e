#pragma once
// The keys that the editor and the preview window both keep in section "Window" of their
// settings file: the geometry, the height of the upper area and both picture zooms in percent.

#include <QSettings>

namespace quorvane::client {

struct PictureWindowSettings {
    int left = 20;
    int top = 20;
    int width = 330;
    int height = 330;
    int top_panel_height = 120;
    int sequence_zoom = 100;
    int molecule_zoom = 100;
};

// The number stored under the key, or the fallback when it is missing or no integer.
int SettingsNumber(const QSettings& settings, const QString& key, int fallback);

// Missing keys keep the values the object has.
void ReadPictureWindowSettings(const QSettings& settings, PictureWindowSettings& values);
// Into the group "Window".
void WritePictureWindowSettings(QSettings& settings, const PictureWindowSettings& values);

}  // namespace quorvane::client
