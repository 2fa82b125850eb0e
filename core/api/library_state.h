#pragma once
// The process-wide state behind the exported functions: the parsed protein arguments, the texts
// they hand out and the SQL statement slots. Built on the first call of any export, destroyed when
// the library unloads.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/api/protein_input.h"
#include "core/database/sqlite3x.h"

namespace quorvane {

// One statement of the SQL pass-through: empty (no command), prepared (a command) or
// selecting (a command and an open reader on it).
struct SqlStatementSlot {
    std::unique_ptr<sqlite3x::SqlCommand> command;
    // Declared after the command, so that it lets go of the command before the command goes.
    sqlite3x::SqlReader reader;
};

struct LibraryState {
    LibraryState();
    LibraryState(const LibraryState&) = delete;
    LibraryState& operator=(const LibraryState&) = delete;

    std::string version_text;
    // "class " + error class + ": " + message of the latest failure; empty at start.
    std::string latest_error;
    // The parsed protein arguments: the first of every protein function, and the reference of
    // the binary protein functions.
    ProteinInput input1;
    ProteinInput input2;
    // Text results of the protein and formula functions, and the first and second text
    // results of the modification data functions.
    std::string result;
    std::string aux_result1;
    std::string aux_result2;
    // Indexed by the caller's handle; grows on demand and never shrinks.
    std::vector<SqlStatementSlot> sql_statements;
    // The column text last read through the SQL pass-through.
    std::string sql_text;
    // The longest text result a unary protein function may start to make; 0 for no limit.
    std::size_t result_limit = 0;
};

// The one instance. The database state and the modification registry are built before it, so
// that at unload the statements and results go before the connection and the registry.
LibraryState& library_state();

// The highest SQL statement handle; higher ones fail like negative ones.
inline constexpr int kMaxSqlHandle = 4095;

// The slot of a handle, growing the table to it. std::out_of_range for a handle outside
// 0..kMaxSqlHandle.
SqlStatementSlot& sql_statement_slot(LibraryState& state, int handle);

// Finalises the statement of every slot and empties the slot, as the connection they were
// prepared on is about to close. The table keeps its size; each handle is then not prepared.
void close_sql_statements(LibraryState& state);

}  // namespace quorvane
