#pragma once
// What the tests of the administration program share: the real core library in a home of this
// process, a copy of the shipped modification database and a user (HOME and XDG folders) of
// each test's own, the file read back through a read-only SQLite connection of its own, and
// message boxes and file dialogs answered from a script.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "clients/admin/admin_settings.h"
#include "clients/admin/editor_command.h"
#include "clients/admin/options_form.h"
#include "clients/admin/structure_editor_link.h"
#include "clients/rendering/user_dialogs.h"
#include "clients/rendering/user_dialogs_test_support.h"
#include "clients/shared/client_test_support.h"
#include "clients/shared/core_library.h"
#include "testlib/obeyed_permissions.h"

namespace quorvane::admin::test {

using client::test::client_error_of;
using client::test::file_text;
using client::test::kPatience;
using client::test::kPatienceMs;
using client::test::ScopedVariable;
using client::test::TempFolder;
using client::test::write_file;
using quorvane::test::ObeyFilePermissions;
using rendering::test::ScriptedDialogs;

// The modification file set that the build ships, without its extensions.
inline const std::string kDefaultSet = "../../data/modifications/default_modifications";

// The home of the core library for this process: the built library and a copy of the shipped
// database, which the binding would open by default.
inline const std::string& core_home() {
    static TempFolder folder;
    static const bool staged = [] {
        client::test::stage_real_home(VANTREL_CLIENT_TEST_HOME, folder);
        setenv("VANTREL_DESKTOP_5_HOME", folder.path().c_str(), 1);
        unsetenv("VANTREL_FOR_SPREADSHEETS_5_HOME");
        return true;
    }();
    (void)staged;
    return folder.path();
}

// The database file of the running test (see FreshDatabasePerTest).
inline std::string& test_database() {
    static std::string path;
    return path;
}

inline std::string database_path() {
    return test_database();
}

// The core library keeps one database per process. Each test starts on a copy of the shipped
// database of its own, which the core library is pointed at before the test begins: what a
// test stores never reaches another, in whatever order they run, one process for all or one
// each. The previous test's copy is removed once the library has let go of it.
class FreshDatabasePerTest : public ::testing::EmptyTestEventListener {
  public:
    void OnTestStart(const ::testing::TestInfo& /*test*/) override {
        const std::string previous = test_database();
        test_database() = core_home() + "/db/test-" + std::to_string(++tests_) + ".database";
        std::filesystem::copy_file(core_home() + "/db/vantrel_desktop_mod_db.database",
                                   test_database());
        try {
            client::core().CoreSetDbFilename(test_database());
        } catch (const std::exception& error) {
            ADD_FAILURE() << "the test's database: " << error.what();
        }
        if (!previous.empty()) {
            for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
                std::filesystem::remove(previous + suffix);
            }
        }
    }

  private:
    int tests_ = 0;
};

inline const bool kFreshDatabasePerTest = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshDatabasePerTest);
    return true;
}();

// A user of its own: HOME and the XDG folders in a new temporary folder.
class TestUser {
  public:
    TestUser()
        : home_("HOME", folder_.path()),
          config_("XDG_CONFIG_HOME", folder_ / ".config"),
          config_dirs_("XDG_CONFIG_DIRS", folder_ / "none"),
          data_("XDG_DATA_HOME", folder_ / ".local/share"),
          data_dirs_("XDG_DATA_DIRS", folder_ / "none:/usr/share"),
          cache_("XDG_CACHE_HOME", folder_ / ".cache"),
          desktop_("XDG_CURRENT_DESKTOP", std::nullopt) {
        std::filesystem::create_directories(folder_ / ".config");
        std::filesystem::create_directories(folder_ / ".local/share/applications");
    }
    std::string operator/(const std::string& name) const { return folder_ / name; }
    std::string settings_path() const {
        return folder_ / ".config/Quorvane/config/VantrelAdmin.ini";
    }

  private:
    TempFolder folder_;
    ScopedVariable home_, config_, config_dirs_, data_, data_dirs_, cache_, desktop_;
};

// The user's structure editor becomes the fake editor program running the steps (see
// fake_editor/fake_structure_editor.cpp); the options dialog reads it from the settings.
inline void use_fake_editor(const TestUser& user, TOptionsForm& options,
                            const std::vector<std::string>& steps) {
    std::vector<std::string> command = {FAKE_STRUCTURE_EDITOR};
    command.insert(command.end(), steps.begin(), steps.end());
    QSettings settings(QString::fromStdString(user.settings_path()), QSettings::IniFormat);
    settings.setValue("Edit structure/EditorExecutable",
                      QString::fromStdString(CommandLineText(command)));
    settings.sync();
    options.LoadSettings();
}

// A molfile's lines without its second, which holds the minute it was written: a molfile
// written for a comparison may be a minute younger than the one the editor was handed.
inline std::vector<std::string> MolfileLinesWithoutStamp(const std::string& molfile) {
    std::vector<std::string> lines = TextLines(molfile);
    if (lines.size() > 1)
        lines.erase(lines.begin() + 1);
    return lines;
}

// The application object that widgets need; the platform comes from QT_QPA_PLATFORM.
// Every caption of the grid whole: each column at least as wide as its header needs.
inline void expect_captions_whole(const QTableView& grid) {
    const QHeaderView& header = *grid.horizontalHeader();
    for (int column = 0; column < header.count(); ++column) {
        EXPECT_GE(header.sectionSize(column), header.sectionSizeHint(column))
            << grid.objectName().toStdString() << ": "
            << grid.model()->headerData(column, Qt::Horizontal).toString().toStdString();
    }
}

inline void ensure_widget_application() {
    static int argc = 1;
    static char name[] = "admin_tests";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) {
        new QApplication(argc, argv);
        // The title of the program's error boxes.
        QApplication::setApplicationName(QString::fromLatin1(kProgramName));
    }
}

// One column value as the file holds it; nullopt for NULL.
using Value = std::optional<std::string>;
using Row = std::vector<Value>;

// The rows of a statement on the file through a connection of the test's own, opened with the
// flags given.
inline std::vector<Row> run_statement(const std::string& file, const std::string& sql,
                                      const std::vector<std::string>& parameters, int flags) {
    sqlite3* connection = nullptr;
    std::vector<Row> rows;
    if (sqlite3_open_v2(file.c_str(), &connection, flags, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << file;
        sqlite3_close(connection);
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(connection) << " in " << sql;
    } else {
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            sqlite3_bind_text(statement, static_cast<int>(i + 1), parameters[i].c_str(), -1,
                              SQLITE_TRANSIENT);
        }
        int status = SQLITE_ROW;
        while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
            Row row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                const auto* text =
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                row.push_back(text == nullptr ? Value() : Value(text));
            }
            rows.push_back(row);
        }
        if (status != SQLITE_DONE) {
            ADD_FAILURE() << sqlite3_errmsg(connection) << " in " << sql;
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(connection);
    return rows;
}

// The rows of a select on the file through a read-only connection of the test's own.
inline std::vector<Row> query(const std::string& file, const std::string& sql,
                              const std::vector<std::string>& parameters = {}) {
    return run_statement(file, sql, parameters, SQLITE_OPEN_READONLY);
}

// Changes the file behind the program's back, as another program or a hand at the database
// could.
inline void change_behind(const std::string& file, const std::string& sql,
                          const std::vector<std::string>& parameters = {}) {
    run_statement(file, sql, parameters, SQLITE_OPEN_READWRITE);
}

// Answers every real message box that comes up while it lives with its first button, keeping
// each box's title and text.
class MessageBoxAnswers {
  public:
    MessageBoxAnswers() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                titles.push_back(box->windowTitle());
                texts.push_back(box->text());
                box->buttons().front()->click();
            }
        });
        timer_.start(20);
    }

    std::vector<QString> titles;
    std::vector<QString> texts;

  private:
    QTimer timer_;
};

}  // namespace quorvane::admin::test
