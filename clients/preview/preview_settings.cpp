/*
 * Reads and writes the preview window's settings in a QSettings store: the shared picture-window
 * values plus two copy flags in the group named by kCopyOptions. Resolving the path also creates
 * any missing folders on the way to it.
 */
#include "clients/preview/preview_settings.h"

#include "clients/shared/file_utils.h"

namespace quorvane::preview {
namespace {

constexpr char kCopyOptions[] = "Copy options";

}  // namespace

QString PreviewSettingsPath() {
    const QString path = QString::fromStdString(client::GetUserConfigIniPath("GlimpseTool"));
    client::MakeFoldersOnTheWay(path.toStdString());
    return path;
}

PreviewSettings ReadPreviewSettings(const QSettings& settings) {
    PreviewSettings values;
    client::ReadPictureWindowSettings(settings, values);
    // A missing key reads as true, so both pictures are copied until a user unticks one of them.
    values.copy_bitmap = settings.value(QString("%1/Bitmap").arg(kCopyOptions), true).toBool();
    values.copy_svg = settings.value(QString("%1/Metafile").arg(kCopyOptions), true).toBool();
    return values;
}

void WritePreviewWindow(QSettings& settings, const PreviewSettings& values) {
    client::WritePictureWindowSettings(settings, values);
}

void WriteCopyOptions(QSettings& settings, bool bitmap, bool svg) {
    settings.beginGroup(kCopyOptions);
    settings.setValue("Bitmap", bitmap);
    settings.setValue("Metafile", svg);
    settings.endGroup();
}

}  // namespace quorvane::preview
