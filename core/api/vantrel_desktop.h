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

/* Protein functions. A protein argument is HVK, FASTA, GPMAW or UniProt text, or an MDL
   molfile; the format is told by the first characters (HVK "H-", "(" or "["; FASTA ">";
   UniProt "ID ", each after leading blanks, line breaks or a UTF-8 byte-order mark; GPMAW a
   first line ending in "$"; a molfile "V2000" or "V3000" at byte 35 of its fourth line).
   Modifications the text names are loaded from the modification database when needed; a
   write to the database by another program is noticed before the next protein function.
   Text results stay valid until the next call of a protein or formula function. */

/* The function codes. Their values are part of the interface and never change. */
enum VntlDsk_function_code {
    /* VntlDsk_unary_protein_func */
    VNTLDSK_FORMAT_READ = 1000,
    VNTLDSK_ID = 1001,
    VNTLDSK_NAME = 1002,
    VNTLDSK_FULL_SEQUENCE = 1003,
    VNTLDSK_MODIFICATION_SITES = 1004,
    VNTLDSK_INLINE_MODS = 1005,
    VNTLDSK_SEQUENCE = 1006,
    VNTLDSK_SUM_FORMULA = 1007,
    VNTLDSK_AS_HVK = 1008,
    VNTLDSK_AS_FASTA = 1009,
    VNTLDSK_AS_UNIPROT = 1010,
    VNTLDSK_AS_GPMAW = 1011,
    VNTLDSK_AS_HELM = 1012,
    VNTLDSK_AS_MOLFILE = 1013,
    VNTLDSK_SEQUENCE_RENDER_INFO = 1014,
    VNTLDSK_MOLECULE_RENDER_INFO = 1015,
    VNTLDSK_NORMALIZED_SEQUENCE = 1016,
    VNTLDSK_NORMALIZED_SEQUENCE_MD5 = 1017,
    VNTLDSK_CANONICAL_HVK = 1018,
    VNTLDSK_CANONICAL_HVK_MD5 = 1019,
    VNTLDSK_FINGERPRINT = 1020,
    VNTLDSK_INCHI = 1021,
    VNTLDSK_INCHI_KEY = 1022,
    VNTLDSK_PROTEIN_KEY = 1023,
    VNTLDSK_PROTEIN_KEY_MD5 = 1024,
    VNTLDSK_RESIDUE_LISTING = 1025,
    /* VntlDsk_protein_mw */
    VNTLDSK_SEQUENCE_AVERAGE_MASS = 2000,
    VNTLDSK_AVERAGE_MASS = 2001,
    VNTLDSK_MONOISOTOPIC_MASS = 2002,
    /* VntlDsk_binary_protein_func */
    VNTLDSK_KIVREL_DIFF = 3000,
    VNTLDSK_KIVREL_APPLIED = 3001,
    VNTLDSK_KIVREL_DISTANCE = 3002,
    /* VntlDsk_unary_formula_func */
    VNTLDSK_FORMULA_AVERAGE_MASS = 4000,
    VNTLDSK_FORMULA_MONOISOTOPIC_MASS = 4001,
    /* VntlDsk_binary_formula_func and VntlDsk_binary_formula_func2 */
    VNTLDSK_FORMULA_ADD = 5000,
    VNTLDSK_FORMULA_SUBTRACT = 5001,
    VNTLDSK_FORMULA_MULTIPLY = 5002
};

/* One of the unary functions by code (options: null for the defaults):
     1000 format read ("HVK", "FASTA", "GPMAW", "UniProt", "MDL molfile")
     1001 id, 1002 name, 1003 full sequence, 1004 modification sites, 1005 inline
     modification definitions ("inline-mod-format=default|sdfile"), 1006 sequence,
     1007 sum formula, 1008 HVK ("residue-format=3-letter", "inline-mods=include-all|
     remove-unused|resolve-to-known"), 1009 FASTA, 1010 UniProt and 1011 GPMAW ("inline-mods"),
     1012 HELM, 1013 molfile of the all-atom structure ("expansion-mode=minimal|condensed|all",
     "residues-per-line", "max-x-coordinate", "residue-proxy-atom", "proxy-atom-chain-maxlen",
     "explicit-hydrogen-mask", "x-proxy-atom", "repeating-groups-max-enum-count",
     "expansion-context", "condensed-chain-threshold"), 1014 sequence render info (options: the
     residues per line, default 20), 1015 molecule render info (options "M" first: the text is a
     plain molfile; then key=value pairs "expansion-mode", "residues-per-line",
     "max-x-coordinate", "implicit-hydrogens=0..3", "label-name=on|off",
     "label-structures=on|off", "numbering-absolute=n", "numbering-relative=n", or the same as
     letters "C" "F" "b<n>" "x<n>" "H<0-3>" "n" "l" "a<n>" "r<n>"), 1016 normalised sequence,
     1017 its MD5, 1018 canonical HVK, 1019 its MD5, 1020 fingerprint (529 characters '0' and
     '1'), 1021 InChI, 1022 InChIKey, 1023 protein key, 1024 its MD5, 1025 residue listing. */
VNTLDSK_API int VntlDsk_unary_protein_func(const char* protein, int code, const char* options,
                                           const char** result, int* length);

/* Sets a limit on the text results of the unary protein functions: a result that the protein
   read shows to be longer than `length` bytes before any of the work that makes it (every
   function that writes each residue at least once, the molfile and molecule render info
   without options) fails at once with a quorvane::ResultTooLargeError, rather than after
   building a structure of gigabytes. A spreadsheet cell, for one, holds 32000 characters.
   0 (the default) sets no limit; a negative length fails. Results the check lets through may
   still be longer. */
VNTLDSK_API int VntlDsk_set_result_limit(int length);

/* 2000 average mass of the bare sequence (with one water), 2001 average and 2002
   monoisotopic mass of the whole structure. */
VNTLDSK_API int VntlDsk_protein_mw(const char* protein, int code, double* mass);

/* Functions of a protein and a reference protein:
     3000 the Kivrel expression that makes the protein of the reference (parameter: null, or
          the letters '*' reference named "*", 'L' chain letters in every locant, 'D' deleted
          residues listed, blanks between them)
     3001 the protein, in HVK, that the Kivrel expression given as first text makes of the
          reference
     3002 the number of Kivrel edits between the two; "-1" for proteins with nothing in
          common, "-2" for differing chain counts. */
VNTLDSK_API int VntlDsk_binary_protein_func(const char* protein, const char* reference, int code,
                                            const char* parameter, const char** result,
                                            int* length);

/* The Tanimoto similarity of two fingerprints of code 1020: bits set in both / bits set in
   either, 0 when none is set in both. The third argument is not read (pass 0). */
VNTLDSK_API int VntlDsk_fingerprint_distance(const char* fingerprint1, const char* fingerprint2,
                                             int unused, double* similarity);

/* Formula functions. A formula is a text such as "C2 H6 O1", "[13C]1 H4", "C2H3O2{-1}". */

/* 4000 average mass, 4001 monoisotopic mass of the formula. */
VNTLDSK_API int VntlDsk_unary_formula_func(const char* formula, int code, double* value);

/* 5000 sum, 5001 difference of two formulas, 5002 the formula times the integer given as
   second text. format 'N' writes the result in Hill order, 'G' in the mixed-sign form
   ("-H1O1+N1"). Counts that do not fit an int are refused. */
VNTLDSK_API int VntlDsk_binary_formula_func(const char* formula, const char* second, int code,
                                            int format, const char** result, int* length);

/* The same with options: "N" or "G", or the pairs "format=normal|gpmaw" and
   "collapse-isotopes=on|off"; null or empty for Hill order with isotopes apart. */
VNTLDSK_API int VntlDsk_binary_formula_func2(const char* formula, const char* operand, int code,
                                             const char* options, const char** result, int* length);

/* The count of an element ("C"), of an isotope ("13C") or the charge ("+"). */
VNTLDSK_API int VntlDsk_formula_element_count(const char* formula, const char* element, int* count);

/* Modification data. Text results stay valid until the next modification data function. */

/* Transforms a modification structure: operation "GET" (structure: a residue letter, 'n' or
   'c'; the template structure), "XAT" (parameter: an element symbol for every X atom), "CLR"
   and "CLT" (cleaned and oriented residue or terminal modification; CLT's parameter begins
   with 'N' for an N-terminal one), "APO" (the check of a structure about to be taken: R-group
   atoms R1 and R2 to attachment points 1 and 2; R1 and R2, or attachment points 1 and 2,
   numbered the wrong way round refused; a structure with two attachment points or none, or a
   terminal one with R1 alone, unchanged; other R-group atoms and other numbers of attachment
   points refused; parameter "MOD" or "TRM" refuses the form of the other kind too), "PLC" (a
   stored record as a chain places it, turned and at the chain's bond length, for its pictures:
   parameter 'N' or 'C' for a terminal record of that chain end, else a residue record, refused
   when no chain can be built through its attachment points), "FOR" and "BCK"
   (attachment points to markup atoms and back; parameter: three element symbols). An empty
   parameter (not null) is none; "GET" with a parameter converts the template as "FOR" does. */
VNTLDSK_API int VntlDsk_transform_modification_structure(const char* structure,
                                                         const char* parameter,
                                                         const char* operation, const char** result,
                                                         int* length);

/* Checks modification data by kind: "NAM" a modification name (no results); "UNI" a UniProt
   name or UniProt terminal name, prose that a UniProt text gives back as itself (no results);
   "KEY" a molfile: first text its structure key, second text the key of its mirror image;
   "MOD" (site: the
   residue letter) and "TRM" (site: 'N' or 'C') a molfile of a residue or terminal
   modification: its average mass and formula, then mass and mixed-sign formula of its change
   against the plain residue or chain end. */
VNTLDSK_API int VntlDsk_check_modification_data(const char* data, const char* kind, int site,
                                                double* first_number, const char** first_text,
                                                double* second_number, const char** second_text);

/* The stored modification (or standard residue or chain end) that a structure would
   duplicate, leaving out the record id itself: its name, and the name of the one whose D form
   it is; empty texts when there is none. endpoint: ' ' residue, 'N' or 'C' terminal
   modification. */
VNTLDSK_API int VntlDsk_dupcheck_modification_keys(const char* id, const char* structure_key,
                                                   const char* unique_extra_key, int endpoint,
                                                   const char** matching_name,
                                                   const char** dform_matching_name);

/* The same with the D-form structure key given apart. */
VNTLDSK_API int VntlDsk_dupcheck_modification_keys2(const char* id, const char* structure_key,
                                                    const char* dform_structure_key,
                                                    const char* unique_extra_key, int endpoint,
                                                    const char** matching_name,
                                                    const char** dform_matching_name);

/* The stored enabled modification, other than the record id, that a modification would share
   a name with, so that protein texts could not tell the two apart. names: its primary, UniProt
   and alternative names, separated by TAB characters; the enabled alternative names stored for
   the id count too, and so do the enabled UniProt terminal names stored with it, which come
   into use with it. gpmaw_name: its GPMAW name or empty. residue_code: its residue letter, ' '
   for a terminal modification; endpoint: ' ' residue, 'N' or 'C' terminal modification. Names
   compare ignoring case within the modification's namespace, as protein texts are read: the
   names meet every name of the others, GPMAW names included, and the names of a residue
   modification meet the UniProt terminal names in use too; the GPMAW name meets their names
   and the GPMAW names of the same residue letter or end. finding: empty when there is none,
   else a message that names the shared name and the other modification. */
VNTLDSK_API int VntlDsk_dupcheck_modification_names(const char* id, const char* names,
                                                    const char* gpmaw_name, int residue_code,
                                                    int endpoint, const char** finding);

/* The same for a UniProt terminal name about to be stored enabled, other than the record id
   (empty for a new one): terminal_mod_id and residue_mod_id (empty when it names a plain
   residue) are the rows of the modifications it names. A UniProt text reads such a name where
   it reads the names of residue modifications, after them, at either chain end: the name meets
   the other UniProt terminal names in use and the names of enabled residue modifications,
   GPMAW names aside. A name that a UniProt text reads as the D form of a residue first
   ("D-alanine") is a finding too. A name whose modifications are not both enabled is in no use
   and has no finding. finding: empty when there is none, else a message that names the other
   record or reading. */
VNTLDSK_API int VntlDsk_dupcheck_uniprot_terminal_name(const char* id, const char* name,
                                                       const char* terminal_mod_id,
                                                       const char* residue_mod_id,
                                                       const char** finding);

/* The same, given also what the name stands for with its terminal modification: residue_code
   (one letter; empty with a residue modification) and residue_transform ("d" for the D form,
   else empty). A UniProt text reads and writes one name for a terminal modification with its
   residue, so another UniProt terminal name in use for the same is a finding too. */
VNTLDSK_API int VntlDsk_dupcheck_uniprot_terminal_name2(
    const char* id, const char* name, const char* terminal_mod_id, const char* residue_code,
    const char* residue_mod_id, const char* residue_transform, const char** finding);

/* Exported as "VntlDsk_$internal$_convert_to_modification". Turns a structure without
   attachment points into a residue modification: the atom map gives one mapping a line of the
   residue structure (two attachment points, amino side first) onto the structure, as
   blank-separated pairs "residue atom,structure atom" of 0-based indexes. The first line whose
   nitrogen and carbonyl carbon can take the peptide bonds is used: they become the attachment
   points, the carboxyl OH goes, and so does every fragment holding neither (salts, water). */
VNTLDSK_API int VntlDsk_internal_convert_to_modification(const char* molfile,
                                                         const char* residue_molfile,
                                                         const char* atom_map, const char** result)
#if defined(__GNUC__)
    __asm__("VntlDsk_$internal$_convert_to_modification")
#endif
        ;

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
   Fails when a file does not exist or cannot be opened, when another connection holds the
   database's write lock longer than 3 seconds, or when the database cannot be written (with
   SQLite's reason, such as "attempt to write a readonly database"); the files are then closed
   again. */
VNTLDSK_API int VntlDsk_begin_import(const char* sd_file, const char* alt_names_file,
                                     const char* uniprot_terminal_names_file);

/* Imports the next record: the SD file's first, then the alternative names, then the UniProt
   terminal names. *more: 1 while records may follow, 0 when every file has ended (a call
   then imports nothing and leaves *data_type and *action as they were). *data_type: 'R', 'N'
   or 'C' for a residue, N-terminal or C-terminal modification, 'A' alternative name, 'U'
   UniProt terminal name, '?' for an SD record whose type names none (or was not read); a bad
   record is named by its own kind too. *action: 'I' inserted, 'U' updated, 'S' skipped (a local
   edit), 'E' the record is bad and nothing of it was stored. *message: the log line of the record
   ("Record n, line m: " + the reason for 'E'), valid until the next import call. A bad
   record still returns 0; -1 when no import is in progress or the database was closed
   meanwhile, and when a record's failure made SQLite roll back the whole transaction (a full
   disk, an I/O error): the import has then ended, and the latest error text is the record's
   message with its reason. */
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
