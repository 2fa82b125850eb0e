// A canvas measures each text once per font, since shaping costs more than drawing: a text
// measured again must give what the canvas's font at that moment gives, however that font came
// about (a fractional size made whole, italics taken off).

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <functional>
#include <vector>

#include "clients/rendering/picture_files.h"
#include "clients/rendering/render_canvas.h"
#include "clients/rendering/render_test_support.h"

namespace quorvane::rendering {
namespace {

const QString kText = "WWWWWiiiiiabcdefghijklmnopqrstuvwxyz";

TEST(TextMeasures, ATextIsMeasuredInTheFontOfTheMoment) {
    test::ensure_gui_application();
    struct Step {
        const char* name;
        std::function<void(RenderCanvas&)> change;
        std::function<void(QFont&)> same_change;
    };
    struct Case {
        const char* name;
        std::function<void(QFont&)> start;
        std::vector<Step> steps;
    };
    const auto size = [](int points) {
        return Step{"size", [=](RenderCanvas& canvas) { canvas.set_font_size(points); },
                    [=](QFont& font) { font.setPointSize(points); }};
    };
    const Step plain{"plain", [](RenderCanvas& canvas) { canvas.set_plain_style(); },
                     [](QFont& font) { font.setItalic(false); }};
    const Case cases[] = {
        {"fractional size", [](QFont& font) { font.setPointSizeF(12.4); }, {size(16), size(12)}},
        {"italic",
         [](QFont& font) {
             font.setFamily("Liberation Serif");
             font.setItalic(true);
         },
         {plain}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = test::white_image(100, 100);
        QPainter painter(&image);
        QFont font = picture_font(kSansFamily, 12);
        c.start(font);
        painter.setFont(font);
        RenderCanvas canvas(painter, false);
        int width = canvas.text_width(kText);
        EXPECT_EQ(width, QFontMetrics(font, &image).horizontalAdvance(kText));
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.name);
            step.change(canvas);
            step.same_change(font);
            const int expected = QFontMetrics(font, &image).horizontalAdvance(kText);
            // Each change makes the text wider or narrower, or the case shows nothing.
            ASSERT_NE(expected, width);
            width = canvas.text_width(kText);
            EXPECT_EQ(width, expected);
        }
    }
}

}  // namespace
}  // namespace quorvane::rendering
