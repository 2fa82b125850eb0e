// Opens the preview window on preview files and saves pictures of it, the way a user sees it:
//   show_preview_window OUT_FOLDER PICTURES_FILE MESSAGE_FILE
// Settings come from XDG_CONFIG_HOME, which the caller points at a fresh folder.

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QToolButton>
#include <cstdio>

#include "clients/preview/preview_window.h"

namespace {

// Handles pending events and waits 200 ms, so that the grab shows the window after its last
// change. It reports on stdout and returns the result without stopping the run.
bool save(QWidget& window, const QString& path) {
    QApplication::processEvents();
    QTest::qWait(200);
    const bool saved = window.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qUtf8Printable(path));
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    // Returns 2 for wrong use, apart from 1 for a window that never appears or a picture that was
    // not saved.
    if (argc != 4) {
        std::fprintf(stderr, "usage: show_preview_window OUT_FOLDER PICTURES_FILE MESSAGE_FILE\n");
        return 2;
    }
    QApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // The result is not checked; if the folder cannot be made, the saves below fail and report it.
    out.mkpath(".");
    bool saved = true;
    {
        quorvane::preview::PreviewWindow window(QString::fromLocal8Bit(argv[2]));
        window.resize(460, 420);
        window.show();
        // No picture is taken of a window that never appeared, and the pictures after it are not
        // attempted.
        if (!QTest::qWaitForWindowExposed(&window)) {
            return 1;
        }
        // save is called before the earlier result is read, so each picture is attempted even
        // after a failure.
        saved = save(window, out.filePath("preview.png")) && saved;
        window.ProteinPanel()->FitButton()->click();
        window.MoleculePanel()->FitButton()->click();
        saved = save(window, out.filePath("preview-fitted.png")) && saved;
        // Set after both fits, so this picture shows the molecule at 2.5 times on top of the
        // fitted state.
        window.MoleculePanel()->SetMoleculeZoom(2.5);
        saved = save(window, out.filePath("preview-scroll-bars.png")) && saved;
        window.hide();
    }
    const QString message_file = QString::fromLocal8Bit(argv[3]);
    // The second name is a file that does not exist, to picture how a missing file shows.
    for (const QString& name : {message_file, QStringLiteral("no-such-file.preview")}) {
        quorvane::preview::PreviewWindow window(name);
        window.resize(460, 300);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            return 1;
        }
        const QString picture =
            name == message_file ? "preview-message.png" : "preview-missing-file.png";
        saved = save(window, out.filePath(picture)) && saved;
        window.hide();
    }
    return saved ? 0 : 1;
}
