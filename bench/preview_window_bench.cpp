// The preview window opening on a preview file until it has painted: the oxytocin file of the
// tests, and the same file with an information line of a megabyte (shown cut to what a window
// can show; laid out whole it kept the window busy for seconds).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include "clients/preview/preview_window.h"

namespace {

using quorvane::preview::PreviewWindow;

constexpr char kOxytocin[] = VANTREL_SOURCE_DIR "/clients/shared/testdata/oxytocin.preview";

void ensure_application() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "preview_window_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}

// The oxytocin file with its information line replaced by `info_bytes` letters.
QString preview_file(const QTemporaryDir& folder, int info_bytes) {
    QFile source(kOxytocin);
    source.open(QIODevice::ReadOnly);
    QByteArray text = source.readAll();
    if (info_bytes > 0) {
        text = QByteArray(info_bytes, 'x') + text.mid(text.indexOf("\r\n"));
    }
    QFile file(folder.filePath("bench.preview"));
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return file.fileName();
}

void BM_PreviewWindowOpensAndPaints(benchmark::State& state) {
    ensure_application();
    QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
    const QString file = preview_file(folder, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PreviewWindow window(file);
        window.show();
        benchmark::DoNotOptimize(window.grab());
        QApplication::processEvents();
        if (window.InfoLabel()->text().isEmpty()) {
            state.SkipWithError("no information line");
        }
        window.hide();
    }
}
BENCHMARK(BM_PreviewWindowOpensAndPaints)->Arg(0)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
