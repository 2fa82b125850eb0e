#pragma once
// PNG bytes of the pictures the programs show and copy, written through libpng itself: Qt's
// writer leaves libpng to choose a filter for every row by trying all five, which took two
// thirds of the time of a small molecule's picture, and writes the alpha channel of an image
// whose pixels are all opaque.

#include <QByteArray>
#include <QImage>

namespace quorvane::rendering {

// The image as PNG at zlib's `level` (0-9): every row filtered by its difference to the row
// above, which for drawings on a plain background compresses about as well as the choice
// among all filters at a third of its time; an image whose every pixel is opaque without its
// alpha channel; its resolution kept. Decoded, it gives the image's pixels (unpremultiplied).
// Empty when libpng fails.
QByteArray encoded_png(const QImage& image, int level);

}  // namespace quorvane::rendering
