#pragma once
// The preview window's settings: <configuration folder>/Quorvane/config/GlimpseTool.ini,
// section "Window" (geometry, the height of the sequence area and both zooms in percent) and
// section "Copy options" (which pictures a copy puts on the clipboard).

#include <QSettings>
#include <QString>
#include <memory>

#include "clients/shared/picture_window_settings.h"

namespace quorvane::preview {

struct PreviewSettings : client::PictureWindowSettings {
    bool copy_bitmap = true;
    bool copy_svg = true;  // key "Metafile": the vector picture
};

// The settings file's path; its folder is created when missing.
QString PreviewSettingsPath();
// Missing keys give the defaults above.
PreviewSettings ReadPreviewSettings(const QSettings& settings);
void WritePreviewWindow(QSettings& settings, const PreviewSettings& values);
void WriteCopyOptions(QSettings& settings, bool bitmap, bool svg);

}  // namespace quorvane::preview
