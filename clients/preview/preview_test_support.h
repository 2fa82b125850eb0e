#pragma once
// The preview tests' application and a private home: runtime and configuration folders of
// their own, so that neither a real preview window nor real settings are touched.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace quorvane::preview::test {

inline void ensure_application() {
    static int argc = 1;
    static char name[] = "preview_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        new QApplication(argc, argv);
    }
}

struct PreviewHome {
    PreviewHome() {
        ensure_application();
        QDir(dir.path()).mkpath("run");
        QFile::setPermissions(Runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(dir.path()).mkpath("config");
    }
    QString Runtime() const { return dir.filePath("run"); }
    QString Config() const { return dir.filePath("config"); }
    QString Settings() const { return dir.filePath("config/Quorvane/config/GlimpseTool.ini"); }
    // A file in the home with the text.
    QString Write(const QString& name, const QByteArray& text) const {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(text);
        return file.fileName();
    }
    QTemporaryDir dir;
};

}  // namespace quorvane::preview::test
