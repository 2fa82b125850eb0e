#include "core/api/library_state.h"

#include <stdexcept>

#include "core/database/modification_database.h"
#include "core/protein/registry/modification_translator.h"

namespace quorvane {
namespace {

// Room that the latest error text never gives back, so that recording a failure while memory
// is short never has to allocate for its short out-of-memory text.
constexpr std::size_t kReservedErrorRoom = 128;

}  // namespace

LibraryState::LibraryState() {
    latest_error.reserve(kReservedErrorRoom);
}

LibraryState& library_state() {
    modification_database();
    default_translator();
    static LibraryState state;
    return state;
}

SqlStatementSlot& sql_statement_slot(LibraryState& state, int handle) {
    if (handle < 0 || handle > kMaxSqlHandle) {
        // The text clients have always seen for a handle they may not use.
        throw std::out_of_range("invalid vector<T> subscript");
    }
    const auto index = static_cast<std::size_t>(handle);
    if (index >= state.sql_statements.size()) {
        state.sql_statements.resize(index + 1);
    }
    return state.sql_statements[index];
}

void close_sql_statements(LibraryState& state) {
    for (SqlStatementSlot& slot : state.sql_statements) {
        slot.reader.release();
        slot.command.reset();
    }
}

}  // namespace quorvane
