#pragma once
// Asks the prober program schema_gauge whether a database has a schema version. Only a
// definite answer counts: a prober that cannot be started, runs too long or cannot tell
// (a locked or damaged file) gives "unknown", never "other", so that no caller moves a
// database aside on a failed probe.

#include <string>

namespace quorvane::setup {

enum class VersionAnswer { same, other, unknown };

struct VersionProbe {
    VersionAnswer answer = VersionAnswer::unknown;
    std::string message;  // why the answer is unknown
};

// The prober's file name beside the setup program.
inline constexpr const char* kSchemaGaugeProgram = "schema_gauge";

VersionProbe ProbeDatabaseVersion(const std::string& prober, const std::string& version,
                                  const std::string& database);

}  // namespace quorvane::setup
