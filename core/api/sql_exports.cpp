// SQL pass-through: statements of the client's own, in numbered slots, on the library's
// connection to the modification database.

#include <climits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/api/export_boundary.h"
#include "core/api/library_state.h"
#include "core/api/vantrel_desktop.h"
#include "core/database/modification_database.h"

namespace quorvane {
namespace {

// Thrown by prepared_slot whenever the slot holds no command: before the first prepare, or after a
// prepare that failed and left the slot empty.
const char* const kNotPrepared = "You cannot use a SQL statement that is not prepared.";
// Thrown by running_select whenever the slot's reader is not open: before exec_select, after
// close_select, and after a prepare or a bind, which both release the reader.
const char* const kNoRunningSelect =
    "You cannot read data from a SQL select statement that has not executed / You cannot read "
    "data after executing a DML statement.";
const char* const kSeveralStatements =
    "You cannot prepare more than one SQL statement at a time: the text holds further "
    "statements after the first.";

// Gate for every bind and execute: it hands back the slot only if a command is prepared in it.
SqlStatementSlot& prepared_slot(LibraryState& state, int handle) {
    SqlStatementSlot& slot = sql_statement_slot(state, handle);
    if (!slot.command) {
        throw std::runtime_error(kNotPrepared);
    }
    return slot;
}

// Gate for every row and column read: it hands back the reader only if a select is running in the
// slot.
sqlite3x::SqlReader& running_select(LibraryState& state, int handle) {
    SqlStatementSlot& slot = sql_statement_slot(state, handle);
    if (!slot.reader.is_open()) {
        throw std::runtime_error(kNoRunningSelect);
    }
    return slot.reader;
}

// SQLite counts parameters and columns in int; an index beyond that range is refused by the
// range checks as any other index past the end.
int as_index(unsigned int index) {
    // For example, 7 stays 7, while 4294967295 becomes INT_MAX and fails as out of range.
    return index > static_cast<unsigned int>(INT_MAX) ? INT_MAX : static_cast<int>(index);
}

template <class Bind>
int bind(int handle, Bind&& bind_value) {
    // Releasing the reader first ends any running select, so rows must be fetched again after
    // exec_select to see the new values.
    return run_export([&](LibraryState& state) {
        SqlStatementSlot& slot = prepared_slot(state, handle);
        slot.reader.release();
        bind_value(*slot.command);
    });
}

}  // namespace
}  // namespace quorvane

using namespace quorvane;

int VntlDsk_sql_prepare_statement(int handle, const char* sql) {
    return run_export([&](LibraryState& state) {
        required(sql, "SQL text", "VntlDsk_sql_prepare_statement");
        // Connect only: the pass-through also serves databases of other versions.
        open_modification_database(false);
        // The slot is emptied before the new text is compiled, so a failed prepare leaves the slot
        // unprepared rather than holding the old statement; the reader goes before the command it
        // was opened from.
        SqlStatementSlot& slot = sql_statement_slot(state, handle);
        slot.reader.release();
        slot.command.reset();
        sqlite3x::SqlConnection& connection = modification_database().connection;
        std::unique_ptr<sqlite3x::SqlCommand> command;
        try {
            command = std::make_unique<sqlite3x::SqlCommand>(connection, sql);
        } catch (const sqlite3x::database_error&) {
            // An empty file has no tables: it is the file that is wrong, not the statement.
            refuse_damaged_database_file(connection, modification_database().file_name);
            // Rethrown only if the damaged-file check did not raise its own error.
            throw;
        }
        // Only the first statement would ever run: refuse the text rather than drop the rest.
        if (sqlite3x::holds_statement(connection, sql + command->prepared_length())) {
            // prepared_length is the byte count of the text the first statement used; only the
            // text after it is checked, so "select 1; select 2" is refused.
            throw std::runtime_error(kSeveralStatements);
        }
        // The command is stored only once it has compiled and stands alone.
        slot.command = std::move(command);
    });
}

int VntlDsk_sql_bindstring(int handle, unsigned int index, const char* text) {
    return bind(handle, [&](sqlite3x::SqlCommand& command) {
        // A null pointer binds SQL NULL, not an empty text.
        if (text == nullptr) {
            command.bind_null(as_index(index));
        } else {
            command.bind_text(as_index(index), text);
        }
    });
}

int VntlDsk_sql_binddouble(int handle, unsigned int index, double value) {
    return bind(handle, [&](sqlite3x::SqlCommand& command) {
        command.bind_double(as_index(index), value);
    });
}

// The reader is left as it is; the same prepared command can be run again.
int VntlDsk_sql_exec_dml(int handle) {
    return run_export(
        [&](LibraryState& state) { prepared_slot(state, handle).command->execute(); });
}

int VntlDsk_sql_exec_select(int handle) {
    return run_export([&](LibraryState& state) {
        SqlStatementSlot& slot = prepared_slot(state, handle);
        slot.reader.release();
        // Any earlier reader is released before the command is reopened, so each exec_select
        // starts again at the first row.
        slot.reader = slot.command->open_reader();
    });
}

int VntlDsk_sql_nextrecord(int handle, unsigned char* has_row) {
    return run_export([&](LibraryState& state) {
        required(has_row, "place for the row flag", "VntlDsk_sql_nextrecord");
        *has_row = running_select(state, handle).read() ? 1 : 0;
    });
}

int VntlDsk_sql_getstring(int handle, unsigned int column, const char** text, int* length) {
    return run_export([&](LibraryState& state) {
        required(text, "place for the text", "VntlDsk_sql_getstring");
        required(length, "place for the byte count", "VntlDsk_sql_getstring");
        const sqlite3x::SqlReader& reader = running_select(state, handle);
        const int index = as_index(column);
        if (reader.is_null(index)) {
            // A NULL column gives an empty text of length 0, the same answer as an empty string.
            state.sql_text.clear();
        } else {
            state.sql_text = reader.get_text(index);
        }
        *text = state.sql_text.c_str();
        *length = static_cast<int>(state.sql_text.size());
    });
}

int VntlDsk_sql_getdouble(int handle, unsigned int column, double* value) {
    return run_export([&](LibraryState& state) {
        required(value, "place for the value", "VntlDsk_sql_getdouble");
        *value = running_select(state, handle).get_double(as_index(column));
    });
}

int VntlDsk_sql_close_select(int handle) {
    // Only the reader is released: the command stays prepared, and an unprepared slot is not an
    // error here.
    return run_export(
        [&](LibraryState& state) { sql_statement_slot(state, handle).reader.release(); });
}
