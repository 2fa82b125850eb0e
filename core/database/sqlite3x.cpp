#include "core/database/sqlite3x.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace sqlite3x {
namespace {

constexpr int kBusyTimeoutMs = 3000;

const char* const kNotOpen = "database is not open";
const char* const kReaderClosed = "reader is closed";
const char* const kIndexOutOfRange = "index out of range";

}  // namespace

SqlCommand::SqlCommand(SqlConnection& connection, const char* sql) : connection_(connection) {
    prepare(sql, -1);
}

SqlCommand::SqlCommand(SqlConnection& connection, const std::string& sql)
    : connection_(connection) {
    prepare(sql.c_str(), static_cast<int>(sql.size()));
}

SqlCommand::~SqlCommand() {
    sqlite3_finalize(statement_);
}

void SqlCommand::prepare(const char* sql, int byte_count) {
    // SQLite does not promise to survive a null handle here.
    if (connection_ == nullptr) {
        throw database_error(kNotOpen);
    }
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(connection_, sql, byte_count, &statement_, &tail) != SQLITE_OK) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        fail();
    }
    column_count_ = sqlite3_column_count(statement_);
    prepared_length_ = static_cast<std::size_t>(tail - sql);
}

void SqlCommand::fail() const {
    throw database_error(sqlite3_errmsg(connection_));
}

void SqlCommand::check_bind(int result) const {
    if (result == SQLITE_OK) {
        return;
    }
    // A text without a statement (blank or only comments) has no parameters; SQLite reports
    // binding to it as misuse without a text of its own.
    if (statement_ == nullptr) {
        throw database_error(sqlite3_errstr(SQLITE_RANGE));
    }
    fail();
}

void SqlCommand::bind_null(int index) {
    check_bind(sqlite3_bind_null(statement_, index));
}

void SqlCommand::bind_double(int index, double value) {
    check_bind(sqlite3_bind_double(statement_, index, value));
}

void SqlCommand::bind_text(int index, std::string_view value) {
    check_bind(sqlite3_bind_text64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                                   SQLITE_UTF8));
}

int SqlCommand::parameter(const char* name) const {
    const int index = statement_ == nullptr ? 0 : sqlite3_bind_parameter_index(statement_, name);
    if (index == 0) {
        throw std::invalid_argument(std::string("The statement has no parameter '") + name + "'.");
    }
    return index;
}

SqlReader SqlCommand::open_reader() {
    return SqlReader(*this);
}

void SqlCommand::execute() {
    if (statement_ == nullptr) {
        return;  // a text without a statement runs nothing
    }
    SqlReader reader = open_reader();
    reader.read();
    reader.release();
    // The reset has left the statement's outcome in the connection.
    const int code = sqlite3_errcode(connection_);
    if (code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE) {
        fail();
    }
}

void SqlCommand::clear_bindings() {
    if (statement_ != nullptr) {
        sqlite3_clear_bindings(statement_);
    }
}

SqlCommand& KeptStatements::get(SqlConnection& connection, const char* sql) {
    std::unique_ptr<SqlCommand>& command = commands_[sql];
    if (!command) {
        command = std::make_unique<SqlCommand>(connection, sql);
        return *command;
    }
    if (command->in_use()) {
        throw std::logic_error(std::string("A kept statement is still being read: ") + sql);
    }
    command->clear_bindings();
    return *command;
}

SqlReader::SqlReader(SqlCommand& command) : command_(&command) {
    ++command.reader_count_;
}

SqlReader::~SqlReader() {
    release();
}

SqlReader::SqlReader(SqlReader&& other) noexcept
    : command_(std::exchange(other.command_, nullptr)) {}

SqlReader& SqlReader::operator=(SqlReader&& other) noexcept {
    if (this != &other) {
        release();
        command_ = std::exchange(other.command_, nullptr);
    }
    return *this;
}

bool SqlReader::read() {
    if (command_ == nullptr) {
        throw database_error(kReaderClosed);
    }
    if (command_->statement_ == nullptr) {
        return false;  // a text without a statement runs nothing
    }
    const int result = sqlite3_step(command_->statement_);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    // Take the text of the failed step before the reset touches the connection.
    const std::string message = sqlite3_errmsg(command_->connection_);
    release();
    throw database_error(message);
}

void SqlReader::release() {
    if (command_ == nullptr) {
        return;
    }
    if (--command_->reader_count_ == 0) {
        sqlite3_reset(command_->statement_);
    }
    command_ = nullptr;
}

int SqlReader::column_count() const {
    if (command_ == nullptr) {
        throw database_error(kReaderClosed);
    }
    return sqlite3_column_count(command_->statement_);
}

sqlite3_stmt* SqlReader::checked_statement(int index) const {
    if (command_ == nullptr) {
        throw database_error(kReaderClosed);
    }
    if (index < 0 || index >= command_->column_count_) {
        throw std::out_of_range(kIndexOutOfRange);
    }
    return command_->statement_;
}

std::string SqlReader::get_text(int index) const {
    sqlite3_stmt* statement = checked_statement(index);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
    if (text == nullptr) {
        return std::string();
    }
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, index)));
}

double SqlReader::get_double(int index) const {
    return sqlite3_column_double(checked_statement(index), index);
}

bool SqlReader::is_null(int index) const {
    return sqlite3_column_type(checked_statement(index), index) == SQLITE_NULL;
}

std::string SqlReader::column_name(int index) const {
    const char* name = sqlite3_column_name(checked_statement(index), index);
    return name != nullptr ? std::string(name) : std::string();
}

bool holds_statement(SqlConnection connection, std::string_view sql) {
    if (connection == nullptr) {
        throw database_error(kNotOpen);
    }
    // SQLite skips blanks, comments and empty statements before the first one it prepares.
    sqlite3_stmt* statement = nullptr;
    const int result = sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()),
                                          &statement, nullptr);
    const bool holds = result != SQLITE_OK || statement != nullptr;
    sqlite3_finalize(statement);
    return holds;
}

void set_busy_timeout(SqlConnection connection) {
    if (connection == nullptr) {
        throw database_error(kNotOpen);
    }
    if (sqlite3_busy_timeout(connection, kBusyTimeoutMs) != SQLITE_OK) {
        throw database_error(sqlite3_errmsg(connection));
    }
}

SqlConnection open(const std::string& file_name, int flags) {
    // SQLite reads a name beginning with "file:" as a URI (URIs are on in Debian's build) and
    // ":memory:" as no file at all; a relative name led by "./" is taken as it stands.
    const std::string literal =
        file_name.empty() || file_name.front() == '/' ? file_name : "./" + file_name;
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(literal.c_str(), &handle, flags & ~SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        // SQLite hands out a handle even when the open fails; it is of no use.
        sqlite3_close(handle);
        // Looked at only to say why: SQLite's own reason does not tell a folder from a file.
        std::error_code error;
        if (std::filesystem::is_directory(file_name, error)) {
            throw database_error("The modification database \"" + file_name +
                                 "\" cannot be opened: it is a folder, not a database file.");
        }
        throw database_error("unable to open database");
    }
    return handle;
}

void close(SqlConnection& connection) {
    if (connection != nullptr) {
        sqlite3_close_v2(connection);
        connection = nullptr;
    }
}

}  // namespace sqlite3x
