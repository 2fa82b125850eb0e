#pragma once
// What the screenshot programs of the administration program share.

#include <QApplication>
#include <QImage>
#include <QSet>
#include <QString>
#include <QTest>
#include <QWidget>
#include <cstdio>

namespace quorvane::admin::screenshots {

// Lets the window settle, saves it as a picture file and names the file on the output; a window
// that drew nothing is refused.
inline bool save(QWidget& window, const QString& path) {
    QApplication::processEvents();
    QTest::qWait(200);
    const QImage picture = window.grab().toImage();
    // A window that drew nothing is one colour (or two, with a frame).
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height() && colours.size() < 8; y += 3) {
        for (int x = 0; x < picture.width() && colours.size() < 8; x += 3) {
            colours.insert(picture.pixel(x, y));
        }
    }
    if (colours.size() < 8) {
        std::fprintf(stderr, "screenshots: %s is blank\n", qPrintable(path));
        return false;
    }
    const bool saved = picture.save(path);
    std::printf("%s\n", qPrintable(path));
    return saved;
}

}  // namespace quorvane::admin::screenshots
