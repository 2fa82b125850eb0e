#pragma once
// What the tests of the client units share: real temporary folders, environment variables set
// for one test, the one application object that Qt needs, the message a call throws, and how
// long to wait for a condition.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QGuiApplication>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "clients/shared/client_error.h"
#include "testlib/file_text.h"
#include "testlib/patience.h"

namespace quorvane::client::test {

using quorvane::test::kPatience;
using quorvane::test::kPatienceMs;

// A new empty folder, removed with everything in it at the end.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Sets (or with nullopt unsets) a variable until the end of the scope.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = getenv(name)) {
            old_ = old;
        }
        apply(value);
    }
    ~ScopedVariable() { apply(old_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    void apply(const std::optional<std::string>& value) {
        if (value) {
            setenv(name_, value->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    const char* name_;
    std::optional<std::string> old_;
};

// A file's bytes; a file that is not there reads as empty, since the client tests watch for
// files that the programs have not made yet.
inline std::string file_text(const std::filesystem::path& path) {
    return std::filesystem::exists(path) ? quorvane::test::file_text(path) : std::string();
}

inline void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The messages of a debug log file, without the process id and time that lead each line.
inline std::vector<std::string> logged_messages(const std::string& log_file) {
    std::vector<std::string> messages;
    std::istringstream lines(file_text(log_file));
    for (std::string line; std::getline(lines, line);) {
        messages.push_back(line.substr(line.find(" : ") + 3));
    }
    return messages;
}

// Lays out a home folder for the real core library of the build in the folder: the library
// of the staged test home (linked) and a copy of its default database, free to change.
inline void stage_real_home(const std::string& test_home, const TempFolder& folder) {
    const std::string database = "/db/vantrel_desktop_mod_db.database";
    std::filesystem::create_directories(folder / "lib");
    std::filesystem::create_directories(folder / "db");
    std::filesystem::create_symlink(test_home + "/lib/libvantrel_desktop.so.5",
                                    folder / "lib/libvantrel_desktop.so.5");
    std::filesystem::copy_file(test_home + database, folder.path() + database);
}

// The application object for the tests that need one (cursor, desktop services, processes);
// the platform comes from QT_QPA_PLATFORM, offscreen under CTest.
inline void ensure_application() {
    static int argc = 1;
    static char name[] = "client_shared_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* application =
        QGuiApplication::instance() != nullptr ? nullptr : new QGuiApplication(argc, argv);
    (void)application;
}

// The message of the ClientError that the call throws; "(no exception)" when it returns.
template <class F>
std::string client_error_of(F&& call) {
    try {
        call();
    } catch (const ClientError& error) {
        return error.what();
    }
    return "(no exception)";
}

}  // namespace quorvane::client::test
