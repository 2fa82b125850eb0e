#pragma once
// What the database tests of the setup share: copies of the shipped and of the version-4
// database in a temporary folder, and a separate SQLite connection to look at them.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "clients/shared/client_test_support.h"

namespace quorvane::setup::test {

inline const std::string kShippedDatabase =
    std::string(VANTREL_CLIENT_TEST_HOME) + "/db/vantrel_desktop_mod_db.database";
inline const std::string kVersion4Database = "testdata/version4.database";

// A connection of its own, closed at the end of the scope.
class Connection {
  public:
    explicit Connection(const std::string& file) {
        EXPECT_EQ(sqlite3_open_v2(file.c_str(), &handle_,
                                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK)
            << file;
    }
    ~Connection() { sqlite3_close(handle_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void execute(const std::string& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << sql << ": " << (error ? error : "");
        sqlite3_free(error);
    }

    // The rows of a select, columns joined with '|', rows with '\n'.
    std::string rows(const std::string& sql) {
        std::string text;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(handle_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
            << sql << ": " << sqlite3_errmsg(handle_);
        while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                const auto* value =
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                text += (column > 0 ? "|" : "") + std::string(value ? value : "");
            }
            text += "\n";
        }
        sqlite3_finalize(statement);
        return text;
    }

  private:
    sqlite3* handle_ = nullptr;
};

inline std::string copy_database(const client::test::TempFolder& folder, const std::string& from,
                                 const std::string& name = "vantrel_desktop_mod_db.database") {
    const std::string to = folder / name;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    return to;
}

}  // namespace quorvane::setup::test
