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

EditorSettings ReadEditorSettings(const QSettings& settings) {
    const EditorSettings defaults;
    const auto number = [&settings](const char* key, int fallback) {
        bool ok = false;
        const int value = settings.value(QString(kWindow) + "/" + key).toInt(&ok);
        return ok ? value : fallback;
    };
    EditorSettings values;
    values.left = number("Left", defaults.left);
    values.top = number("Top", defaults.top);
    values.width = number("Width", defaults.width);
    values.height = number("Height", defaults.height);
    values.top_panel_height = number("TopPanel_Height", defaults.top_panel_height);
    values.mol_one_letter_residue_codes =
        settings.value(QString(kWindow) + "/MolOneLetterResidueCodes", false).toBool();
    values.sequence_zoom = number("SequenceZoom", defaults.sequence_zoom);
    values.molecule_zoom = number("MoleculeZoom", defaults.molecule_zoom);
    values.active_rendering_panel = number("ActiveRenderingPanel", 0) == 1 ? 1 : 0;
    return values;
}

void WriteEditorSettings(QSettings& settings, const EditorSettings& values) {
    settings.beginGroup(kWindow);
    settings.setValue("Left", values.left);
    settings.setValue("Top", values.top);
    settings.setValue("Width", values.width);
    settings.setValue("Height", values.height);
    settings.setValue("TopPanel_Height", values.top_panel_height);
    settings.setValue("MolOneLetterResidueCodes", values.mol_one_letter_residue_codes);
    settings.setValue("SequenceZoom", values.sequence_zoom);
    settings.setValue("MoleculeZoom", values.molecule_zoom);
    settings.setValue("ActiveRenderingPanel", values.active_rendering_panel);
    settings.endGroup();
}

}  // namespace quorvane::client
