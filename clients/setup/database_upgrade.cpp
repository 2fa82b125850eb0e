/*
 * Upgrades a modification database in place through the core library's SQL statement calls, and
 * corrects one terminal-name record. UpgradeDatabase checks that the path is a regular file,
 * writes a VACUUM INTO backup, and then runs one immediate transaction. Inside it, the structure
 * key of every modification with a non-empty id is computed, then all keys are written, the
 * molfile column is renamed, the schema and file are checked, and the version is set. After the
 * commit it compacts the file and opens it again through the core library. The helpers share fixed
 * statement handle numbers, so a new prepare on a handle replaces whatever that handle held.
 */
#include "clients/setup/database_upgrade.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "clients/shared/client_error.h"
#include "clients/shared/core_library.h"

namespace quorvane::setup {

namespace {

// Statement handles of the pass-through.
constexpr int kSelectHandle = 0;
constexpr int kUpdateHandle = 1;
constexpr int kVersionHandle = 2;
constexpr int kSchemaHandle = 3;
// Transaction control, the backup and the final vacuum use a handle of their own in
// UpgradeDatabase, so beginning or committing never replaces the select, update, version or schema
// statements.
constexpr int kTransactionHandle = 10;

// Written into database_version only after check_schema has passed, inside the same transaction.
const char* const kNewVersion = "5";
const char* const kTerminalNameId = "48AE9F53CCE8492D8D58186110F6A96F";
// Compared as a whole with the pipe-joined row that CheckTerminalNameRecord builds; a difference
// in any of the six fields means no correction is due.
const char* const kShippedWrongState = "Asparagine amide|6AB9D0A0EB4A41A1B369B2454DB6DF2F|D|||N";

// One modification's id and the two results of the core library's key check, held until the select
// has been closed and the updates can run.
struct ModificationKeys {
    std::string id;
    std::string structure_key;
    std::string dform_structure_key;
};

// Prepare and execute a non-select statement on one handle; any error from either call propagates
// to the caller.
void run(client::CoreLibrary& core, int handle, const std::string& sql) {
    core.CoreSqlPrepareStatement(handle, sql);
    core.CoreSqlExecDml(handle);
}

// Runs a select and hands each row to the reader; the select is closed also on failure.
template <class Reader>
void select_rows(client::CoreLibrary& core, int handle, const std::string& sql, Reader&& read_row) {
    core.CoreSqlPrepareStatement(handle, sql);
    core.CoreSqlExecSelect(handle);
    try {
        while (core.CoreSqlNextRecord(handle)) {
            read_row();
        }
    } catch (...) {
        core.CoreSqlCloseSelect(handle);
        throw;
    }
    core.CoreSqlCloseSelect(handle);
}

// lstat does not follow symbolic links, so even a dangling link at the backup name counts as
// taken.
bool file_exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// The backup name comes from the local time of the caller's now, which lets a caller predict the
// name exactly.
std::string make_backup(client::CoreLibrary& core, const std::string& database, std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    const std::string backup = UpgradeBackupFileName(database, local);
    try {
        // An existing file is refused rather than overwritten, so an earlier backup made in the
        // same second is kept.
        if (file_exists(backup)) {
            throw client::ClientError("\"" + backup + "\" exists.");
        }
        // The file name is bound as a parameter, so no quoting of the path is needed in the SQL.
        core.CoreSqlPrepareStatement(kTransactionHandle, "vacuum into ?;");
        core.CoreSqlBindString(kTransactionHandle, 1, backup, false);
        core.CoreSqlExecDml(kTransactionHandle);
    } catch (const client::ClientError& error) {
        throw client::ClientError(
            std::string("Unable to create backup copy of your database - cannot upgrade it.\n\n") +
            error.what());
    }
    return backup;
}

std::vector<ModificationKeys> calculate_structure_keys(client::CoreLibrary& core) {
    std::vector<ModificationKeys> keys;
    select_rows(core, kSelectHandle,
                "select id, primary_name, molfile from modifications where id <> '';", [&] {
                    const std::string id = core.CoreSqlGetString(kSelectHandle, 0);
                    const std::string name = core.CoreSqlGetString(kSelectHandle, 1);
                    try {
                        const client::ModificationDataCheck check = core.CoreCheckModificationData(
                            core.CoreSqlGetString(kSelectHandle, 2), "KEY", ' ');
                        // result1 becomes structure_key and result2 becomes structure_key_dform.
                        keys.push_back({id, check.result1, check.result2});
                    } catch (const client::ClientError& error) {
                        throw client::ClientError("The structure key of the modification \"" +
                                                  name + "\" (id " + id +
                                                  ") cannot be computed: " + error.what());
                    }
                });
    return keys;
}

void save_structure_keys(client::CoreLibrary& core, const std::vector<ModificationKeys>& keys) {
    // Prepared once and rebound for each row; with no keys, nothing is executed.
    core.CoreSqlPrepareStatement(
        kUpdateHandle,
        "update modifications set structure_key = ?, structure_key_dform = ? where id = ?;");
    for (const ModificationKeys& row : keys) {
        core.CoreSqlBindString(kUpdateHandle, 1, row.structure_key, true);
        core.CoreSqlBindString(kUpdateHandle, 2, row.dform_structure_key, true);
        core.CoreSqlBindString(kUpdateHandle, 3, row.id, true);
        core.CoreSqlExecDml(kUpdateHandle);
    }
}

std::string upper(std::string text) {
    // Each char is converted to unsigned char before toupper, which is undefined for negative
    // values other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The stored schema must now name the column STRUCTURE and no longer MOLFILE, and the whole
// file must pass SQLite's own check, before the version says 5.
void check_schema(client::CoreLibrary& core) {
    bool has_structure = false;
    bool has_molfile = false;
    select_rows(core, kSchemaHandle, "pragma table_info(modifications);", [&] {
        const std::string column = core.CoreSqlGetString(kSchemaHandle, 1);
        // STRUCTURE is matched exactly, since the rename writes that quoted name, while MOLFILE is
        // matched in any case so that any leftover spelling fails the check.
        has_structure = has_structure || column == "STRUCTURE";
        has_molfile = has_molfile || upper(column) == "MOLFILE";
    });
    if (!has_structure || has_molfile) {
        throw client::ClientError(
            "The modifications table does not have the column STRUCTURE after the "
            "rename.");
    }
    std::string problems;
    select_rows(core, kSchemaHandle, "pragma integrity_check;", [&] {
        const std::string line = core.CoreSqlGetString(kSchemaHandle, 0);
        // integrity_check returns the single row "ok" when the file is sound; otherwise each
        // reported line is collected.
        if (line != "ok") {
            problems += "\n" + line;
        }
    });
    if (!problems.empty()) {
        throw client::ClientError("The database fails its integrity check:" + problems);
    }
}

void set_schema_version(client::CoreLibrary& core) {
    // ALTER TABLE rename also rewrites views that name the old column; it runs inside the caller's
    // transaction, so a later failure undoes it.
    run(core, kSchemaHandle, "alter table modifications rename column molfile to \"STRUCTURE\";");
    check_schema(core);
    core.CoreSqlPrepareStatement(kVersionHandle, "update database_version set version_string = ?;");
    // A trigger or other failure on this update still lands before the commit and rolls back the
    // keys and the rename with it.
    core.CoreSqlBindString(kVersionHandle, 1, kNewVersion, false);
    core.CoreSqlExecDml(kVersionHandle);
}

void rollback(client::CoreLibrary& core, int handle) {
    try {
        run(core, handle, "rollback transaction;");
    } catch (const client::ClientError&) {
        // Nothing was begun, or SQLite already rolled back: the database is as it was.
    }
}

}  // namespace

std::string UpgradeBackupFileName(const std::string& database, const std::tm& local_time) {
    const std::size_t slash = database.rfind('/');
    // With no slash, the folder is empty and the backup lands beside a relative path; otherwise
    // the folder keeps its trailing slash.
    const std::string folder = slash == std::string::npos ? "" : database.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? database : database.substr(slash + 1);
    char stamp[80];
    // tm_year counts from 1900 and tm_mon from 0: tm_year 126, tm_mon 2, tm_mday 4 and 05:06:07
    // give "2026-03-04_05-06-07".
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d-%02d-%02d", local_time.tm_year + 1900,
                  local_time.tm_mon + 1, local_time.tm_mday, local_time.tm_hour, local_time.tm_min,
                  local_time.tm_sec);
    return folder + "BackupBeforeUpgrade_" + stamp + "_" + name;
}

UpgradeResult UpgradeDatabase(client::CoreLibrary& core, const std::string& database,
                              const ProgressReport& progress, std::time_t now) {
    // A default-constructed ProgressReport is allowed and simply gets no texts.
    const auto report = [&](const std::string& text) {
        if (progress) {
            progress(text);
        }
    };
    report("Upgrading your database...");
    struct stat info {};
    // stat follows links, so a link to a regular file is accepted, while a folder or a missing
    // path is refused before anything is opened.
    if (stat(database.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throw client::ClientError("There is no database \"" + database + "\" to upgrade.");
    }
    // The backup's vacuum runs on the core library's database, so the path must be set before
    // make_backup.
    core.CoreSetDbFilename(database);
    UpgradeResult result;
    result.backup_file = make_backup(core, database, now);
    try {
        // An immediate transaction takes the write lock at its start, so no other writer can slip
        // in between reading the rows and updating them.
        run(core, kTransactionHandle, "begin immediate transaction;");
        report("DB upgrade: Calculating new structure keys...");
        const std::vector<ModificationKeys> keys = calculate_structure_keys(core);
        report("DB upgrade: Saving new structure keys...");
        save_structure_keys(core, keys);
        report("Finalizing DB upgrade...");
        set_schema_version(core);
        run(core, kTransactionHandle, "commit transaction;");
    } catch (const client::ClientError& error) {
        // The rollback comes first, so the message's claim that the database is unchanged holds
        // when it is thrown.
        rollback(core, kTransactionHandle);
        throw client::ClientError(std::string("Your database could not be upgraded: ") +
                                  error.what() +
                                  "\n\nThe database was left unchanged; a backup copy is in \"" +
                                  result.backup_file + "\".");
    }
    // Committed: a failing vacuum only leaves the file larger than it needs to be.
    try {
        // SQLite refuses VACUUM inside a transaction, so compaction can only follow the commit.
        run(core, kTransactionHandle, "vacuum;");
    } catch (const client::ClientError& error) {
        result.warnings.push_back(std::string("The upgraded database could not be compacted: ") +
                                  error.what());
    }
    // Proof: a fresh complete open (version check, the library's views on the new column).
    try {
        // Setting the file name again makes the core library open the file afresh; a failure here
        // is thrown rather than warned about, with the backup path for recovery.
        core.CoreSetDbFilename(database);
        core.CoreDupcheckModificationKeys("", "", "", "-", ' ');
    } catch (const client::ClientError& error) {
        throw client::ClientError(
            std::string("Your database was upgraded, but the core library cannot "
                        "open it: ") +
            error.what() + "\n\nThe database before the upgrade is in \"" + result.backup_file +
            "\".");
    }
    report("Database upgraded successfully.");
    return result;
}

bool CheckTerminalNameRecord(client::CoreLibrary& core) {
    std::string state;
    core.CoreSqlPrepareStatement(
        kSelectHandle,
        "select name || '|' || terminal_mod_id || '|' || residue_code || '|' || "
        "residue_mod_id || '|' || residue_transform || '|' || is_local_edit "
        "from uniprot_terminal_names where id = ?;");
    core.CoreSqlBindString(kSelectHandle, 1, kTerminalNameId, false);
    core.CoreSqlExecSelect(kSelectHandle);
    // With no record, state stays empty and cannot equal the shipped text, so the result is false.
    if (core.CoreSqlNextRecord(kSelectHandle)) {
        state = core.CoreSqlGetString(kSelectHandle, 0);
    }
    core.CoreSqlCloseSelect(kSelectHandle);
    return state == kShippedWrongState;
}

// The transaction uses the update handle because the select handle is needed for the check and
// then reused for the update after the check has closed its select.
bool CorrectTerminalNameRecord(client::CoreLibrary& core) {
    // Checked inside the write transaction, so nothing can change the record in between.
    run(core, kUpdateHandle, "begin immediate transaction;");
    try {
        const bool due = CheckTerminalNameRecord(core);
        if (due) {
            core.CoreSqlPrepareStatement(
                kSelectHandle,
                "update uniprot_terminal_names set residue_code = 'N' where id = ?;");
            core.CoreSqlBindString(kSelectHandle, 1, kTerminalNameId, false);
            core.CoreSqlExecDml(kSelectHandle);
        }
        run(core, kUpdateHandle, "commit transaction;");
        // After a correction the record no longer matches, so every later call returns false
        // without writing.
        return due;
    } catch (const client::ClientError&) {
        // The original error is rethrown unchanged after the rollback.
        rollback(core, kUpdateHandle);
        throw;
    }
}

}  // namespace quorvane::setup
