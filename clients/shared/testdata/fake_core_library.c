/*
 * A stand-in for the core library that the binding tests load: it has the exported names of
 * the real one (less VntlDsk_reset with FAKE_CORE_WITHOUT_RESET, less the three newer exports
 * with FAKE_CORE_WITHOUT_NEWER) and writes a log line per call, with "(null)" for a null text,
 * which the tests read through fake_core_log().
 */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

/* Gives each marked function default visibility, so it is exported even where symbols are hidden
   by default; the static helpers below never carry it and stay private to the library. */
#define FAKE_EXPORT __attribute__((visibility("default")))

/* Accumulates for as long as the library stays loaded, and nothing here clears it, so a test sees
   every call made since loading; once it is full, later lines are cut off. */
static char call_log[8192];
/* Holds only the message of the most recent fail; it starts empty, and a call that succeeds leaves
   the older message in place. */
static char latest_error[256];
/* Zero until a test calls fake_core_refuse_database, so set_db_filename succeeds by default. */
static int refuse_database;

/* Appends at the current end of the log, with the room that is left: at 8191 bytes used, the room
   is 1, vsnprintf writes only the NUL, and the log stops growing without overflowing. */
static void log_call(const char* format, ...) {
    const size_t used = strlen(call_log);
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(call_log + used, sizeof call_log - used, format, arguments);
    va_end(arguments);
}

/* Passing a null pointer to %s is undefined, so every logged text goes through this and a null
   argument shows as "(null)". */
static const char* shown(const char* text) {
    return text != NULL ? text : "(null)";
}

/* Truncates the message to 255 characters plus NUL and returns -1, so an export can report failure
   with return fail(...) and the text then comes from VntlDsk_latest_error_message. */
static int fail(const char* message) {
    snprintf(latest_error, sizeof latest_error, "%s", message);
    return -1;
}

/* Returns the buffer itself, not a copy, so the text a caller holds grows with every later logged
   call. */
FAKE_EXPORT const char* fake_core_log(void) {
    return call_log;
}
/* Any nonzero value makes later set_db_filename calls fail; zero lets them succeed again. */
FAKE_EXPORT void fake_core_refuse_database(int refuse) {
    refuse_database = refuse;
}

FAKE_EXPORT const char* VntlDsk_version_string(void) {
    return "fake core 5.0";
}
FAKE_EXPORT const char* VntlDsk_latest_error_message(void) {
    return latest_error;
}
#ifndef FAKE_CORE_WITHOUT_RESET
FAKE_EXPORT void VntlDsk_reset(void) {
    log_call("reset;");
}
#endif

/* Logs before checking the switch, so a refused call still shows in the log, followed by a -1
   return and the message stored by fail. */
FAKE_EXPORT int VntlDsk_set_db_filename(const char* file_name, int monitored) {
    log_call("set_db_filename(%s,%d);", shown(file_name), monitored);
    return refuse_database ? fail("class quorvane::ModificationDataError: database refused") : 0;
}

/* Code 1 answers a text with a NUL inside; the input "fail" fails. */
FAKE_EXPORT int VntlDsk_unary_protein_func(const char* protein, int code, const char* options,
                                           const char** result, int* length) {
    /* Logs before the comparison, so the failing input is recorded too; on failure result and
       length are left as they were. */
    log_call("unary(%s,%d,%s);", shown(protein), code, shown(options));
    /* Only the exact text "fail" fails; any other protein succeeds. */
    if (strcmp(protein, "fail") == 0) {
        return fail("class quorvane::ProteinError: cannot read \"fail\"");
    }
    *result = code == 1 ? "ab\0cd" : "plain";
    *length = 5;
    return 0;
}

/* Like most exports below, this writes a zero or empty answer, returns 0 and logs nothing, so
   calling it leaves no trace in fake_core_log. */
FAKE_EXPORT int VntlDsk_protein_mw(const char* protein, int code, double* mass) {
    (void)protein, (void)code;
    *mass = 0;
    return 0;
}

FAKE_EXPORT int VntlDsk_binary_protein_func(const char* protein, const char* reference, int code,
                                            const char* parameter, const char** result,
                                            int* length) {
    (void)protein, (void)reference, (void)code, (void)parameter;
    *result = "";
    *length = 0;
    return 0;
}

FAKE_EXPORT int VntlDsk_fingerprint_distance(const char* fingerprint1, const char* fingerprint2,
                                             int unused, double* similarity) {
    (void)fingerprint1, (void)fingerprint2, (void)unused;
    *similarity = 0;
    return 0;
}

FAKE_EXPORT int VntlDsk_unary_formula_func(const char* formula, int code, double* value) {
    (void)formula, (void)code;
    *value = 0;
    return 0;
}

FAKE_EXPORT int VntlDsk_binary_formula_func2(const char* formula, const char* operand, int code,
                                             const char* options, const char** result,
                                             int* length) {
    (void)formula, (void)operand, (void)code, (void)options;
    *result = "";
    *length = 0;
    return 0;
}

FAKE_EXPORT int VntlDsk_formula_element_count(const char* formula, const char* element,
                                              int* count) {
    (void)formula, (void)element;
    *count = 0;
    return 0;
}

FAKE_EXPORT int VntlDsk_transform_modification_structure(const char* structure,
                                                         const char* parameter,
                                                         const char* operation, const char** result,
                                                         int* length) {
    (void)structure, (void)parameter, (void)operation;
    *result = "";
    *length = 0;
    return 0;
}

/* The first text has a NUL inside: a NUL-terminated result ends there. */
FAKE_EXPORT int VntlDsk_check_modification_data(const char* data, const char* kind, int site,
                                                double* first_number, const char** first_text,
                                                double* second_number, const char** second_text) {
    /* Logs the inputs; the fixed answers let a test check how each number and text is carried
       back. */
    log_call("check(%s,%s,%d);", shown(data), shown(kind), site);
    *first_number = 1.5;
    *first_text = "first\0hidden";
    *second_number = -2.5;
    *second_text = "second";
    return 0;
}

/* The asm label gives the export the symbol VntlDsk_$internal$_convert_to_modification, a name no
   C identifier can spell; the definition below takes that symbol and the visibility from this
   declaration. */
FAKE_EXPORT int VntlDsk_internal_convert_to_modification(
    const char* molfile, const char* residue_molfile, const char* atom_map,
    const char** result) __asm__("VntlDsk_$internal$_convert_to_modification");
int VntlDsk_internal_convert_to_modification(const char* molfile, const char* residue_molfile,
                                             const char* atom_map, const char** result) {
    (void)molfile, (void)residue_molfile, (void)atom_map;
    *result = "";
    return 0;
}

FAKE_EXPORT int VntlDsk_dupcheck_modification_keys(const char* id, const char* structure_key,
                                                   const char* unique_extra_key, int endpoint,
                                                   const char** matching_name,
                                                   const char** dform_matching_name) {
    /* Answers "older" where the newer export answers "newer", so a test can tell which of the two
       the binding called. */
    log_call("dupcheck(%s,%s,%s,%d);", shown(id), shown(structure_key), shown(unique_extra_key),
             endpoint);
    *matching_name = "older";
    *dform_matching_name = "";
    return 0;
}

FAKE_EXPORT int VntlDsk_begin_import(const char* sd_file, const char* alt_names_file,
                                     const char* uniprot_terminal_names_file) {
    log_call("begin_import(%s,%s,%s);", shown(sd_file), shown(alt_names_file),
             shown(uniprot_terminal_names_file));
    return 0;
}

/* Sets more to 0, so an import loop that reads until more is zero ends after this first call. */
FAKE_EXPORT int VntlDsk_import_record(unsigned char* more, char* data_type, char* action,
                                      const char** message) {
    *more = 0;
    (void)data_type, (void)action;
    *message = "";
    return 0;
}

FAKE_EXPORT int VntlDsk_end_import(int accept) {
    (void)accept;
    return 0;
}

FAKE_EXPORT int VntlDsk_export_database_to_file(const char* database_file, const char* sd_file,
                                                const char* alt_names_file,
                                                const char* uniprot_terminal_names_file) {
    log_call("export(%s,%s,%s,%s);", shown(database_file), shown(sd_file), shown(alt_names_file),
             shown(uniprot_terminal_names_file));
    return 0;
}

#ifndef FAKE_CORE_WITHOUT_NEWER
/* Answers "newer" and "newer-D", both distinct from the older export's "older" and "", so each
   output can be traced to this call. */
FAKE_EXPORT int VntlDsk_dupcheck_modification_keys2(const char* id, const char* structure_key,
                                                    const char* dform_structure_key,
                                                    const char* unique_extra_key, int endpoint,
                                                    const char** matching_name,
                                                    const char** dform_matching_name) {
    log_call("dupcheck2(%s,%s,%s,%s,%d);", shown(id), shown(structure_key),
             shown(dform_structure_key), shown(unique_extra_key), endpoint);
    *matching_name = "newer";
    *dform_matching_name = "newer-D";
    return 0;
}

/* Names separated by TAB are shown separated by '|'. */
FAKE_EXPORT int VntlDsk_dupcheck_modification_names(const char* id, const char* names,
                                                    const char* gpmaw_name, int residue_code,
                                                    int endpoint, const char** finding) {
    /* Copies the names into a local buffer, cut at 255 characters, so the TAB rewrite below
       changes the copy and never the caller's text. */
    char shown_names[256];
    snprintf(shown_names, sizeof shown_names, "%s", shown(names));
    /* Replaces each TAB with '|' so the logged list reads on one line: the names "a\tb" are logged
       as "a|b". */
    for (char* c = shown_names; *c != '\0'; ++c) {
        if (*c == '\t') {
            *c = '|';
        }
    }
    log_call("dupcheck_names(%s,%s,%s,%d,%d);", shown(id), shown_names, shown(gpmaw_name),
             residue_code, endpoint);
    *finding = "taken";
    return 0;
}

FAKE_EXPORT int VntlDsk_export_database_to_file2(const char* database_file, const char* sd_file,
                                                 const char* alt_names_file,
                                                 const char* uniprot_terminal_names_file,
                                                 int use_filter, const char* id_list) {
    /* Logs use_filter as a number and id_list through shown, so a null list appears as "(null)". */
    log_call("export2(%s,%s,%s,%s,%d,%s);", shown(database_file), shown(sd_file),
             shown(alt_names_file), shown(uniprot_terminal_names_file), use_filter, shown(id_list));
    return 0;
}
#endif

FAKE_EXPORT int VntlDsk_sql_prepare_statement(int handle, const char* sql) {
    (void)handle, (void)sql;
    return 0;
}

FAKE_EXPORT int VntlDsk_sql_bindstring(int handle, unsigned int index, const char* text) {
    /* The only SQL export that logs; the others return 0 with empty or zero answers. */
    log_call("bindstring(%d,%u,%s);", handle, index, shown(text));
    return 0;
}

FAKE_EXPORT int VntlDsk_sql_binddouble(int handle, unsigned int index, double value) {
    (void)handle, (void)index, (void)value;
    return 0;
}

FAKE_EXPORT int VntlDsk_sql_exec_dml(int handle) {
    (void)handle;
    return 0;
}

FAKE_EXPORT int VntlDsk_sql_exec_select(int handle) {
    (void)handle;
    return 0;
}

/* Always reports no row, so a select loop ends before any getstring or getdouble call. */
FAKE_EXPORT int VntlDsk_sql_nextrecord(int handle, unsigned char* has_row) {
    (void)handle;
    *has_row = 0;
    return 0;
}

FAKE_EXPORT int VntlDsk_sql_getstring(int handle, unsigned int column, const char** text,
                                      int* length) {
    (void)handle, (void)column;
    *text = "";
    *length = 0;
    return 0;
}

FAKE_EXPORT int VntlDsk_sql_getdouble(int handle, unsigned int column, double* value) {
    (void)handle, (void)column;
    *value = 0;
    return 0;
}

FAKE_EXPORT int VntlDsk_sql_close_select(int handle) {
    (void)handle;
    return 0;
}
