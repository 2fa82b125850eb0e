#pragma once
// Error classes of the modification database layer. The SQLite wrapper's own error,
// sqlite3x::database_error, is declared in sqlite3x.h.

#include "core/base/errors.h"

namespace quorvane {

// A row of the modification database that cannot become a registry entry.
QUORVANE_ERROR_CLASS(ModificationDataError);
// A thread that cannot be started.
QUORVANE_ERROR_CLASS(ThreadError);

}  // namespace quorvane
