#pragma once
// A thin object layer over SQLite: prepared statements, readers that step through their rows
// and one error class. Every SQLite failure becomes a database_error carrying SQLite's text.

#include <sqlite3.h>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sqlite3x {

// The connection handle, null while closed. Commands keep a reference to the variable that
// holds it, so an error text always comes from the handle the variable holds at that moment.
using SqlConnection = sqlite3*;

class database_error : public std::runtime_error {
  public:
    explicit database_error(const std::string& message) : std::runtime_error(message) {}
};

class SqlReader;

// One prepared statement, finalized when the command is destroyed.
class SqlCommand {
  public:
    SqlCommand(SqlConnection& connection, const char* sql);
    SqlCommand(SqlConnection& connection, const std::string& sql);
    ~SqlCommand();
    SqlCommand(const SqlCommand&) = delete;
    SqlCommand& operator=(const SqlCommand&) = delete;

    // Parameter indexes count from 1. Texts are copied by SQLite.
    void bind_null(int index);
    void bind_double(int index, double value);
    void bind_text(int index, std::string_view value);
    // By the parameter's name as the statement writes it (":id"); std::invalid_argument for a
    // name the statement does not hold.
    void bind_null(const char* name) { bind_null(parameter(name)); }
    void bind_double(const char* name, double value) { bind_double(parameter(name), value); }
    void bind_text(const char* name, std::string_view value) { bind_text(parameter(name), value); }
    int parameter(const char* name) const;

    // The bytes of the text that the statement took; what follows may hold further statements.
    std::size_t prepared_length() const { return prepared_length_; }

    SqlReader open_reader();
    // Runs the statement to its first row or to its end, then resets it so that it can be
    // bound and run again; the rows of a select beyond the first are discarded.
    void execute();
    // Sets every parameter back to NULL, as a newly prepared statement has them.
    void clear_bindings();
    // Whether a reader of the command is open.
    bool in_use() const { return reader_count_ > 0; }

  private:
    friend class SqlReader;
    void prepare(const char* sql, int byte_count);
    [[noreturn]] void fail() const;
    void check_bind(int result) const;

    SqlConnection& connection_;
    sqlite3_stmt* statement_ = nullptr;
    int reader_count_ = 0;
    // Taken right after preparing; the readers check column indexes against it.
    int column_count_ = 0;
    std::size_t prepared_length_ = 0;
};

// Statements prepared once and run again and again (an import runs the same few for every
// record), found by the address of their text, which must outlive them (a constant). Each
// comes back with its parameters cleared, as if newly prepared. Clear them before their
// connection closes: a statement still prepared keeps SQLite from closing it.
class KeptStatements {
  public:
    // The kept statement of that text on the connection, prepared at its first use. A
    // statement whose reader is still open is not handed out again (std::logic_error).
    SqlCommand& get(SqlConnection& connection, const char* sql);
    void clear() { commands_.clear(); }

  private:
    std::unordered_map<const char*, std::unique_ptr<SqlCommand>> commands_;
};

// Steps through the rows of a command. While any reader of a command is open the statement
// keeps its position; releasing the last one resets it. A default-made or released reader is
// closed. Destroying an open reader releases it.
class SqlReader {
  public:
    SqlReader() = default;
    explicit SqlReader(SqlCommand& command);
    ~SqlReader();
    SqlReader(SqlReader&& other) noexcept;
    SqlReader& operator=(SqlReader&& other) noexcept;
    SqlReader(const SqlReader&) = delete;
    SqlReader& operator=(const SqlReader&) = delete;

    bool is_open() const { return command_ != nullptr; }
    // True at a row, false at the end; a failed step releases the reader and throws.
    bool read();
    void release();

    int column_count() const;
    // A NULL column reads as the empty text.
    std::string get_text(int index) const;
    double get_double(int index) const;
    bool is_null(int index) const;
    std::string column_name(int index) const;

  private:
    sqlite3_stmt* checked_statement(int index) const;

    SqlCommand* command_ = nullptr;
};

// Whether the text holds a statement: blanks, comments and semicolons alone hold none. A text
// that SQLite refuses holds one (it is more than blanks and comments). Nothing runs.
bool holds_statement(SqlConnection connection, std::string_view sql);

// Waits up to 3000 ms for another connection's lock before a statement fails as busy.
void set_busy_timeout(SqlConnection connection);

// Opens the database file of that name with the flags. The name is a file name, never a URI
// or the in-memory database: "file:x.db" and ":memory:" name files in the current folder.
// database_error "unable to open database" when SQLite cannot open it.
SqlConnection open(const std::string& file_name, int flags);

// Closes the connection when there is one and forgets the handle. SQLite frees it once the
// last statement prepared on it is finalized.
void close(SqlConnection& connection);

}  // namespace sqlite3x
