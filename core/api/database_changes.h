#pragma once
// What the protein functions do before they read their arguments: take note of writes to the
// modification database by other programs, and of a change monitor that has failed.

namespace quorvane {

// Builds the database state on first use. When the change monitor has seen a write, clears
// the modification registry (it refills from the database on demand) and lowers the flag.
// When the monitor has failed, lowers that flag and throws std::runtime_error with the
// monitor's text; a change seen before the failure has been taken note of by then.
void check_database_changes();

}  // namespace quorvane
