#pragma once
// Upgrading a modification database of schema version 4 to version 5, and the one known
// correction of the shipped UniProt terminal names. Both work through the core library's SQL
// pass-through, which opens a database without its version check.
//
// Upgrade: a consistent backup beside the database ("VACUUM INTO", never a file copy of a live
// database), then in one immediate transaction: new structure keys for every modification
// (computed by the core library), the molfile column renamed to "STRUCTURE" with ALTER TABLE
// (so that views and other references follow it), a check of the columns and of the whole
// file, version "5"; then commit, and a complete open by the core library as proof. Any
// failure before the commit rolls everything back: the database stays as it was.

#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace quorvane::client {
class CoreLibrary;
}

namespace quorvane::setup {

using ProgressReport = std::function<void(const std::string& text)>;

struct UpgradeResult {
    std::string backup_file;
    std::vector<std::string> warnings;  // what failed after the commit (the final vacuum)
};

// <folder>/BackupBeforeUpgrade_YYYY-MM-DD_HH-NN-SS_<file name> for the database path.
std::string UpgradeBackupFileName(const std::string& database, const std::tm& local_time);

// Upgrades the database at the path, which becomes the core library's database. Progress gets
// the step texts. Throws client::ClientError with a message that says whether the database was
// changed (it never is when the upgrade fails).
UpgradeResult UpgradeDatabase(client::CoreLibrary& core, const std::string& database,
                              const ProgressReport& progress, std::time_t now = std::time(nullptr));

// The correction of the UniProt terminal name "Asparagine amide" (residue code D to N), only
// when the record is still exactly as shipped. Work on the core library's current database.
bool CheckTerminalNameRecord(client::CoreLibrary& core);
// Checks and corrects in one transaction; returns whether it corrected.
bool CorrectTerminalNameRecord(client::CoreLibrary& core);

}  // namespace quorvane::setup
