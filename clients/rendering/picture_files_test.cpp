// The PNG bytes of the screen's and the clipboard's pictures, written by libpng with one filter
// for every row: an opaque picture is written without its alpha channel, a fourth byte of 255
// per pixel that zlib had to compress, and decodes to the very pixels it had, as Qt's writer
// wrote them; a picture on a transparent background keeps its alpha.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <string>

#include "clients/rendering/picture_files.h"
#include "clients/rendering/render_test_support.h"
#include "testlib/file_text.h"

namespace quorvane::rendering {
namespace {

// The colour type in a PNG's header chunk: 2 RGB, 6 RGB with alpha.
int png_colour_type(const QByteArray& png) {
    constexpr int kColourTypeOffset = 25;
    return png.size() > kColourTypeOffset ? static_cast<unsigned char>(png[kColourTypeOffset]) : -1;
}

// The pixels as PNG bytes written as the programs wrote them before: Qt's writer on the image as
// it stands, alpha channel and all.
QByteArray png_as_it_stood(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 89);
    return bytes;
}

QImage decoded(const QByteArray& png) {
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
}

QImage molecule_picture(bool antialiased) {
    test::ensure_gui_application();
    PictureStyle style;
    style.antialiased = antialiased;
    return render_info_image(quorvane::test::file_text("testdata/core/oxytocin.molecule.txt"),
                             style);
}

TEST(ScreenPng, AnOpaquePictureIsWrittenWithoutAlphaAndDecodesToItsPixels) {
    for (const bool antialiased : {false, true}) {
        SCOPED_TRACE(antialiased);
        const QImage picture = molecule_picture(antialiased);
        ASSERT_TRUE(picture.hasAlphaChannel());
        const QByteArray png = screen_png(picture);
        EXPECT_EQ(png_colour_type(png), 2);
        const QImage now = decoded(png);
        EXPECT_EQ(now, picture.convertToFormat(QImage::Format_ARGB32));
        EXPECT_EQ(now, decoded(png_as_it_stood(picture)));
        // Its resolution too, so that a pasted picture keeps its size on the page.
        const QImage read = QImage::fromData(png, "PNG");
        EXPECT_EQ(read.dotsPerMeterX(), picture.dotsPerMeterX());
        EXPECT_EQ(read.dotsPerMeterY(), picture.dotsPerMeterY());
    }
}

// Pictures of other pixel formats than the programs draw on come out as their pixels too.
TEST(ScreenPng, PicturesOfOtherFormatsDecodeToTheirPixels) {
    const QImage picture = molecule_picture(true);
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_RGB888,
                                        QImage::Format_Grayscale8, QImage::Format_RGB16}) {
        SCOPED_TRACE(format);
        const QImage converted = picture.convertToFormat(format);
        const QByteArray png = screen_png(converted);
        EXPECT_EQ(png_colour_type(png), 2);
        EXPECT_EQ(decoded(png), converted.convertToFormat(QImage::Format_ARGB32));
    }
    EXPECT_TRUE(screen_png(QImage()).isEmpty());
}

// A transparent background, and a single pixel short of opaque in the last row's last column.
TEST(ScreenPng, APictureWithTransparentPixelsKeepsItsAlpha) {
    test::ensure_gui_application();
    QImage transparent(300, 200, QImage::Format_ARGB32_Premultiplied);
    transparent.fill(Qt::transparent);
    {
        QPainter painter(&transparent);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::darkBlue, 3));
        painter.drawEllipse(QRect(20, 20, 200, 150));
    }
    QImage nearly = molecule_picture(true);
    nearly.setPixelColor(nearly.width() - 1, nearly.height() - 1, QColor(255, 255, 255, 254));
    for (const QImage& picture :
         {transparent, nearly, transparent.convertToFormat(QImage::Format_ARGB32)}) {
        const QByteArray png = screen_png(picture);
        EXPECT_EQ(png_colour_type(png), 6);
        const QImage now = decoded(png);
        EXPECT_TRUE(now.hasAlphaChannel());
        EXPECT_EQ(now, picture.convertToFormat(QImage::Format_ARGB32));
        EXPECT_EQ(now, decoded(png_as_it_stood(picture)));
    }
    EXPECT_EQ(decoded(screen_png(transparent)).pixelColor(0, 0).alpha(), 0);
}

}  // namespace
}  // namespace quorvane::rendering
