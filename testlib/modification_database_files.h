#pragma once
// Real modification database files in temporary folders, for the tests of the database layer
// and of everything above it.

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "testlib/ordinary_user.h"

#ifndef VANTREL_MOD_DATABASE_SCHEMA
#error "VANTREL_MOD_DATABASE_SCHEMA must name core/database/schema.sql"
#endif

namespace quorvane::test {

// A new folder below the system's temporary folder, removed with everything in it at the end.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vantrel_db_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The name of an entry of the folder, with the folder's path before it.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Runs the statements of the text on the file through a connection of its own.
inline void run_sql(const std::string& file, const std::string& sql) {
    sqlite3* connection = nullptr;
    const int opened = sqlite3_open_v2(file.c_str(), &connection,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    char* error = nullptr;
    const int ran = opened == SQLITE_OK
                        ? sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, &error)
                        : opened;
    const std::string message = error != nullptr ? error : sqlite3_errmsg(connection);
    sqlite3_free(error);
    sqlite3_close(connection);
    if (ran != SQLITE_OK) {
        throw std::runtime_error("SQL on '" + file + "' failed: " + message);
    }
}

// The rows of a select on the file, read through a connection of its own: each row's columns
// joined by '|', NULL as the empty text.
inline std::vector<std::string> select_rows(const std::string& file, const std::string& sql) {
    sqlite3* connection = nullptr;
    sqlite3_stmt* statement = nullptr;
    std::vector<std::string> rows;
    int status = sqlite3_open_v2(file.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr);
    if (status == SQLITE_OK) {
        status = sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr);
    }
    while (status == SQLITE_OK && (status = sqlite3_step(statement)) == SQLITE_ROW) {
        std::string row;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            const unsigned char* text = sqlite3_column_text(statement, column);
            row += (column == 0 ? "" : "|") +
                   std::string(text == nullptr ? "" : reinterpret_cast<const char*>(text));
        }
        rows.push_back(row);
        status = SQLITE_OK;
    }
    const std::string message = sqlite3_errmsg(connection);
    sqlite3_finalize(statement);
    sqlite3_close(connection);
    if (status != SQLITE_DONE) {
        throw std::runtime_error("SQL on '" + file + "' failed: " + message);
    }
    return rows;
}

// Makes the file an empty modification database of the current schema, its version text
// replaced by the one given (to make databases of other versions).
inline void make_modification_database(const std::string& file, const std::string& version = "5") {
    std::ifstream schema(VANTREL_MOD_DATABASE_SCHEMA);
    if (!schema) {
        throw std::runtime_error("cannot read " VANTREL_MOD_DATABASE_SCHEMA);
    }
    std::ostringstream text;
    text << schema.rdbuf();
    std::string update = "update database_version set version_string = '";
    for (const char c : version) {
        update += c == '\'' ? std::string("''") : std::string(1, c);
    }
    run_sql(file, text.str() + update + "';");
}

// Makes the database file read-only for everyone, and its folder readable by everyone, so
// that a process of an ordinary user can read it but not write it.
inline void make_read_only(const std::string& file, const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(folder,
                    fs::perms::group_exec | fs::perms::others_exec | fs::perms::group_read |
                        fs::perms::others_read,
                    fs::perm_options::add);
}

}  // namespace quorvane::test
