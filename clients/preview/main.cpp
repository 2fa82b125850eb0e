// GlimpseTool: the preview window. The first start opens the window on the preview file named
// by its first argument; a later start asks the running window to read its file again (or,
// with "/CLOSE", to close) and ends with exit code 1. "/CLOSE" with no window ends with 0.

#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <exception>

#include "clients/preview/preview_window.h"
#include "clients/preview/single_instance.h"

namespace {

constexpr int kSendTimeoutMs = 5000;

QStringList arguments(int argc, char** argv) {
    QStringList list;
    for (int i = 1; i < argc; ++i) {
        list << QString::fromLocal8Bit(argv[i]);
    }
    return list;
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
            }
            return 1;
        }
        if (IsCloseRequest(args)) {
            return 0;
        }
        QApplication app(argc, argv);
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
