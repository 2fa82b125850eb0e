#pragma once
// What the screenshot programs of the client programs share: their start on a home folder and
// the saving of a window as a picture file.

#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QSet>
#include <QString>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <exception>
#include <string_view>

namespace quorvane::rendering::screenshots {

// Lets the window settle, saves it as a picture file and names the file on the output; a window
// that drew nothing is refused.
inline bool SavePicture(QWidget& window, const QString& path) {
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

// Runs a screenshot program whose arguments (named in `arguments`, blank-separated) start with
// the home folder of the core library: checks their number, points the core library at the
// home, starts the application and reports a failure on the error output. `show` gets the
// arguments and returns the exit code.
template <class Show>
int RunScreenshotProgram(int argc, char** argv, const char* name, std::string_view arguments,
                         Show&& show) {
    int wanted = 1;
    for (const char c : arguments) {
        wanted += c == ' ' ? 1 : 0;
    }
    if (argc != wanted + 1) {
        std::fprintf(stderr, "usage: %s %.*s\n", name, static_cast<int>(arguments.size()),
                     arguments.data());
        return 2;
    }
    setenv("VANTREL_DESKTOP_5_HOME", argv[1], 1);
    QApplication application(argc, argv);
    try {
        return show(argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", name, error.what());
        return 1;
    }
}

}  // namespace quorvane::rendering::screenshots
