// Writes the pictures of render-info text files into a folder, so that anyone can look at
// what the renderers draw:
//   render_pictures [--zoom Z] [--font-size N] [--one-letter] FOLDER FILE...
// Each FILE (one render-info text; a line break at its end is dropped) gives FOLDER/<name>.png
// (plain), <name>.aa.png (antialiased), <name>.svg and <name>.pdf, <name> being the file's
// name without its last extension.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "clients/rendering/picture_files.h"
#include "clients/shared/regular_file.h"

namespace {

bool read_text(const QString& path, std::string& text) {
    try {
        // A regular file only: a device or a pipe could give text without end, or none ever.
        text = quorvane::client::ReadRegularFile(path.toStdString(), 64 << 20);
    } catch (const std::exception&) {
        return false;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return true;
}

bool write_pictures(const QDir& folder, const QString& path,
                    const quorvane::rendering::PictureStyle& style) {
    std::string text;
    if (!read_text(path, text)) {
        std::fprintf(stderr, "render_pictures: cannot read %s\n", qPrintable(path));
        return false;
    }
    const QString base = folder.filePath(QFileInfo(path).completeBaseName());
    quorvane::rendering::PictureStyle antialiased = style;
    antialiased.antialiased = true;
    const bool written =
        quorvane::rendering::write_render_info_png(base + ".png", text, style) &&
        quorvane::rendering::write_render_info_png(base + ".aa.png", text, antialiased) &&
        quorvane::rendering::write_render_info_svg(base + ".svg", text, antialiased) &&
        quorvane::rendering::write_render_info_pdf(base + ".pdf", text, antialiased);
    if (!written) {
        std::fprintf(stderr, "render_pictures: cannot write %s.*\n", qPrintable(base));
    }
    return written;
}

int usage() {
    std::fprintf(stderr,
                 "usage: render_pictures [--zoom Z] [--font-size N] [--one-letter] FOLDER "
                 "FILE...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    QStringList arguments = QGuiApplication::arguments().mid(1);
    quorvane::rendering::PictureStyle style;
    while (!arguments.isEmpty() && arguments.front().startsWith("--")) {
        const QString option = arguments.takeFirst();
        if (option == "--one-letter") {
            style.one_letter_residues = true;
        } else if (option == "--zoom" && !arguments.isEmpty()) {
            style.zoom = arguments.takeFirst().toDouble();
        } else if (option == "--font-size" && !arguments.isEmpty()) {
            style.font_size = arguments.takeFirst().toInt();
        } else {
            return usage();
        }
    }
    if (arguments.size() < 2) {
        return usage();
    }
    const QDir folder(arguments.takeFirst());
    if (!folder.mkpath(".")) {
        std::fprintf(stderr, "render_pictures: cannot make %s\n", qPrintable(folder.path()));
        return 1;
    }
    bool ok = true;
    for (const QString& path : arguments) {
        ok = write_pictures(folder, path, style) && ok;
    }
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
