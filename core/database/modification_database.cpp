#include "core/database/modification_database.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "core/base/os_utils.h"

namespace quorvane {
namespace {

using sqlite3x::database_error;
using sqlite3x::SqlCommand;
using sqlite3x::SqlReader;

const std::string kRequiredVersion = "5";

// What the registry fill reads, made on the connection by every complete open, in this order.
// They live in memory ("pragma temp_store=2") until the connection closes.
const char* const kTemporaryObjects[] = {
    "create temporary table temp_names as select * from xlation_names where 1 = 2; ",
    "create temporary table temp_ids as select * from xlation_ids where 1 = 2; ",
    "create temporary table temp_keys as select name as terminal_endpoint, name as key from "
    "xlation_names where 1 = 2; ",
    "create temporary view mods_v as select mod.primary_name, mod.structure,        "
    "mod.residue_code, mod.terminal_endpoint,        uniprot_name, uniprot_name_dform, "
    "gpmaw_name,        structure_key, structure_key_dform, mod.id       from modifications "
    "mod  where id in (select id from temp_ids)    and is_enabled = 'Y'; ",
    "create temporary view altnames_v as select amn.alternative_name, "
    "md.primary_name,        md.terminal_endpoint, transform   from alt_mod_names amn        "
    "inner join modifications md on md.id = amn.modification_id  where md.id in (select id "
    "from temp_ids)    and amn.is_enabled = 'Y'    and md.is_enabled = 'Y'; ",
    "create temporary view uniterms_v as select utn.name,        md_t.primary_name as "
    "terminal_mod_name, md_t.terminal_endpoint,        utn.residue_code, md_r.primary_name "
    "as residue_mod_name,        utn.residue_transform, utn.id   from uniprot_terminal_names "
    "utn        inner join modifications md_t on md_t.id = utn.terminal_mod_id        left "
    "outer join modifications md_r on md_r.id = utn.residue_mod_id and utn.residue_mod_id <> "
    "''  where md_t.id in (select id from temp_ids)    and utn.is_enabled = 'Y'    and "
    "md_t.is_enabled = 'Y'    and (md_r.is_enabled = 'Y' or md_r.id is null); ",
    "create temporary view keymap_v as select mod.primary_name, mod.structure,        "
    "mod.residue_code, mod.terminal_endpoint,        uniprot_name, uniprot_name_dform, "
    "gpmaw_name,        structure_key, structure_key_dform, mod.id       from modifications "
    "mod  where id in        (          select id from modifications mod_inner              join "
    "temp_keys on (                   (temp_keys.key = mod_inner.structure_key and "
    "temp_keys.terminal_endpoint = mod_inner.terminal_endpoint)                or "
    "(temp_keys.key = mod_inner.structure_key_dform and temp_keys.terminal_endpoint = ' ' "
    "and mod_inner.terminal_endpoint = ' ')               )            where "
    "mod_inner.is_enabled = 'Y'       );  "};

const char* const kTemporaryObjectNames[][2] = {
    {"view", "keymap_v"},   {"view", "uniterms_v"}, {"view", "altnames_v"}, {"view", "mods_v"},
    {"table", "temp_keys"}, {"table", "temp_ids"},  {"table", "temp_names"}};

void connect(ModificationDatabase& database) {
    if (!file_exists(database.file_name)) {
        throw std::runtime_error("Vantrel Desktop database file '" + database.file_name +
                                 "' does not exist.");
    }
    database.connection =
        sqlite3x::open(database.file_name, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    try {
        sqlite3x::set_busy_timeout(database.connection);
        execute_sql("pragma foreign_keys = ON; ");
        execute_sql("pragma temp_store=2; ");
        // Room for the pages of a database of many thousand modifications (taken as pages are
        // read), so that a registry fill does not read the same pages from the file again.
        execute_sql("pragma cache_size = -32768; ");
    } catch (const database_error& error) {
        // A connection without its settings must not be taken up by the next open.
        sqlite3x::close(database.connection);
        throw_naming_damage(error, database.file_name);
    } catch (...) {
        // A connection without its settings must not be taken up by the next open.
        sqlite3x::close(database.connection);
        throw;
    }
}

void check_version(ModificationDatabase& database) {
    refuse_damaged_database_file(database.connection, database.file_name);
    SqlCommand select(database.connection, "select version_string from database_version; ");
    SqlReader reader = select.open_reader();
    if (!reader.read()) {
        throw std::runtime_error("No data in version table DATABASE_VERSION.");
    }
    const std::string version = reader.get_text(0);
    if (version != kRequiredVersion) {
        throw std::runtime_error(
            "The database is version '" + version +
            "'. This version of Vantrel requires a database that is version '" + kRequiredVersion +
            "'. However, if you only need to export data, this version of Vantrel can export "
            "data from databases of version '3', '4', and '5' via the export API.");
    }
}

// Folder and file part of the database's name: the folder ends with '/', a bare name lies
// in "./".
std::pair<std::string, std::string> split_file_name(const std::string& file_name) {
    const auto slash = file_name.rfind('/');
    if (slash == std::string::npos) {
        return {"./", file_name};
    }
    return {file_name.substr(0, slash + 1), file_name.substr(slash + 1)};
}

void start_monitor(ModificationDatabase& database) {
    database.monitor.reset();
    // A failure of the monitor that this one replaces is no longer news.
    database.monitor_crashed.store(false, std::memory_order_release);
    const auto [directory, file] = split_file_name(database.file_name);
    auto monitor = std::make_unique<FileMonitor>(directory, file, &database.changed,
                                                 &database.monitor_crashed);
    monitor->start();
    database.monitor = std::move(monitor);
}

// Undoes a complete open that failed after connecting, so that the next complete open starts
// on a clean connection instead of failing on the objects this one left behind.
void abandon_open(ModificationDatabase& database) {
    if (database.monitor) {
        database.monitor->stop();
        database.monitor->join();
    }
    database.kept_statements.clear();
    if (sqlite3_close(database.connection) == SQLITE_OK) {
        database.connection = nullptr;
        return;
    }
    // Statements of other users are still prepared on the connection: keep it, without
    // the temporary objects.
    for (const auto& [kind, name] : kTemporaryObjectNames) {
        sqlite3_exec(database.connection,
                     (std::string("drop ") + kind + " if exists temp." + name + ";").c_str(),
                     nullptr, nullptr, nullptr);
    }
}

}  // namespace

ModificationDatabase::~ModificationDatabase() {
    monitor.reset();
    kept_statements.clear();
    sqlite3x::close(connection);
}

std::string ModificationDatabase::monitor_error_text() const {
    return monitor ? monitor->error_text() : std::string();
}

ModificationDatabase& modification_database() {
    static ModificationDatabase database;
    return database;
}

void open_modification_database(bool complete) {
    ModificationDatabase& database = modification_database();
    if (database.open) {
        return;
    }
    if (database.connection == nullptr) {
        connect(database);
    }
    if (!complete) {
        return;
    }
    // A refused version keeps the connection: the SQL pass-through may still read the file.
    check_version(database);
    try {
        for (const char* statement : kTemporaryObjects) {
            execute_sql(statement);
        }
        if (database.monitored) {
            start_monitor(database);
        }
    } catch (const std::exception& error) {
        const std::string message = std::string("Opening modification database: ") + error.what();
        abandon_open(database);
        throw std::runtime_error(message);
    }
    database.open = true;
}

void close_modification_database() {
    ModificationDatabase& database = modification_database();
    database.kept_statements.clear();
    if (database.connection != nullptr) {
        if (sqlite3_close(database.connection) != SQLITE_OK) {
            throw database_error(sqlite3_errmsg(database.connection));
        }
        database.connection = nullptr;
        database.open = false;
    }
    if (database.monitor) {
        database.monitor->stop();
        database.monitor->join();
    }
    // What the stopped monitor saw concerns a file no longer open (its folder may have gone
    // since); the file opened next is watched anew.
    database.monitor_crashed.store(false, std::memory_order_release);
}

void refuse_damaged_database_file(sqlite3x::SqlConnection& connection,
                                  const std::string& file_name) {
    try {
        SqlCommand pages(connection, "pragma page_count; ");
        SqlReader reader = pages.open_reader();
        if (reader.read() && reader.get_text(0) == "0") {
            throw database_error(std::string(sqlite3_errstr(SQLITE_CORRUPT)) +
                                 " (the file is empty)");
        }
        SqlCommand schema(connection, "select count(*) from sqlite_master; ");
        schema.open_reader().read();
    } catch (const database_error& error) {
        throw_naming_damage(error, file_name);
    }
}

void throw_naming_damage(const sqlite3x::database_error& error, const std::string& file_name) {
    const std::string reason = error.what();
    if (reason.find(sqlite3_errstr(SQLITE_CORRUPT)) == std::string::npos &&
        reason.find(sqlite3_errstr(SQLITE_NOTADB)) == std::string::npos) {
        throw error;
    }
    throw database_error("The modification database \"" + file_name +
                         "\" cannot be read: it is damaged, or it is no database of this "
                         "program. SQLite's reason: " +
                         reason);
}

SqlCommand& kept_statement(const char* sql) {
    ModificationDatabase& database = modification_database();
    return database.kept_statements.get(database.connection, sql);
}

void execute_sql(const std::string& sql) {
    SqlCommand(modification_database().connection, sql).execute();
}

}  // namespace quorvane
