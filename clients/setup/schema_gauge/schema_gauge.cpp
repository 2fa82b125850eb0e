// schema_gauge VERSION DATABASE: tells whether the modification database has that schema
// version, without changing it. Exit code 0: it has; 1: it definitely has another (another
// version text, or a file that is no modification database at all); 2: it cannot tell (no
// such file, locked, damaged, unreadable, wrong arguments). The version found is written to
// standard output, the reason for 1 or 2 to standard error.

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kSameVersion = 0;
constexpr int kOtherVersion = 1;
constexpr int kCannotTell = 2;
constexpr int kBusyMilliseconds = 2000;

int cannot_tell(const std::string& database, const std::string& reason) {
    std::fprintf(stderr, "schema_gauge: cannot tell the version of \"%s\": %s\n", database.c_str(),
                 reason.c_str());
    return kCannotTell;
}

int other_version(const std::string& database, const std::string& reason) {
    std::fprintf(stderr, "schema_gauge: \"%s\" %s\n", database.c_str(), reason.c_str());
    return kOtherVersion;
}

// The answer for a failed read: a file that SQLite does not take for a database, or a
// database without the version table, is definitely not ours of any version; everything else
// (busy, locked, damaged, input/output) might pass another time.
int failed_read(sqlite3* connection, int code, const std::string& database) {
    const std::string message = sqlite3_errmsg(connection);
    if (code == SQLITE_NOTADB) {
        return other_version(database, "is not a database file.");
    }
    if (code == SQLITE_ERROR && message.rfind("no such table", 0) == 0) {
        return other_version(database, "has no version table.");
    }
    return cannot_tell(database, message);
}

int gauge(const std::string& version, const std::string& database) {
    struct stat info {};
    if (stat(database.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return cannot_tell(database, "no such file.");
    }
    // A name is a file name: SQLite would take "file:x.db" for a URI and ":memory:" for no
    // file at all, but a relative name led by "./" as it stands.
    const std::string file = database.front() == '/' ? database : "./" + database;
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(file.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        const std::string message = connection ? sqlite3_errmsg(connection) : "out of memory";
        sqlite3_close(connection);
        return cannot_tell(database, message);
    }
    sqlite3_busy_timeout(connection, kBusyMilliseconds);
    sqlite3_stmt* select = nullptr;
    int code = sqlite3_prepare_v2(connection, "select version_string from database_version;", -1,
                                  &select, nullptr);
    int answer = kCannotTell;
    if (code == SQLITE_OK) {
        code = sqlite3_step(select);
    }
    if (code == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        const std::string found = text != nullptr ? text : "";
        std::printf("%s\n", found.c_str());
        answer = found == version ? kSameVersion
                                  : other_version(database, "has version '" + found + "'.");
    } else if (code == SQLITE_DONE) {
        answer = cannot_tell(database, "the version table is empty.");
    } else {
        answer = failed_read(connection, code, database);
    }
    sqlite3_finalize(select);
    sqlite3_close(connection);
    return answer;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: schema_gauge VERSION DATABASE\n");
        return kCannotTell;
    }
    return gauge(argv[1], argv[2]);
}
