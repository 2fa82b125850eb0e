#include "core/api/database_changes.h"

#include <atomic>
#include <stdexcept>
#include <string>

#include "core/api/product_info.h"
#include "core/database/modification_database.h"
#include "core/protein/registry/modification_translator.h"

namespace quorvane {

void check_database_changes() {
    ModificationDatabase& database = modification_database();
    if (database.changed.load(std::memory_order_acquire)) {
        // Cleared before the flag is lowered: a write signalled meanwhile is lowered with it,
        // which loses nothing, as every later fill reads the database after that write.
        default_translator().clear();
        database.changed.store(false, std::memory_order_release);
    }
    if (database.monitor_crashed.load(std::memory_order_acquire)) {
        database.monitor_crashed.store(false, std::memory_order_release);
        throw std::runtime_error(
            "Change event monitor has crashed with the following error message:" +
            database.monitor_error_text() + ". Please report this incident to " + kSupportEmail +
            ".");
    }
}

}  // namespace quorvane
