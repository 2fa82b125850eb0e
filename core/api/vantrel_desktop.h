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

#ifdef __cplusplus
}
#endif

#endif /* VANTREL_DESKTOP_H */
