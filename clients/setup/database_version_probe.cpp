/*
 * Runs the prober with the version and the database path as its arguments, and maps its exit code
 * to an answer: 0 is same and 1 is other. Any other code, or a ClientError from starting or
 * waiting on the prober, gives unknown with a message naming the database.
 */
#include "clients/setup/database_version_probe.h"

#include <chrono>

#include "clients/shared/client_error.h"
#include "clients/shared/shell_utils.h"

namespace quorvane::setup {

namespace {

// The prober waits two seconds for a lock itself; this only catches one that hangs.
constexpr std::chrono::milliseconds kProbeTimeLimit{30000};

}  // namespace

VersionProbe ProbeDatabaseVersion(const std::string& prober, const std::string& version,
                                  const std::string& database) {
    const std::string failed =
        "Failed to do a database version check on database file \"" + database + "\".";
    std::int64_t code = 2;
    try {
        code = client::RunCommandLine(prober, {version, database}, true, kProbeTimeLimit);
    } catch (const client::ClientError& error) {
        return {VersionAnswer::unknown, failed + " " + error.what()};
    }
    if (code == 0) {
        return {VersionAnswer::same, {}};
    }
    if (code == 1) {
        return {VersionAnswer::other, {}};
    }
    return {VersionAnswer::unknown, failed};
}

}  // namespace quorvane::setup
