#include "clients/preview/preview_settings.h"

#include <QDir>
#include <QFileInfo>

#include "clients/shared/file_utils.h"

namespace quorvane::preview {
namespace {

constexpr char kWindow[] = "Window";
constexpr char kCopyOptions[] = "Copy options";

}  // namespace

QString PreviewSettingsPath() {
    const QString path = QString::fromStdString(client::GetUserConfigIniPath("GlimpseTool"));
    QDir().mkpath(QFileInfo(path).path());
    return path;
}

PreviewSettings ReadPreviewSettings(const QSettings& settings) {
    const PreviewSettings defaults;
    auto number = [&settings](const char* section, const char* key, int fallback) {
        bool ok = false;
        const int value = settings.value(QString("%1/%2").arg(section, key), fallback).toInt(&ok);
        return ok ? value : fallback;
    };
    auto flag = [&settings](const char* key) {
        return settings.value(QString("%1/%2").arg(kCopyOptions, key), true).toBool();
    };
    return {.left = number(kWindow, "Left", defaults.left),
            .top = number(kWindow, "Top", defaults.top),
            .width = number(kWindow, "Width", defaults.width),
            .height = number(kWindow, "Height", defaults.height),
            .top_panel_height = number(kWindow, "TopPanel_Height", defaults.top_panel_height),
            .sequence_zoom = number(kWindow, "SequenceZoom", defaults.sequence_zoom),
            .molecule_zoom = number(kWindow, "MoleculeZoom", defaults.molecule_zoom),
            .copy_bitmap = flag("Bitmap"),
            .copy_svg = flag("Metafile")};
}

void WritePreviewWindow(QSettings& settings, const PreviewSettings& values) {
    settings.beginGroup(kWindow);
    settings.setValue("Left", values.left);
    settings.setValue("Top", values.top);
    settings.setValue("Width", values.width);
    settings.setValue("Height", values.height);
    settings.setValue("TopPanel_Height", values.top_panel_height);
    settings.setValue("SequenceZoom", values.sequence_zoom);
    settings.setValue("MoleculeZoom", values.molecule_zoom);
    settings.endGroup();
}

void WriteCopyOptions(QSettings& settings, bool bitmap, bool svg) {
    settings.beginGroup(kCopyOptions);
    settings.setValue("Bitmap", bitmap);
    settings.setValue("Metafile", svg);
    settings.endGroup();
}

}  // namespace quorvane::preview
