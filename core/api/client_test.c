/*
 * Drives libvantrel_desktop.so.5 as a client program does: loads it with dlopen, binds every
 * export by name and calls the exports with real database files. What the library wrote is
 * checked through a connection of the test's own.
 *
 *   api_client_test LIBRARY EXPORT_LIST
 */
#define _POSIX_C_SOURCE 200809L

#include <dlfcn.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "core/api/vantrel_desktop.h"

#define CLIENT_TEST_FILE "client_test.c"
#include "core/api/client_test_support.h"

#ifndef VANTREL_MOD_DATABASE_SCHEMA
#error "VANTREL_MOD_DATABASE_SCHEMA must name core/database/schema.sql"
#endif

/* The exports, bound by name. */
static struct {
    void* handle;
    /* Each member takes the pointer type of the header's declaration through __typeof__, so every
       call through api is checked against the header's prototype at compile time; BIND fills the
       member whose name follows the "VntlDsk_" prefix of the export. */
    __typeof__(&VntlDsk_version_string) version_string;
    __typeof__(&VntlDsk_latest_error_message) latest_error_message;
    __typeof__(&VntlDsk_reset) reset;
    __typeof__(&VntlDsk_set_db_filename) set_db_filename;
    __typeof__(&VntlDsk_sql_prepare_statement) sql_prepare_statement;
    __typeof__(&VntlDsk_sql_bindstring) sql_bindstring;
    __typeof__(&VntlDsk_sql_binddouble) sql_binddouble;
    __typeof__(&VntlDsk_sql_exec_dml) sql_exec_dml;
    __typeof__(&VntlDsk_sql_exec_select) sql_exec_select;
    __typeof__(&VntlDsk_sql_nextrecord) sql_nextrecord;
    __typeof__(&VntlDsk_sql_getstring) sql_getstring;
    __typeof__(&VntlDsk_sql_getdouble) sql_getdouble;
    __typeof__(&VntlDsk_sql_close_select) sql_close_select;
    __typeof__(&VntlDsk_begin_import) begin_import;
    __typeof__(&VntlDsk_import_record) import_record;
    __typeof__(&VntlDsk_end_import) end_import;
    __typeof__(&VntlDsk_export_database_to_file) export_database_to_file;
    __typeof__(&VntlDsk_export_database_to_file2) export_database_to_file2;
} api;

/* Both are set from argv in main before the first load_library, and load_library reads
   library_file on every reload. */
static const char* library_file;
static const char* export_list;

/* Resolves one export or ends the whole run with status 1: a missing symbol is not counted as a
   failed check, because nothing after it could be called. */
static void* lookup(const char* name) {
    void* address = dlsym(api.handle, name);
    if (address == NULL) {
        fprintf(stderr, "client_test.c: no export %s: %s\n", name, dlerror());
        exit(1);
    }
    return address;
}

/* POSIX lets a data pointer from dlsym be copied into a function pointer. */
#define BIND(member)                                      \
    do {                                                  \
        void* address = lookup("VntlDsk_" #member);       \
        memcpy(&api.member, &address, sizeof api.member); \
    } while (0)

/* RTLD_NOW resolves every undefined symbol of the library at load time, so a missing dependency
   fails here and not in the middle of a test. The function runs again after each unload_library,
   and every run rebinds all members. */
static void load_library(void) {
    api.handle = dlopen(library_file, RTLD_NOW | RTLD_LOCAL);
    if (api.handle == NULL) {
        fprintf(stderr, "client_test.c: cannot load %s: %s\n", library_file, dlerror());
        exit(1);
    }
    BIND(version_string);
    BIND(latest_error_message);
    BIND(reset);
    BIND(set_db_filename);
    BIND(sql_prepare_statement);
    BIND(sql_bindstring);
    BIND(sql_binddouble);
    BIND(sql_exec_dml);
    BIND(sql_exec_select);
    BIND(sql_nextrecord);
    BIND(sql_getstring);
    BIND(sql_getdouble);
    BIND(sql_close_select);
    BIND(begin_import);
    BIND(import_record);
    BIND(end_import);
    BIND(export_database_to_file);
    BIND(export_database_to_file2);
}

/* The bound pointers point into the unloaded image, so api is zeroed and load_library must run
   before the next call through it. */
static void unload_library(void) {
    CHECK(dlclose(api.handle) == 0);
    memset(&api, 0, sizeof api);
}

/* Expects the status -1 and the latest error text. */
static void check_failure(int status, const char* expected, int line) {
    /* The line passed in is the caller's, so a failed expectation names the test line and not this
       one. */
    check(status == -1, "status -1", line);
    check_text(api.latest_error_message(), expected, line);
}

/* __LINE__ expands where the macro is used, which is the test line that check_failure reports. */
#define CHECK_FAILURE(status, expected) check_failure((status), (expected), __LINE__)
#define CHECK_OK(status) CHECK((status) == 0)

/* Files. */

static char folder[] = "/tmp/vantrel_api_XXXXXX";
/* Four rotating buffers of 512 bytes each; longer paths are cut short by snprintf. */
static char path_buffer[4][512];

/* The name of a file in the test's folder; four at a time stay valid. */
static const char* file_in_folder(const char* name) {
    /* The counter only grows and picks its buffer modulo 4, so the fifth call overwrites the path
       returned by the first call; a caller that needs a path longer must copy it. */
    static int next;
    char* path = path_buffer[next++ % 4];
    snprintf(path, sizeof path_buffer[0], "%s/%s", folder, name);
    return path;
}

/* Runs SQL on the file through the test's own connection. */
static void run_sql(const char* file, const char* sql) {
    /* sqlite3_exec runs every statement in the text, so a whole schema file runs in one call.
       sqlite3_open creates a missing file, which is how make_database makes a new database. When
       the open fails, error stays NULL and the connection's own message is printed. */
    sqlite3* connection = NULL;
    char* error = NULL;
    if (sqlite3_open(file, &connection) != SQLITE_OK ||
        sqlite3_exec(connection, sql, NULL, NULL, &error) != SQLITE_OK) {
        fprintf(stderr, "client_test.c: SQL on %s failed: %s\n", file,
                error != NULL ? error : sqlite3_errmsg(connection));
        exit(1);
    }
    sqlite3_close(connection);
}

/* The first column of the first row of a select, read through the test's own connection. */
static const char* query(const char* file, const char* sql) {
    /* The result lives in one static buffer and is overwritten by the next query. It is "(no row)"
       when the select yields nothing and "(null)" when the first column is NULL; any failure to
       open or prepare ends the run. */
    static char value[256];
    sqlite3* connection = NULL;
    sqlite3_stmt* statement = NULL;
    strcpy(value, "(no row)");
    if (sqlite3_open(file, &connection) != SQLITE_OK ||
        sqlite3_prepare_v2(connection, sql, -1, &statement, NULL) != SQLITE_OK) {
        fprintf(stderr, "client_test.c: query on %s failed: %s\n", file,
                sqlite3_errmsg(connection));
        exit(1);
    }
    if (sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        snprintf(value, sizeof value, "%s", text != NULL ? (const char*)text : "(null)");
    }
    sqlite3_finalize(statement);
    sqlite3_close(connection);
    return value;
}

/* Builds a fresh database through the test's own connection: the schema text first, then every row
   of database_version gets the given version text, which is put into the SQL as it stands. */
static void make_database(const char* file, const char* version) {
    char* schema = read_file(VANTREL_MOD_DATABASE_SCHEMA);
    char update[128];
    run_sql(file, schema);
    free(schema);
    snprintf(update, sizeof update, "update database_version set version_string = '%s';", version);
    run_sql(file, update);
}

/* Every name of the export list resolves. */
static void test_export_list_binds(void) {
    /* strtok skips runs of newlines, so blank lines never reach the loop body; lines starting with
       '#' are skipped as comments. */
    char* list = read_file(export_list);
    int names = 0;
    for (char* line = strtok(list, "\n"); line != NULL; line = strtok(NULL, "\n")) {
        if (line[0] == '#' || line[0] == '\0') {
            continue;
        }
        ++names;
        /* Calls dlsym directly rather than lookup, so an unresolved name counts as one failed
           check and the rest of the list is still tried. */
        check(dlsym(api.handle, line) != NULL, line, __LINE__);
    }
    /* Without this, an empty or all-comment list would pass without checking a single export. */
    CHECK(names > 0);
    free(list);
}

static void test_version_and_latest_error(void) {
    char expected_start[128];
    char sqlite_credit[64];
    char* first;
    const char* second;

    /* Nothing has called the library since it was loaded, so no error text exists yet. */
    CHECK_TEXT(api.latest_error_message(), "");

    /* Copied because the second call may hand back the same buffer; comparing the copy with the
       second result shows the text is identical across calls. */
    first = strdup(api.version_string());
    second = api.version_string();
    CHECK_TEXT(second, first);
    /* The expected opening depends on the pointer size of this build: 8-byte pointers expect
       "64-bit", anything else "32-bit". */
    snprintf(expected_start, sizeof expected_start,
             "Quorvane Vantrel Desktop V2.4 2016-09-10 (r4058, Production, %s).\n\n",
             sizeof(void*) == 8 ? "64-bit" : "32-bit");
    CHECK(strncmp(first, expected_start, strlen(expected_start)) == 0);
    /* The credits name the InChI library that is loaded and the SQLite in use. */
    CHECK(strstr(first, "InChI library 1.07") != NULL);
    /* The trailing space keeps a version that is only a prefix of the reported one from matching,
       so the library must report exactly the SQLite version the test itself links. */
    snprintf(sqlite_credit, sizeof sqlite_credit, "SQLite %s ", sqlite3_libversion());
    CHECK(strstr(first, sqlite_credit) != NULL);
    /* The text must end with a newline. */
    CHECK(first[strlen(first) - 1] == '\n');
    free(first);

    /* A failure sets the text, a success keeps it, a reset empties it. */
    CHECK_FAILURE(api.set_db_filename(NULL, 1),
                  "class std::invalid_argument: The file name given to VntlDsk_set_db_filename "
                  "is a null pointer.");
    /* Closing a select on a slot that never ran one succeeds, and the next check shows that this
       success leaves the failure text in place. */
    CHECK_OK(api.sql_close_select(0));
    CHECK(strncmp(api.latest_error_message(), "class ", 6) == 0);
    api.reset();
    CHECK_TEXT(api.latest_error_message(), "");
}

/* The texts the library reports: an index outside the slot table, a slot holding no prepared
   statement, and a read with no select running. */
static const char* const kBadHandle = "class std::out_of_range: invalid vector<T> subscript";
static const char* const kNotPrepared =
    "class std::runtime_error: You cannot use a SQL statement that is not prepared.";
static const char* const kNoSelect =
    "class std::runtime_error: You cannot read data from a SQL select statement that has not "
    "executed / You cannot read data after executing a DML statement.";

/* The file name is kept byte for byte as given, and only a different name or flag switches. */
static void test_database_file_name(void) {
    /* No further file_in_folder call follows in this function, so both paths stay valid until it
       returns. */
    const char* database = file_in_folder("mods.database");
    const char* missing = file_in_folder("missing.database");
    char doubled_slash[600];
    char message[700];
    const char* text;
    /* Sentinel values that no successful call leaves behind, so a call that writes nothing fails
       the checks. */
    int length = -1;
    unsigned char has_row = 9;

    make_database(database, "5");

    /* Naming a missing file succeeds; the missing file is only reported when a statement needs the
       connection. */
    CHECK_OK(api.set_db_filename(missing, 1));
    snprintf(message, sizeof message,
             "class std::runtime_error: Vantrel Desktop database file '%s' does not exist.",
             missing);
    /* The reported text contains the name exactly as it was given. */
    CHECK_FAILURE(api.sql_prepare_statement(0, "select 1;"), message);
    /* The same name and flag again: nothing happens, not even the reset. */
    CHECK_OK(api.set_db_filename(missing, 1));
    CHECK_TEXT(api.latest_error_message(), message);
    /* Only the low byte of the flag counts: 0x101 is the same flag. */
    CHECK_OK(api.set_db_filename(missing, 0x101));
    CHECK_TEXT(api.latest_error_message(), message);
    /* Another name switches, and the switch resets. */
    CHECK_OK(api.set_db_filename(database, 1));
    CHECK_TEXT(api.latest_error_message(), "");

    /* The name with its '/' reached the file: the version row of the new database reads. */
    CHECK_OK(api.sql_prepare_statement(0, "select version_string from database_version;"));
    CHECK_OK(api.sql_exec_select(0));
    CHECK_OK(api.sql_nextrecord(0, &has_row));
    CHECK(has_row == 1);
    CHECK_OK(api.sql_getstring(0, 0, &text, &length));
    CHECK_TEXT(text, "5");
    CHECK(length == 1);
    CHECK_OK(api.sql_close_select(0));

    /* The statements belong to the connection that a switch closes: with one prepared and its
       select running, the switch goes through, and the handle is then not prepared. A name that
       differs only in its bytes ("//") is another name. */
    snprintf(doubled_slash, sizeof doubled_slash, "%s//mods.database", folder);
    /* The statement prepared above is still in slot 0 after close_select, so it executes again
       without a new prepare. */
    CHECK_OK(api.sql_exec_select(0));
    CHECK_OK(api.sql_nextrecord(0, &has_row));
    CHECK(has_row == 1);
    /* Although slot 0 is mid-select, the switch succeeds, and the two checks after it show the
       slot lost both its running select and its statement. */
    CHECK_OK(api.set_db_filename(doubled_slash, 1));
    CHECK_TEXT(api.latest_error_message(), "");
    CHECK_FAILURE(api.sql_nextrecord(0, &has_row), kNoSelect);
    CHECK_FAILURE(api.sql_exec_select(0), kNotPrepared);

    /* A refused text leaves the slot empty. */
    CHECK_FAILURE(api.sql_prepare_statement(0, "selec 1;"),
                  "class sqlite3x::database_error: near \"selec\": syntax error");
    /* The failed prepare also left nothing behind for exec_dml to run. */
    CHECK_FAILURE(api.sql_exec_dml(0), kNotPrepared);
    /* This name differs from the doubled-slash one, so the library switches connections again. */
    CHECK_OK(api.set_db_filename(database, 0x100)); /* low byte 0: monitoring off */
    /* A database fresh from make_database holds one row in modifications. */
    CHECK_OK(api.sql_prepare_statement(0, "select count(*) from modifications;"));
    CHECK_OK(api.sql_exec_select(0));
    CHECK_OK(api.sql_nextrecord(0, &has_row));
    CHECK_OK(api.sql_getstring(0, 0, &text, &length));
    CHECK_TEXT(text, "1");
    /* A prepare that SQLite rejects reports SQLite's own message after the class name. */
    CHECK_FAILURE(api.sql_prepare_statement(0, "select * from no_such_table;"),
                  "class sqlite3x::database_error: no such table: no_such_table");
}

/* The first column of the first row of a select through the library. */
static const char* library_query(const char* sql) {
    /* Uses slot 1 and returns "(no row)" when the select yields nothing; otherwise the text
       pointer comes from the library. */
    const char* text = "(no row)";
    int length = 0;
    unsigned char has_row = 0;
    CHECK_OK(api.sql_prepare_statement(1, sql));
    CHECK_OK(api.sql_exec_select(1));
    CHECK_OK(api.sql_nextrecord(1, &has_row));
    if (has_row == 1) {
        CHECK_OK(api.sql_getstring(1, 0, &text, &length));
    }
    return text;
}

/* Database names are file names, also those SQLite would take for a URI or for the in-memory
   database: each reads and writes the file of that name in the current folder, and the file
   "x.db" that a URI would name stays as it was. */
static void test_database_names_are_file_names(void) {
    const char* const names[] = {"file:x.db", "x.db?mode=ro", ":memory:"};
    char written[64];
    char here[512];
    /* The current folder is saved so it can be restored after the relative names below have been
       tried. */
    CHECK(getcwd(here, sizeof here) != NULL);
    /* x.db carries version "4", and each file named like a URI or the in-memory database carries
       "5", so reading "5" proves the library opened the file of that exact name. */
    make_database(file_in_folder("x.db"), "4");
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        make_database(file_in_folder(names[i]), "5");
    }
    /* From here on the bare names resolve to files in the test folder. */
    CHECK(chdir(folder) == 0);
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        /* Each file gets its own name written as its version, so the test's own read of that file
           shows where the library's write went. */
        snprintf(written, sizeof written, "update database_version set version_string = '%s';",
                 names[i]);
        /* Every name differs from the one before, so each call switches; flag 0 is used
           throughout. */
        CHECK_OK(api.set_db_filename(names[i], 0));
        CHECK_TEXT(library_query("select version_string from database_version;"), "5");
        CHECK_OK(api.sql_prepare_statement(2, written));
        CHECK_OK(api.sql_exec_dml(2));
        CHECK_TEXT(query(file_in_folder(names[i]), "select version_string from database_version;"),
                   names[i]);
    }
    CHECK(chdir(here) == 0);
    /* "file:x.db" and "x.db?mode=ro" would both name x.db if taken as URIs; its version is still
       "4", so neither write reached it. */
    CHECK_TEXT(query(file_in_folder("x.db"), "select version_string from database_version;"), "4");
}

/* A database of another version is readable: the pass-through only connects. */
static void test_other_version(void) {
    const char* old = file_in_folder("old.database");
    const char* text;
    int length = 0;
    unsigned char has_row = 0;

    make_database(old, "4");
    /* A version "4" database opens and reads like the current one. */
    CHECK_OK(api.set_db_filename(old, 1));
    CHECK_OK(api.sql_prepare_statement(3, "select version_string from database_version;"));
    CHECK_OK(api.sql_exec_select(3));
    CHECK_OK(api.sql_nextrecord(3, &has_row));
    CHECK(has_row == 1);
    CHECK_OK(api.sql_getstring(3, 0, &text, &length));
    CHECK_TEXT(text, "4");
}

static void test_handles_and_slot_states(void) {
    /* The values just below 0 and just above the highest slot 4095, plus both ends of int; the
       lowest is written as -2147483647 - 1 because 2147483648 does not fit in an int literal. */
    const int bad_handles[] = {-1, 4096, -2147483647 - 1, 2147483647};
    const char* text = NULL;
    int length = 0;
    double value = 0;
    unsigned char has_row = 0;

    for (size_t i = 0; i < sizeof bad_handles / sizeof bad_handles[0]; ++i) {
        const int handle = bad_handles[i];
        CHECK_FAILURE(api.sql_prepare_statement(handle, "select 1;"), kBadHandle);
        CHECK_FAILURE(api.sql_bindstring(handle, 1, "x"), kBadHandle);
        CHECK_FAILURE(api.sql_binddouble(handle, 1, 1.0), kBadHandle);
        CHECK_FAILURE(api.sql_exec_dml(handle), kBadHandle);
        CHECK_FAILURE(api.sql_exec_select(handle), kBadHandle);
        CHECK_FAILURE(api.sql_nextrecord(handle, &has_row), kBadHandle);
        CHECK_FAILURE(api.sql_getstring(handle, 0, &text, &length), kBadHandle);
        CHECK_FAILURE(api.sql_getdouble(handle, 0, &value), kBadHandle);
        CHECK_FAILURE(api.sql_close_select(handle), kBadHandle);
    }
    /* The highest handle works; closing a select never started succeeds. */
    CHECK_OK(api.sql_close_select(100));
    CHECK_OK(api.sql_close_select(4095));
    /* Slot 4095 prepares and runs; exec_dml accepts a select statement. */
    CHECK_OK(api.sql_prepare_statement(4095, "select 1;"));
    CHECK_OK(api.sql_exec_dml(4095));

    /* A slot never prepared. */
    CHECK_FAILURE(api.sql_bindstring(7, 1, "x"), kNotPrepared);
    CHECK_FAILURE(api.sql_binddouble(7, 1, 1.0), kNotPrepared);
    CHECK_FAILURE(api.sql_exec_dml(7), kNotPrepared);
    CHECK_FAILURE(api.sql_exec_select(7), kNotPrepared);
    CHECK_FAILURE(api.sql_nextrecord(7, &has_row), kNoSelect);
    CHECK_FAILURE(api.sql_getstring(7, 0, &text, &length), kNoSelect);
    CHECK_FAILURE(api.sql_getdouble(7, 0, &value), kNoSelect);

    /* Prepared but not selecting, and a prepare that failed. */
    CHECK_OK(api.sql_prepare_statement(7, "select 1;"));
    /* A prepared statement that has not been executed gives the no-select text, not the
       not-prepared one. */
    CHECK_FAILURE(api.sql_nextrecord(7, &has_row), kNoSelect);
    /* A failed prepare also drops the statement the slot held before, as the following exec_select
       shows. */
    CHECK_FAILURE(api.sql_prepare_statement(7, "select from;"),
                  "class sqlite3x::database_error: near \"from\": syntax error");
    CHECK_FAILURE(api.sql_exec_select(7), kNotPrepared);
}

static void test_null_pointers(void) {
    /* Sentinels that let the checks after the failures show that no output was written. */
    const char* text = "unchanged";
    int length = -5;
    double value = -5;
    unsigned char has_row = 7;

    /* The database in use is the one test_one_statement_per_prepare selected last, which holds the
       rows test_pass_through inserted, so ordering by id puts "A1" first. */
    CHECK_FAILURE(api.sql_prepare_statement(0, NULL),
                  "class std::invalid_argument: The SQL text given to "
                  "VntlDsk_sql_prepare_statement is a null pointer.");
    CHECK_OK(
        api.sql_prepare_statement(0, "select id from modifications where id <> '' order by id;"));
    CHECK_OK(api.sql_exec_select(0));
    CHECK_FAILURE(api.sql_nextrecord(0, NULL),
                  "class std::invalid_argument: The place for the row flag given to "
                  "VntlDsk_sql_nextrecord is a null pointer.");
    /* The refused call read no row: the first row is still to come. */
    CHECK_OK(api.sql_nextrecord(0, &has_row));
    CHECK(has_row == 1);
    CHECK_FAILURE(api.sql_getstring(0, 0, NULL, &length),
                  "class std::invalid_argument: The place for the text given to "
                  "VntlDsk_sql_getstring is a null pointer.");
    CHECK_FAILURE(api.sql_getstring(0, 0, &text, NULL),
                  "class std::invalid_argument: The place for the byte count given to "
                  "VntlDsk_sql_getstring is a null pointer.");
    CHECK_FAILURE(api.sql_getdouble(0, 0, NULL),
                  "class std::invalid_argument: The place for the value given to "
                  "VntlDsk_sql_getdouble is a null pointer.");
    /* Failures write no output. */
    CHECK_TEXT(text, "unchanged");
    CHECK(length == -5);
    CHECK(value == -5);
    CHECK_OK(api.sql_getstring(0, 0, &text, &length));
    CHECK_TEXT(text, "A1");
    CHECK_OK(api.sql_close_select(0));
}

/* Expects slot 1 to hold the four-parameter insert; parameter indexes start at 1. A NULL comments
   pointer stores SQL NULL, as the first check in test_pass_through shows. */
static void insert_modification(const char* id, const char* name, double mass,
                                const char* comments) {
    CHECK_OK(api.sql_bindstring(1, 1, id));
    CHECK_OK(api.sql_bindstring(1, 2, name));
    CHECK_OK(api.sql_binddouble(1, 3, mass));
    CHECK_OK(api.sql_bindstring(1, 4, comments));
    CHECK_OK(api.sql_exec_dml(1));
}

static void test_pass_through(void) {
    const char* database = file_in_folder("pass.database");
    const char* text = NULL;
    const char* kept = NULL;
    int length = -1;
    double value = 0;
    unsigned char has_row = 0;
    int rows = 0;

    /* A fresh file; the rows inserted here are also what test_one_statement_per_prepare and
       test_null_pointers read later. */
    make_database(database, "5");
    CHECK_OK(api.set_db_filename(database, 1));

    /* DML with bound values; NULL and the empty text stay apart. */
    CHECK_OK(api.sql_prepare_statement(
        1, "insert into modifications (id, primary_name, mw, comments) values (?, ?, ?, ?);"));
    insert_modification("A1", "Acetyl", 42.0367, NULL);
    insert_modification("B2", "Amidated", -0.9848, "");
    insert_modification("C3", "Phospho", 79.9799, "abc");
    CHECK_TEXT(query(database, "select comments is null from modifications where id = 'A1';"), "1");
    CHECK_TEXT(query(database, "select quote(comments) from modifications where id = 'B2';"), "''");
    /* The stored double reads back through the test's connection as the text "79.9799". */
    CHECK_TEXT(query(database, "select mw from modifications where id = 'C3';"), "79.9799");

    /* A failed step reports SQLite's text; the same statement runs again with new values. */
    CHECK_OK(api.sql_bindstring(1, 1, "A1"));
    CHECK_FAILURE(api.sql_exec_dml(1),
                  "class sqlite3x::database_error: UNIQUE constraint failed: MODIFICATIONS.id");
    /* After the failed step the same statement in slot 1 runs again with new bindings. */
    insert_modification("D4", "Oxidation", 15.9994, "d");
    CHECK_OK(api.sql_prepare_statement(
        2,
        "insert into alt_mod_names (id, alternative_name, modification_id) "
        "values ('X1', 'Ox', 'no such id');"));
    /* The expected text requires foreign keys to be enforced on the library's connection. */
    CHECK_FAILURE(api.sql_exec_dml(2),
                  "class sqlite3x::database_error: FOREIGN KEY constraint failed");

    /* Bind refusals. */
    CHECK_FAILURE(api.sql_bindstring(1, 5, "x"),
                  "class sqlite3x::database_error: column index out of range");
    CHECK_FAILURE(api.sql_binddouble(1, 0, 1.0),
                  "class sqlite3x::database_error: column index out of range");
    CHECK_FAILURE(api.sql_bindstring(1, 4294967295u, "x"),
                  "class sqlite3x::database_error: column index out of range");

    /* A select in slot 0 and inserts in slot 2, interleaved on the one connection. */
    CHECK_OK(api.sql_prepare_statement(
        0,
        "select id, primary_name, mw, comments from modifications where id <> '' "
        "order by id;"));
    /* ?1 is used twice, so each alternative name gets the id "alt" followed by the modification id
       and refers back to that id. */
    CHECK_OK(api.sql_prepare_statement(
        2,
        "insert into alt_mod_names (id, alternative_name, modification_id) "
        "values ('alt' || ?1, lower(?2), ?1);"));
    /* The select stays open in slot 0 while slot 2 executes inserts on the same connection. */
    CHECK_OK(api.sql_exec_select(0));
    for (;;) {
        char id[16];
        char name[32];
        CHECK_OK(api.sql_nextrecord(0, &has_row));
        if (has_row != 1) {
            CHECK(has_row == 0);
            break;
        }
        ++rows;
        CHECK_OK(api.sql_getstring(0, 0, &text, &length));
        /* The column text is copied with its byte count before slot 2 is bound and run; ids longer
           than 15 bytes would be cut short. */
        snprintf(id, sizeof id, "%.*s", length, text);
        CHECK_OK(api.sql_getstring(0, 1, &text, &length));
        snprintf(name, sizeof name, "%.*s", length, text);
        CHECK_OK(api.sql_bindstring(2, 1, id));
        CHECK_OK(api.sql_bindstring(2, 2, name));
        CHECK_OK(api.sql_exec_dml(2));
        /* The current row of slot 0 still reads after slot 2 ran its insert. */
        CHECK_OK(api.sql_getdouble(0, 2, &value));
        CHECK_OK(api.sql_getstring(0, 3, &text, &length));
        if (strcmp(id, "A1") == 0) {
            CHECK(value == 42.0367);
            /* A NULL column comes back as length 0 and an empty text, the same as the empty text
               of "B2", so only the test's own connection can tell the two apart. */
            CHECK(length == 0 && text[0] == '\0'); /* NULL */
        } else if (strcmp(id, "B2") == 0) {
            CHECK(length == 0 && text[0] == '\0'); /* empty text */
        } else if (strcmp(id, "C3") == 0) {
            CHECK(length == 3);
            CHECK_TEXT(text, "abc");
        }
    }
    /* One row each for A1, B2, C3 and D4; the insert with id 'X1' failed earlier and left nothing
       behind. */
    CHECK(rows == 4);
    CHECK_OK(api.sql_close_select(0));
    CHECK_FAILURE(api.sql_nextrecord(0, &has_row), kNoSelect);
    CHECK_TEXT(query(database,
                     "select group_concat(alternative_name || '>' || modification_id, "
                     "' ') from (select * from alt_mod_names order by id);"),
               "acetyl>A1 amidated>B2 phospho>C3 oxidation>D4");

    /* Column indexes outside the row. */
    CHECK_OK(api.sql_exec_select(0));
    CHECK_OK(api.sql_nextrecord(0, &has_row));
    /* The select has four columns, so index 4 is one past the last; 4294967295 is far past it. */
    CHECK_FAILURE(api.sql_getstring(0, 4, &text, &length),
                  "class std::out_of_range: index out of range");
    CHECK_FAILURE(api.sql_getdouble(0, 4294967295u, &value),
                  "class std::out_of_range: index out of range");

    /* Binding ends the running select of the slot; executing it again starts over. */
    CHECK_OK(api.sql_prepare_statement(3, "select primary_name from modifications where id = ?;"));
    CHECK_OK(api.sql_bindstring(3, 1, "A1"));
    CHECK_OK(api.sql_exec_select(3));
    CHECK_OK(api.sql_nextrecord(3, &has_row));
    CHECK_OK(api.sql_getstring(3, 0, &kept, &length));
    CHECK_TEXT(kept, "Acetyl");
    /* Rebinding a parameter ends the running select of that slot, so the next nextrecord fails
       until the statement is executed again. */
    CHECK_OK(api.sql_bindstring(3, 1, "C3"));
    CHECK_FAILURE(api.sql_nextrecord(3, &has_row), kNoSelect);
    CHECK_OK(api.sql_exec_select(3));
    CHECK_OK(api.sql_nextrecord(3, &has_row));
    CHECK(has_row == 1);
    /* The column text stays readable across calls that do not read a column. */
    CHECK_OK(api.sql_getstring(3, 0, &kept, &length));
    CHECK_OK(api.sql_nextrecord(3, &has_row));
    CHECK(has_row == 0);
    /* Slot 1 still holds the bindings of "D4", which already exists, so the step fails. */
    CHECK(api.sql_exec_dml(1) == -1); /* the last id again */
    api.version_string();
    CHECK_TEXT(kept, "Phospho");
    CHECK(length == 7);

    /* A new prepare ends the slot's running select. */
    CHECK_OK(api.sql_exec_select(3));
    CHECK_OK(api.sql_nextrecord(3, &has_row));
    CHECK_OK(api.sql_prepare_statement(3, "select 2;"));
    CHECK_FAILURE(api.sql_nextrecord(3, &has_row), kNoSelect);
    CHECK_OK(api.sql_close_select(3));

    /* The byte count covers NUL bytes inside a text. */
    CHECK_OK(api.sql_prepare_statement(3, "select cast(x'610062' as text), null;"));
    CHECK_OK(api.sql_exec_select(3));
    CHECK_OK(api.sql_nextrecord(3, &has_row));
    CHECK_OK(api.sql_getstring(3, 0, &text, &length));
    CHECK(length == 3 && memcmp(text, "a\0b", 3) == 0);
    CHECK_OK(api.sql_getstring(3, 1, &text, &length));
    CHECK(length == 0 && text[0] == '\0');
    /* A NULL column read as a double gives 0. */
    CHECK_OK(api.sql_getdouble(3, 1, &value));
    CHECK(value == 0);
    CHECK_OK(api.sql_close_select(3));
}

/* Only the first statement of a text would ever run, so a text with more than blanks, comments
   and semicolons after it is refused and nothing of it runs. */
static void test_one_statement_per_prepare(void) {
    /* Reuses the file filled by test_pass_through, which must therefore run first. */
    const char* database = file_in_folder("pass.database");
    static const char* const kSeveral =
        "class std::runtime_error: You cannot prepare more than one SQL statement at a time: the "
        "text holds further statements after the first.";
    static const char* const refused[] = {
        "select 1; delete from modifications",
        "select 1;delete from modifications;",
        "select 1; -- keep\ndelete from modifications",
        "select 1; /* keep */ delete from modifications; -- c",
        "select 1;;; delete from modifications",
        "delete from modifications where id = 'A1'; select 1",
        "select 1; no such statement",
    };
    static const char* const accepted[] = {
        "select 1",
        "select 1;",
        "select 1; -- comment",
        "select 1; /* c */  ",
        "select 1;\n\t;  ;",
        "select 1 /* c */ ; /* open comment",
    };
    /* query returns its static buffer, so the count is copied into "before" before the next query
       overwrites it. */
    const char* rows_before = query(database, "select count(*) from modifications;");
    char before[32];
    const char* text = NULL;
    int length = 0;
    unsigned char has_row = 0;

    snprintf(before, sizeof before, "%s", rows_before);
    CHECK_OK(api.set_db_filename(database, 0));
    for (size_t i = 0; i < sizeof refused / sizeof refused[0]; ++i) {
        /* A valid statement goes into slot 5 first, so the failure checks after the refusal show
           it was dropped as well. */
        CHECK_OK(api.sql_prepare_statement(5, "select 2;"));
        CHECK_FAILURE(api.sql_prepare_statement(5, refused[i]), kSeveral);
        /* The slot holds nothing: neither the text nor the statement before it. */
        CHECK_FAILURE(api.sql_exec_dml(5), kNotPrepared);
        CHECK_FAILURE(api.sql_exec_select(5), kNotPrepared);
        /* The unchanged row count shows that no delete in the refused texts ran, not even one
           placed first. */
        CHECK_TEXT(query(database, "select count(*) from modifications;"), before);
    }
    for (size_t i = 0; i < sizeof accepted / sizeof accepted[0]; ++i) {
        CHECK_OK(api.sql_prepare_statement(5, accepted[i]));
        CHECK_OK(api.sql_exec_select(5));
        CHECK_OK(api.sql_nextrecord(5, &has_row));
        CHECK(has_row == 1);
        CHECK_OK(api.sql_getstring(5, 0, &text, &length));
        CHECK_TEXT(text, "1");
        CHECK_OK(api.sql_close_select(5));
    }
    /* Blanks and comments alone hold no statement: accepted, and running them does nothing. */
    CHECK_OK(api.sql_prepare_statement(5, " -- nothing\n/* at all */;"));
    CHECK_OK(api.sql_exec_dml(5));
    CHECK_TEXT(query(database, "select count(*) from modifications;"), before);
}

/* Unloading destroys the state: loaded again, the library starts afresh. */
static void test_unload_and_reload(void) {
    /* Slot 4000 has never held a statement, so this leaves a failure text in place for the reload
       to clear. */
    CHECK_FAILURE(api.sql_exec_dml(4000), kNotPrepared);
    unload_library();
    /* With RTLD_NOLOAD, dlopen only returns a handle if the library is still mapped, so NULL shows
       dlclose really unloaded it. */
    CHECK(dlopen(library_file, RTLD_NOW | RTLD_NOLOAD) == NULL);
    load_library();
    /* The failure text set just before the unload is gone. */
    CHECK_TEXT(api.latest_error_message(), "");
    CHECK_FAILURE(api.sql_exec_dml(0), kNotPrepared);
}

/* Binary mode writes the CR LF line ends unchanged, which the byte-for-byte comparison after the
   export depends on. */
static void write_file(const char* name, const char* text) {
    FILE* file = fopen(name, "wb");
    if (file == NULL || fputs(text, file) < 0 || fclose(file) != 0) {
        fprintf(stderr, "client_test.c: cannot write %s\n", name);
        exit(1);
    }
}

/* A C-terminal amide: the R atom stands for the carbonyl carbon of the chain. */
static const char* const amide_record =
    "\r\n\r\n\r\n"
    "  2  1  0  0  0  0  0  0  0  0999 V2000\r\n"
    "    0.0000    0.0000    0.0000 R#  0  0  0  0  0  0  0  0  0  0  0  0\r\n"
    "    0.8250    0.0000    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0\r\n"
    "  1  2  1  0  0  0  0\r\n"
    "M  RGP  1   1   1\r\n"
    "M  END\r\n"
    ">  <id>\r\n0123456789ABCDEF0123456789ABCDEF\r\n\r\n"
    ">  <primary_name>\r\nNH2\r\n\r\n"
    ">  <type>\r\nC-terminal\r\n\r\n"
    ">  <unique_extra_key>\r\n-\r\n\r\n"
    ">  <uniprot_name>\r\n\r\n"
    ">  <uniprot_name_dform>\r\n\r\n"
    ">  <gpmaw_name>\r\n\r\n"
    ">  <comments>\r\nAmide\\tend\\nline\r\n\r\n"
    ">  <flags>\r\nNY\r\n\r\n"
    "$$$$\r\n";
/* A header row and one data row, separated by tabs and ended by CR LF. */
static const char* const amide_alt_names =
    "id\talt_name\tprimary_name\tprimary_name_terminal\ttransform\tcomments\tflags\r\n"
    "00000000000000000000000000000011\tAmide\tNH2\tC\t\t\tNY\r\n";

/* Import of a file set, record by record, then its export back into the same bytes. */
static void test_file_set(void) {
    char database[512];
    /* Copied into its own buffer because the next four file_in_folder calls go round all four
       rotating buffers and would overwrite this path. */
    snprintf(database, sizeof database, "%s", file_in_folder("set.database"));
    const char* sd = file_in_folder("in.sdf");
    const char* alt = file_in_folder("in.altnames.tsv");
    /* 9 is no value import_record reports, so a call that fails to set the flag shows up. */
    unsigned char more = 9;
    char data_type = 0;
    char action = 0;
    const char* message = NULL;
    char log[64] = "";

    make_database(database, "5");
    write_file(sd, amide_record);
    write_file(alt, amide_alt_names);
    CHECK_OK(api.set_db_filename(database, 0));
    /* Importing a record before begin_import is refused. */
    CHECK_FAILURE(api.import_record(&more, &data_type, &action, &message),
                  "class std::runtime_error: No import is in progress - VntlDsk_begin_import "
                  "must start one before records are imported.");
    CHECK_OK(api.begin_import(sd, alt, NULL));
    CHECK_FAILURE(api.import_record(NULL, &data_type, &action, &message),
                  "class std::invalid_argument: The place for the more flag given to "
                  "VntlDsk_import_record is a null pointer.");
    /* A record is logged only when its message is not empty; the 40-character cap ends the loop
       even if the more flag never drops to 0, and the 64-byte log leaves room for the last entry. */
    do {
        CHECK_OK(api.import_record(&more, &data_type, &action, &message));
        if (message[0] != '\0') {
            size_t end = strlen(log);
            snprintf(log + end, sizeof log - end, "%c%c ", data_type, action);
        }
    } while (more == 1 && strlen(log) < 40);
    CHECK_TEXT(log, "CI AI ");
    /* The query below shows that the escaped "\t" in the record's comments was stored as a tab and
       "\n" as CR LF. */
    CHECK_OK(api.end_import(1));
    CHECK_TEXT(query(database,
                     "select primary_name || '/' || comments from modifications "
                     "where id <> ''"),
               "NH2/Amide\tend\r\nline");

    const char* out_sd = file_in_folder("out.sdf");
    const char* out_alt = file_in_folder("out.altnames.tsv");
    /* The export must write back exactly the bytes that were imported, in both files. */
    CHECK_OK(api.export_database_to_file(database, out_sd, out_alt, NULL));
    char* written = read_file(out_sd);
    CHECK_TEXT(written, amide_record);
    free(written);
    written = read_file(out_alt);
    CHECK_TEXT(written, amide_alt_names);
    free(written);
    out_sd = file_in_folder("out.sdf");
    /* out.sdf was written by the export above, so this export is refused and the error text says
       the file already exists. */
    CHECK(api.export_database_to_file(database, out_sd, NULL, NULL) == -1);
    CHECK(strstr(api.latest_error_message(), "already exists.") != NULL);
    /* 0x201 and 0x200 differ only in the lowest bit, and only the value with that bit set is
       refused when the id list is NULL. */
    CHECK_FAILURE(api.export_database_to_file2(database, NULL, NULL, NULL, 0x201, NULL),
                  "class std::runtime_error: Export filter is turned ON but 'id_list' is NULL.");
    CHECK_OK(api.export_database_to_file2(database, NULL, NULL, NULL, 0x200, NULL));
}

static void remove_folder(void) {
    /* Every file the tests create, including the ones named like URIs and the in-memory database;
       rmdir only succeeds once the folder is empty. */
    const char* names[] = {"mods.database", "old.database",    "pass.database", "set.database",
                           "in.sdf",        "in.altnames.tsv", "out.sdf",       "out.altnames.tsv",
                           "x.db",          "file:x.db",       "x.db?mode=ro",  ":memory:"};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        unlink(file_in_folder(names[i]));
    }
    rmdir(folder);
}

int main(int argc, char** argv) {
    /* Exits with 2 on wrong usage, keeping it apart from status 1 for setup failures and failed
       checks. */
    if (argc != 3) {
        fprintf(stderr, "usage: %s LIBRARY EXPORT_LIST\n", argv[0]);
        return 2;
    }
    library_file = argv[1];
    export_list = argv[2];
    /* mkdtemp replaces the XXXXXX of the folder array in place, which is why folder is a writable
       array and not a string literal. */
    if (mkdtemp(folder) == NULL) {
        perror("mkdtemp");
        return 1;
    }

    /* The tests inside one load share the library's state and run in this order on purpose:
       test_database_file_name leaves slot state that test_unload_and_reload clears, and
       test_database_names_are_file_names restores the working folder before the handle tests run. */
    load_library();
    test_export_list_binds();
    test_version_and_latest_error();
    test_database_file_name();
    test_unload_and_reload();
    test_other_version();
    test_database_names_are_file_names();
    test_handles_and_slot_states();
    unload_library();

    /* Reloading gives these tests fresh state; test_null_pointers depends on the database and rows
       left by the two tests before it. */
    load_library();
    test_pass_through();
    test_one_statement_per_prepare();
    test_null_pointers();
    unload_library();

    load_library();
    test_file_set();
    unload_library();

    remove_folder();
    /* The counts come from the checks, and the exit status is 1 if any check failed. */
    printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
