#pragma once
// What the benchmarks of the administration program share: the application (offscreen unless
// the caller chose a platform), dialogs that answer nothing, and a home with the core library
// and a copy of the shipped modification database.

#include <stdlib.h>

#include <QApplication>
#include <filesystem>
#include <string>

#include "clients/rendering/user_dialogs.h"

namespace bench {

// Answers nothing: a benchmark's user opens no dialog and sees no message.
class NoDialogs : public quorvane::rendering::TUserDialogs {
  public:
    void ShowMessage(QWidget*, const QString&, const QString&, Icon) override {}
    bool AskYesNo(QWidget*, const QString&, const QString&, Icon) override { return false; }
    QString ChooseFileToOpen(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString ChooseFileToSave(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString ChooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
};

// Makes the process's QApplication once.
inline void ensure_application(const char* program) {
    static int argc = 1;
    static std::string name = program;
    static char* argv[] = {name.data(), nullptr};
    if (QCoreApplication::instance() == nullptr) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        new QApplication(argc, argv);
    }
}

// Makes the folder the home of the core library for this process: the built library and a
// copy of the shipped database, whose file name it returns.
inline std::string stage_core_home(const std::filesystem::path& home) {
    namespace fs = std::filesystem;
    const std::string staged = VANTREL_CLIENT_TEST_HOME;
    fs::create_directories(home / "lib");
    fs::create_directories(home / "db");
    fs::create_symlink(staged + "/lib/libvantrel_desktop.so.5",
                       home / "lib/libvantrel_desktop.so.5");
    const fs::path database = home / "db/vantrel_desktop_mod_db.database";
    fs::copy_file(staged + "/db/vantrel_desktop_mod_db.database", database);
    setenv("VANTREL_DESKTOP_5_HOME", home.c_str(), 1);
    return database;
}

}  // namespace bench
