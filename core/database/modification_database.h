#pragma once
// The process-wide state of the modification database: its file name, the connection, the
// change monitor and the flags the monitor raises. The database is opened by the first
// operation that needs it.

#include <atomic>
#include <memory>
#include <string>

#include "core/database/file_monitor.h"
#include "core/database/sqlite3x.h"

namespace quorvane {

struct ModificationDatabase {
    ModificationDatabase() = default;
    // Stops the monitor and closes the connection.
    ~ModificationDatabase();
    ModificationDatabase(const ModificationDatabase&) = delete;
    ModificationDatabase& operator=(const ModificationDatabase&) = delete;

    // A path relative to the process's current folder unless it is absolute.
    std::string file_name = "./db/vantrel_desktop_mod_db.database";
    sqlite3x::SqlConnection connection = nullptr;
    // Statements kept prepared on the connection for work that runs them many times; they go
    // before the connection closes.
    sqlite3x::KeptStatements kept_statements;
    // Whether a complete open starts a change monitor.
    bool monitored = true;
    // The monitor of the last monitored complete open. Closing the database stops it; it is
    // kept, stopped, until the next monitored open replaces it, so that its error text stays
    // readable.
    std::unique_ptr<FileMonitor> monitor;
    // Set once a complete open has succeeded.
    bool open = false;
    // Raised by the monitor thread (release), read and lowered by the calling thread
    // (acquire).
    std::atomic<bool> changed{false};
    std::atomic<bool> monitor_crashed{false};

    // Why the monitor ended on its own; empty when there is no such text. Read it after
    // seeing monitor_crashed raised.
    std::string monitor_error_text() const;
};

// The one instance, built with the defaults above on first use.
ModificationDatabase& modification_database();

// Connects to the file when not yet connected; when complete, also checks that the database
// is version "5", creates the temporary tables and views the registry fill reads, starts the
// change monitor when monitored, and marks the database open. Connect-only leaves a database
// of any version readable through the connection.
void open_modification_database(bool complete);

// Closes the connection and stops the monitor, whose crash is then no longer reported. When
// SQLite refuses to close (statements still prepared on the connection) the connection stays
// as it was and database_error says why.
void close_modification_database();

// A statement that is run again and again (for every record of an import), prepared once and
// kept on the connection; the text must be a constant. Its parameters come back cleared.
sqlite3x::SqlCommand& kept_statement(const char* sql);

// Prepares the text on the connection and runs it once.
void execute_sql(const std::string& sql);

// SQLite takes a file without a byte for a new, empty database, and a statement on it then
// fails only for want of the tables. To this library such a file is a database file cut short,
// as damaged as one cut anywhere else. Reads the file's size and schema: when the file holds no
// page ("database disk image is malformed (the file is empty)"), or SQLite finds it damaged or
// no database, throws database_error naming the file: "The modification database "<file>"
// cannot be read: it is damaged, or it is no database of this program. SQLite's reason:
// <reason>". Other failures are thrown as they come; a sound file returns.
void refuse_damaged_database_file(sqlite3x::SqlConnection& connection,
                                  const std::string& file_name);
// Throws the error of SQLite finding the file damaged, or no database, as the database_error
// above that names it; any other as it is.
[[noreturn]] void throw_naming_damage(const sqlite3x::database_error& error,
                                      const std::string& file_name);

}  // namespace quorvane
