// GlimpseTool: the preview window. The first start opens the window on the preview file named
// by its first argument; a later start asks the running window to read its own file again (or,
// with "/CLOSE", to close), says so unless it closed the window, and ends with exit code 1.
// "/CLOSE" with no window ends with 0.

#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <exception>

#include "clients/preview/preview_window.h"
#include "clients/preview/single_instance.h"
#include "clients/shared/file_utils.h"

namespace {

constexpr int kSendTimeoutMs = 5000;

QStringList arguments(int argc, char** argv) {
    QStringList list;
    for (int i = 1; i < argc; ++i) {
        list << QString::fromLocal8Bit(argv[i]);
    }
    return list;
}

// What a later start does is not what its file name suggests: the open window shows its own file.
void tell_window_reloads(const QStringList& args) {
    std::fprintf(stderr,
                 "GlimpseTool: a preview window is already open; it reads its own preview file "
                 "again and comes to the front.\n");
    if (!args.value(0).isEmpty()) {
        std::fprintf(stderr,
                     "GlimpseTool: \"%s\" is not shown: close the open window first to preview "
                     "another file.\n",
                     qUtf8Printable(args.value(0)));
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quorvane::preview;
    const QStringList args = arguments(argc, argv);
    try {
        const QString folder = InstanceFolder();
        SingleInstance instance(folder);
        if (!instance.TryLock()) {
            const PreviewRequest request =
                IsCloseRequest(args) ? PreviewRequest::kClose : PreviewRequest::kReload;
            if (!SingleInstance::SendRequest(folder, request, kSendTimeoutMs)) {
                std::fprintf(stderr, "GlimpseTool: the running preview window did not answer\n");
            } else if (request == PreviewRequest::kReload) {
                tell_window_reloads(args);
            }
            return 1;
        }
        if (IsCloseRequest(args)) {
            return 0;
        }
        QApplication app(argc, argv);
        quorvane::client::MendNotedRewritesAtStart();
        PreviewWindow window(args.value(0));
        if (!instance.Listen(
                [&window](PreviewRequest request) { window.HandleRequest(request); })) {
            std::fprintf(stderr, "GlimpseTool: cannot listen on \"%s\"\n",
                         qUtf8Printable(instance.SocketPath()));
        } else {
            qInfo("GlimpseTool: waiting for requests on \"%s\"",
                  qUtf8Printable(instance.SocketPath()));
        }
        window.show();
        return app.exec();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "GlimpseTool: %s\n", error.what());
        return 2;
    }
}
