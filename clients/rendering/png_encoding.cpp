#include "clients/rendering/png_encoding.h"

#include <png.h>

#include <QtGlobal>
#include <csetjmp>

namespace quorvane::rendering {
namespace {

void append_bytes(png_structp png, png_bytep data, png_size_t size) {
    auto* bytes = static_cast<QByteArray*>(png_get_io_ptr(png));
    bytes->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

void flush_nothing(png_structp) {}

// libpng's warnings (none for what is written here) are not printed on the user's terminal.
void ignore_warning(png_structp, png_const_charp) {}

// Whether every pixel of a 32-bit image with an alpha channel is opaque.
bool all_opaque(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Each row wholly, without a branch per pixel, so that the compiler vectorises it.
        QRgb alpha = 0xff000000U;
        for (int x = 0; x < image.width(); ++x) {
            alpha &= row[x];
        }
        if (alpha != 0xff000000U) {
            return false;
        }
    }
    return true;
}

// The image as 32-bit pixels 0xAARRGGBB that libpng can be given row by row: an opaque one as
// it is (an opaque pixel, premultiplied or not, holds the bytes of an RGB32 pixel), one with
// translucent pixels unpremultiplied, as PNG keeps them.
QImage png_rows(const QImage& image, bool& opaque) {
    switch (image.format()) {
        case QImage::Format_RGB32:
            opaque = true;
            return image;
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
            opaque = all_opaque(image);
            return opaque || image.format() == QImage::Format_ARGB32
                       ? image
                       : image.convertToFormat(QImage::Format_ARGB32);
        default:
            return png_rows(image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                          : QImage::Format_RGB32),
                            opaque);
    }
}

// Writes the rows; false when libpng failed. Nothing here needs a destructor, as libpng's
// failure returns through longjmp.
bool write_png(png_structp png, png_infop info, const QImage& rows, bool opaque, int level) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_compression_level(png, level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width()),
                 static_cast<png_uint_32>(rows.height()), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (rows.dotsPerMeterX() > 0 && rows.dotsPerMeterY() > 0) {
        png_set_pHYs(png, info, static_cast<png_uint_32>(rows.dotsPerMeterX()),
                     static_cast<png_uint_32>(rows.dotsPerMeterY()), PNG_RESOLUTION_METER);
    }
    png_write_info(png, info);
    // A pixel 0xAARRGGBB lies in memory as B G R A on a little-endian machine, A R G B on a
    // big-endian one.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png);
    if (opaque) {
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    }
#else
    if (opaque) {
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
    } else {
        png_set_swap_alpha(png);
    }
#endif
    for (int y = 0; y < rows.height(); ++y) {
        png_write_row(png, rows.constScanLine(y));
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

QByteArray encoded_png(const QImage& image, int level) {
    if (image.isNull()) {
        return {};
    }
    bool opaque = false;
    const QImage rows = png_rows(image, opaque);
    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return {};
    }
    png_infop info = png_create_info_struct(png);
    bool written = false;
    if (info != nullptr) {
        png_set_error_fn(png, nullptr, nullptr, ignore_warning);
        png_set_write_fn(png, &bytes, append_bytes, flush_nothing);
        written = write_png(png, info, rows, opaque, level);
    }
    png_destroy_write_struct(&png, &info);
    return written ? bytes : QByteArray();
}

}  // namespace quorvane::rendering
