/*
 * Sets painter font sizes within fixed bounds and builds the pictures' fonts, registering the
 * family substitutes once per process before a font is made from them.
 */
#include "clients/rendering/scaled_font.h"

#include <QStringList>
#include <algorithm>
#include <mutex>

namespace quorvane::rendering {

void set_scaled_font_size(QPainter& canvas, long long points) {
    QFont font = canvas.font();
    // The clamp works on long long before the cast, so a huge request cannot overflow int: 0 or a
    // negative size gives 1 point, 5000 gives kMaxFittedFontSize.
    font.setPointSize(static_cast<int>(std::clamp<long long>(points, 1, kMaxFittedFontSize)));
    canvas.setFont(font);
}

void install_picture_fonts() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        QFont::insertSubstitutions(kSansFamily, {"Liberation Sans", "DejaVu Sans"});
        QFont::insertSubstitutions(kMonoFamily, {"Liberation Mono", "DejaVu Sans Mono"});
    });
}

QFont picture_font(const char* family, int points) {
    install_picture_fonts();
    QFont font(family);
    font.setPointSize(points);
    return font;
}

}  // namespace quorvane::rendering
