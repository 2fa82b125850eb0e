#pragma once
// Helpers of the renderer tests: a GUI application for fonts, white pictures to draw on,
// and counting the pixels of one colour.

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <functional>
#include <string>

#include "clients/rendering/scaled_font.h"

namespace quorvane::rendering::test {

// The one application of the test program (fonts need it); offscreen unless the environment
// names a platform.
inline void ensure_gui_application() {
    static int argc = 1;
    static char name[] = "client_rendering_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        new QApplication(argc, argv);  // the picture panels are widgets
    }
    install_picture_fonts();
}

// A white picture at 96 dpi.
inline QImage white_image(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    return image;
}

// Draws on a white picture with Arial at the size, the painter given to `draw`.
inline QImage drawn_image(int width, int height, int font_size,
                          const std::function<void(QPainter&)>& draw) {
    ensure_gui_application();
    QImage image = white_image(width, height);
    QPainter painter(&image);
    painter.setFont(picture_font(kSansFamily, font_size));
    draw(painter);
    painter.end();
    return image;
}

// The pixels of exactly that colour, and the box around them (empty when there are none).
struct ColourArea {
    int count = 0;
    QRect box;
    // Rows holding the colour, top to bottom, as runs of adjacent rows: their first rows.
    std::vector<int> bands;
};

inline ColourArea colour_area(const QImage& image, QColor colour) {
    ColourArea area;
    const QRgb wanted = colour.rgb();
    int last_row = -2;
    for (int y = 0; y < image.height(); ++y) {
        bool in_row = false;
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xffffff) == (wanted & 0xffffff)) {
                ++area.count;
                area.box |= QRect(x, y, 1, 1);
                in_row = true;
            }
        }
        if (in_row) {
            if (y != last_row + 1) {
                area.bands.push_back(y);
            }
            last_row = y;
        }
    }
    return area;
}

}  // namespace quorvane::rendering::test
