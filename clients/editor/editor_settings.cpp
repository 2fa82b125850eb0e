#include "clients/editor/editor_settings.h"

#include <QDir>
#include <QFileInfo>

#include "clients/shared/file_utils.h"

namespace quorvane::client {
namespace {

constexpr char kWindow[] = "Window";

}  // namespace

QString EditorSettingsPath() {
    const QString path = QString::fromStdString(GetUserConfigIniPath("HvkEditor"));
    QDir().mkpath(QFileInfo(path).path());
    return path;
}

EditorSettings ReadEditorSettings(const QSettings& settings, QRect first_geometry) {
    EditorSettings values;
    values.left = first_geometry.left();
    values.top = first_geometry.top();
    values.width = first_geometry.width();
    values.height = first_geometry.height();
    ReadPictureWindowSettings(settings, values);
    values.mol_one_letter_residue_codes =
        settings.value(QString(kWindow) + "/MolOneLetterResidueCodes", false).toBool();
    values.active_rendering_panel =
        SettingsNumber(settings, QString(kWindow) + "/ActiveRenderingPanel", 0) == 1 ? 1 : 0;
    return values;
}

void WriteEditorSettings(QSettings& settings, const EditorSettings& values) {
    WritePictureWindowSettings(settings, values);
    settings.setValue(QString(kWindow) + "/MolOneLetterResidueCodes",
                      values.mol_one_letter_residue_codes);
    settings.setValue(QString(kWindow) + "/ActiveRenderingPanel", values.active_rendering_panel);
}

}  // namespace quorvane::client
