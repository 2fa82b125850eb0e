#pragma once
// What the editor's tests share: the real core library in a home of this process with a copy of
// the default database (one per process, as the core library keeps one database), changed by a
// small fixture, and that file read through a connection of the test's own.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <QApplication>
#include <string>
#include <utility>
#include <vector>

#include "clients/shared/client_test_support.h"
#include "clients/shared/core_library.h"

namespace quorvane::editor::test {

// One statement on a connection of the test's own, apart from the core library's.
class Database {
  public:
    Database(const std::string& path, int flags) {
        sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    }
    ~Database() { sqlite3_close(db_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const char* sql) {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, &error), SQLITE_OK) << error;
    }
    // The first two columns of each row, the kind bound to the one parameter.
    std::vector<std::pair<std::string, std::string>> rows(const char* sql, char kind) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
        const std::string kind_text(1, kind);
        sqlite3_bind_text(statement, 1, kind_text.c_str(), -1, SQLITE_TRANSIENT);
        std::vector<std::pair<std::string, std::string>> result;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto text = [&](int column) {
                const unsigned char* value = sqlite3_column_text(statement, column);
                return value != nullptr ? std::string(reinterpret_cast<const char*>(value)) : "";
            };
            result.emplace_back(text(0), text(1));
        }
        sqlite3_finalize(statement);
        return result;
    }

  private:
    sqlite3* db_ = nullptr;
};

// A copy of the default database with a placeholder row (empty id) given a name and enabled,
// disabled modifications, and alternative names of Ser(Ac), one of them of the D form.
inline const char* const kFixtureChanges = R"(
update modifications
   set primary_name = 'Ser(EmptyId)', is_enabled = 'Y',
       structure = (select structure from modifications where primary_name = 'Ser(Ac)')
 where id = '';
insert into modifications (id, primary_name, structure, mw, residue_code, terminal_endpoint,
                           is_enabled)
select 'disabled-' || terminal_endpoint, primary_name || '(Disabled)', structure, mw,
       residue_code, terminal_endpoint, 'N'
  from modifications where primary_name in ('Ser(Ac)', 'Ac', 'NH2');
insert into alt_mod_names (id, alternative_name, modification_id, transform)
select 'alt-1', 'AcSer', id, null from modifications where primary_name = 'Ser(Ac)';
insert into alt_mod_names (id, alternative_name, modification_id, transform)
select 'alt-2', 'D-AcSer', id, 'd' from modifications where primary_name = 'Ser(Ac)';
)";

inline const std::string& database_path() {
    static client::test::TempFolder home;
    static const std::string path = [] {
        client::test::stage_real_home(VANTREL_CLIENT_TEST_HOME, home);
        const std::string file = home / "db/vantrel_desktop_mod_db.database";
        Database(file, SQLITE_OPEN_READWRITE).exec(kFixtureChanges);
        setenv("VANTREL_DESKTOP_5_HOME", home.path().c_str(), 1);
        return file;
    }();
    return path;
}

// The residue code that the file stores for a residue modification, read by the test's own
// connection; empty when the file has no such row.
inline std::string stored_residue(const std::string& primary_name) {
    const auto rows = Database(database_path(), SQLITE_OPEN_READONLY)
                          .rows(("select residue_code, primary_name from modifications where "
                                 "primary_name = '" +
                                 primary_name + "' and terminal_endpoint = ?")
                                    .c_str(),
                                ' ');
    return rows.size() == 1 ? rows.front().first : std::string();
}

// The real core library on that copy, and the application object that widgets need.
inline client::CoreLibrary& library() {
    database_path();
    static int argc = 1;
    static char name[] = "editor_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's input devices outlive static destructors.
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
    static client::CoreLibrary library;
    return library;
}

}  // namespace quorvane::editor::test
