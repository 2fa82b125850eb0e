/*
 * The C interface of the Vantrel Desktop core library, libvantrel_desktop.so.5.
 *
 * Conventions shared by every function:
 * - Functions returning int report 0 for success and -1 for failure. After a failure,
 *   VntlDsk_latest_error_message() tells why, as "class " + the error's class name + ": " +
 *   the message (for example "class sqlite3x::database_error: no such table: x"), and no
 *   output argument has been written.
 * - Texts are NUL-terminated byte strings; the library never converts their encoding. File
 *   names are native paths, taken byte for byte.
 * - A returned text belongs to the library: it stays valid until the next call that writes the
 *   same result (see each function) or until the library is unloaded. Copy it at once.
 * - The library keeps one state per process and is not re-entrant: call it from one thread at
 *   a time.
 */
#ifndef VANTREL_DESKTOP_H
#define VANTREL_DESKTOP_H

#if defined(__GNUC__)
#define VNTLDSK_API __attribute__((visibility("default")))
#else
#define VNTLDSK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* General functions. */

/* The library's version text followed by its credits. Rebuilt at every call. */
VNTLDSK_API const char* VntlDsk_version_string(void);

/* The text of the latest failure; empty before the first failure and after VntlDsk_reset. A
   successful call does not clear it. */
VNTLDSK_API const char* VntlDsk_latest_error_message(void);

/* Empties the modification registry (it refills from the database on demand) and the latest
   error text. */
VNTLDSK_API void VntlDsk_reset(void);

/* Names the modification database file; the library opens it on its next use. monitored
   (only its low byte counts): whether the library watches the database's folder for writes
   by other programs. Giving the current name and flag again changes nothing; otherwise the
   library resets, closes the open database (stopping its watch) and keeps the new name. Fails
   when the open database cannot be closed, for example while SQL statements are prepared on
   it. */
VNTLDSK_API int VntlDsk_set_db_filename(const char* file_name, int monitored);

/* SQL pass-through on the library's connection to the modification database. A statement
   lives in a slot chosen by the caller, handle 0 to 4095. Parameter indexes count from 1,
   column indexes from 0. Order of use: prepare; bind as needed; then either exec_dml, or
   exec_select, nextrecord while it reports a row, get the columns of each row, and
   close_select. A prepared statement can be bound and executed again. */

/* Prepares the statement in the slot, ending what the slot held before. Connects to the
   database file first when needed (the file must exist; its version is not checked). */
VNTLDSK_API int VntlDsk_sql_prepare_statement(int handle, const char* sql);

/* Binds a text, or SQL NULL when text is a null pointer. Ends a running select of the slot. */
VNTLDSK_API int VntlDsk_sql_bindstring(int handle, unsigned int index, const char* text);

/* Binds a number. Ends a running select of the slot. */
VNTLDSK_API int VntlDsk_sql_binddouble(int handle, unsigned int index, double value);

/* Runs the prepared statement once, without result rows. */
VNTLDSK_API int VntlDsk_sql_exec_dml(int handle);

/* Starts the prepared statement as a select; no row is read yet. */
VNTLDSK_API int VntlDsk_sql_exec_select(int handle);

/* Steps to the next row: *has_row becomes 1 at a row, 0 after the last one. */
VNTLDSK_API int VntlDsk_sql_nextrecord(int handle, unsigned char* has_row);

/* The column's text of the current row and its byte count; an empty text for SQL NULL. The
   text stays valid until the next VntlDsk_sql_getstring of any slot. */
VNTLDSK_API int VntlDsk_sql_getstring(int handle, unsigned int column, const char** text,
                                      int* length);

/* The column's value of the current row as a number. */
VNTLDSK_API int VntlDsk_sql_getdouble(int handle, unsigned int column, double* value);

/* Ends the slot's running select, if any; the statement stays prepared. */
VNTLDSK_API int VntlDsk_sql_close_select(int handle);

/* Import of a modification file set into the modification database: an SD file of
   modifications and tab-separated files of alternative names and UniProt terminal names (the
   files the export below writes). Order of use: VntlDsk_begin_import; VntlDsk_import_record
   until *more is 0; VntlDsk_end_import with the user's decision. Records are matched to rows
   by their identifiers (ignoring case); a row marked as locally edited is never overwritten.
   Every record is read and checked whole before any row changes. */

/* Opens the database (it must be version 5) and the files given (a null name: no such file),
   and starts the import's transaction; an import still in progress is rolled back first.
   Fails when a file does not exist or cannot be opened, or when another connection holds
   the database's write lock longer than 3 seconds; the files are then closed again. */
VNTLDSK_API int VntlDsk_begin_import(const char* sd_file, const char* alt_names_file,
                                     const char* uniprot_terminal_names_file);

/* Imports the next record: the SD file's first, then the alternative names, then the UniProt
   terminal names. *more: 1 while records may follow, 0 when every file has ended (a call
   then imports nothing and leaves *data_type and *action as they were). *data_type: 'R', 'N'
   or 'C' for a residue, N-terminal or C-terminal modification, 'A' alternative name, 'U'
   UniProt terminal name. *action: 'I' inserted, 'U' updated, 'S' skipped (a local edit), 'E'
   the record is bad and nothing of it was stored. *message: the log line of the record
   ("Record n, line m: " + the reason for 'E'), valid until the next import call. A bad
   record still returns 0; -1 only when no import is in progress or the database was closed
   meanwhile. */
VNTLDSK_API int VntlDsk_import_record(unsigned char* more, char* data_type, char* action,
                                      const char** message);

/* Commits (accept non-zero) or rolls back the import, closes its files and empties the
   modification registry (it refills from the database on demand). */
VNTLDSK_API int VntlDsk_end_import(int accept);

/* Export of a modification database file (versions 3, 4 and 5, read through a read-only
   connection of the export's own) into a modification file set. A null output name: that file
   is not written. The SD file is made even when empty; a tab-separated file only when it has
   rows. No output file may exist beforehand. Every write is checked: on failure the export
   removes the files it created and fails naming the file. */
VNTLDSK_API int VntlDsk_export_database_to_file(const char* database_file, const char* sd_file,
                                                const char* alt_names_file,
                                                const char* uniprot_terminal_names_file);

/* The same, limited when use_filter is set (only its low byte counts) to the records whose
   identifiers id_list names, separated by ','; empty pieces are ignored. Naming a
   modification does not select its alternative names. */
VNTLDSK_API int VntlDsk_export_database_to_file2(const char* database_file, const char* sd_file,
                                                 const char* alt_names_file,
                                                 const char* uniprot_terminal_names_file,
                                                 int use_filter, const char* id_list);

#ifdef __cplusplus
}
#endif

#endif /* VANTREL_DESKTOP_H */
