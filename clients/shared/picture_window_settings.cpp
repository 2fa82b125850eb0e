/*
 * Reads and writes the seven window numbers of a PictureWindowSettings under the "Window/" prefix
 * of a QSettings. Reading goes through SettingsNumber with the field's current value as the
 * fallback, so a missing key or one that is not an integer leaves that field as it was.
 */
#include "clients/shared/picture_window_settings.h"

#include <utility>

namespace quorvane::client {
namespace {

const QString kWindow = QStringLiteral("Window/");

}  // namespace

int SettingsNumber(const QSettings& settings, const QString& key, int fallback) {
    bool ok = false;
    // A missing key yields the fallback itself. A stored "abc" fails toInt, which leaves ok false,
    // and the fallback is returned then too.
    const int value = settings.value(key, fallback).toInt(&ok);
    return ok ? value : fallback;
}

void ReadPictureWindowSettings(const QSettings& settings, PictureWindowSettings& values) {
    // These keys must stay the same as the ones written below, or a value that is written would
    // never be read back.
    for (const auto& [key, value] : {std::pair{"Left", &values.left},
                                     {"Top", &values.top},
                                     {"Width", &values.width},
                                     {"Height", &values.height},
                                     {"TopPanel_Height", &values.top_panel_height},
                                     {"SequenceZoom", &values.sequence_zoom},
                                     {"MoleculeZoom", &values.molecule_zoom}}) {
        *value = SettingsNumber(settings, kWindow + key, *value);
    }
}

void WritePictureWindowSettings(QSettings& settings, const PictureWindowSettings& values) {
    settings.setValue(kWindow + "Left", values.left);
    settings.setValue(kWindow + "Top", values.top);
    settings.setValue(kWindow + "Width", values.width);
    settings.setValue(kWindow + "Height", values.height);
    settings.setValue(kWindow + "TopPanel_Height", values.top_panel_height);
    settings.setValue(kWindow + "SequenceZoom", values.sequence_zoom);
    settings.setValue(kWindow + "MoleculeZoom", values.molecule_zoom);
}

}  // namespace quorvane::client
