#pragma once
// What the screenshot programs of the administration program share.

#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>
#include <cstdio>

namespace quorvane::admin::screenshots {

// Lets the window settle, saves it as a picture file and names the file on the output.
inline bool save(QWidget& window, const QString& path) {
    QApplication::processEvents();
    QTest::qWait(200);
    const bool saved = window.grab().save(path);
    std::printf("%s\n", qPrintable(path));
    return saved;
}

}  // namespace quorvane::admin::screenshots
