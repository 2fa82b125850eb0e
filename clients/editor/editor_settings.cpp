/*
 * Reads and writes the editor's settings through QSettings: the keys shared with the other picture
 * windows go through the client helpers, and two keys of the "Window" section are the editor's
 * own.
 */
#include "clients/editor/editor_settings.h"

#include "clients/shared/file_utils.h"

namespace quorvane::editor {
namespace {

constexpr char kWindow[] = "Window";

}  // namespace

QString EditorSettingsPath() {
    const QString path = QString::fromStdString(client::GetUserConfigIniPath("HvkEditor"));
    client::MakeFoldersOnTheWay(path.toStdString());
    return path;
}

EditorSettings ReadEditorSettings(const QSettings& settings, QRect first_geometry) {
    EditorSettings values;
    // The geometry is preset from first_geometry before the shared reader runs, so it stays where
    // the file has no geometry keys.
    values.left = first_geometry.left();
    values.top = first_geometry.top();
    values.width = first_geometry.width();
    values.height = first_geometry.height();
    client::ReadPictureWindowSettings(settings, values);
    values.mol_one_letter_residue_codes =
        settings.value(QString(kWindow) + "/MolOneLetterResidueCodes", false).toBool();
    // Any stored number but 1 reads as 0, so the page index is always 0 or 1; a stored 2 shows the
    // sequence page.
    values.active_rendering_panel =
        client::SettingsNumber(settings, QString(kWindow) + "/ActiveRenderingPanel", 0) == 1 ? 1
                                                                                             : 0;
    return values;
}

void WriteEditorSettings(QSettings& settings, const EditorSettings& values) {
    client::WritePictureWindowSettings(settings, values);
    settings.setValue(QString(kWindow) + "/MolOneLetterResidueCodes",
                      values.mol_one_letter_residue_codes);
    settings.setValue(QString(kWindow) + "/ActiveRenderingPanel", values.active_rendering_panel);
}

}  // namespace quorvane::editor
