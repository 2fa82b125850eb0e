/*
 * Drives the protein, formula and modification data functions of libvantrel_desktop.so.5 as
 * a client program does: dlopen, exports bound by name, texts in and out. The references are
 * outside ones where there are such: masses of RDKit and BioPython (testdata), InChI texts of
 * the InChI library's own molfile reader, MD5 sums of coreutils' md5sum, hand arithmetic.
 *
 *   api_protein_client_test LIBRARY DEFAULT_DATABASE REFERENCES
 *
 * It also runs itself as a fresh process that maps one molfile (see map_in_this_process).
 */
#define _POSIX_C_SOURCE 200809L

#include <dlfcn.h>
#include <inchi_api.h>
#include <math.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "core/api/vantrel_desktop.h"

/* Defined before the support header is included, so that header sees the name when it expands. */
#define CLIENT_TEST_FILE "protein_client_test.c"
#include "core/api/client_test_support.h"

/* Holds the library handle and one function pointer per export. Each pointer's type is taken with
   __typeof__ from the public header's declaration, so every call made through it is checked
   against the declared prototype. The handle stays open until main closes it at the end of the
   run. */
static struct {
    void* handle;
    __typeof__(&VntlDsk_latest_error_message) latest_error_message;
    __typeof__(&VntlDsk_set_db_filename) set_db_filename;
    __typeof__(&VntlDsk_unary_protein_func) unary_protein_func;
    __typeof__(&VntlDsk_protein_mw) protein_mw;
    __typeof__(&VntlDsk_binary_protein_func) binary_protein_func;
    __typeof__(&VntlDsk_fingerprint_distance) fingerprint_distance;
    __typeof__(&VntlDsk_unary_formula_func) unary_formula_func;
    __typeof__(&VntlDsk_binary_formula_func) binary_formula_func;
    __typeof__(&VntlDsk_binary_formula_func2) binary_formula_func2;
    __typeof__(&VntlDsk_formula_element_count) formula_element_count;
    __typeof__(&VntlDsk_transform_modification_structure) transform_modification_structure;
    __typeof__(&VntlDsk_check_modification_data) check_modification_data;
    __typeof__(&VntlDsk_dupcheck_modification_keys) dupcheck_modification_keys;
    __typeof__(&VntlDsk_dupcheck_modification_keys2) dupcheck_modification_keys2;
    __typeof__(&VntlDsk_internal_convert_to_modification) convert_to_modification;
    __typeof__(&VntlDsk_sql_prepare_statement) sql_prepare_statement;
    __typeof__(&VntlDsk_sql_bindstring) sql_bindstring;
    __typeof__(&VntlDsk_sql_exec_dml) sql_exec_dml;
    __typeof__(&VntlDsk_sql_exec_select) sql_exec_select;
    __typeof__(&VntlDsk_sql_nextrecord) sql_nextrecord;
    __typeof__(&VntlDsk_sql_close_select) sql_close_select;
} api;

/* Looks up one exported name and ends the process with status 1 if it is absent, so callers never
   get NULL back. Both the library under test and the InChI library use it. */
static void* lookup(void* handle, const char* name) {
    void* address = dlsym(handle, name);
    if (address == NULL) {
        fprintf(stderr, "protein_client_test.c: no symbol %s: %s\n", name, dlerror());
        exit(1);
    }
    return address;
}

/* The address is copied with memcpy into the typed member, because ISO C defines no conversion
   from an object pointer to a function pointer. sizeof api.member takes the size from the member,
   which POSIX requires to match that of void*. */
#define BIND_AS(member, name)                             \
    do {                                                  \
        void* address = lookup(api.handle, name);         \
        memcpy(&api.member, &address, sizeof api.member); \
    } while (0)
/* Builds the export name by prefixing the member's spelling: BIND(protein_mw) looks up
   "VntlDsk_protein_mw". */
#define BIND(member) BIND_AS(member, "VntlDsk_" #member)

static void load_library(const char* file) {
    /* RTLD_NOW resolves every undefined symbol at load time, so a missing dependency stops the run
       here rather than at the first call. RTLD_LOCAL keeps the library's symbols from resolving
       references in libraries loaded later, such as the InChI library. */
    api.handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (api.handle == NULL) {
        fprintf(stderr, "protein_client_test.c: cannot load %s: %s\n", file, dlerror());
        exit(1);
    }
    BIND(latest_error_message);
    BIND(set_db_filename);
    BIND(unary_protein_func);
    BIND(protein_mw);
    BIND(binary_protein_func);
    BIND(fingerprint_distance);
    BIND(unary_formula_func);
    BIND(binary_formula_func);
    BIND(binary_formula_func2);
    BIND(formula_element_count);
    BIND(transform_modification_structure);
    BIND(check_modification_data);
    BIND(dupcheck_modification_keys);
    BIND(dupcheck_modification_keys2);
    /* This export's name does not follow the prefix-plus-member pattern because of the
       "$internal$" part, so it is bound by its full name. */
    BIND_AS(convert_to_modification, "VntlDsk_$internal$_convert_to_modification");
    BIND(sql_prepare_statement);
    BIND(sql_bindstring);
    BIND(sql_exec_dml);
    BIND(sql_exec_select);
    BIND(sql_nextrecord);
    BIND(sql_close_select);
}

/* The status expression is evaluated at the call site, before this body runs, so the latest error
   message read here is the one set by that call. The text must match in full. */
static void check_failure(int status, const char* expected, int line) {
    check(status == -1, "status -1", line);
    check_text(api.latest_error_message(), expected, line);
}

/* Status -1 and a latest error text that contains the part. */
static void check_failure_containing(int status, const char* part, int line) {
    /* The message is read once, before any check, and the same text is then both tested and
       printed. */
    const char* text = api.latest_error_message();
    check(status == -1, "status -1", line);
    check(strstr(text, part) != NULL, part, line);
    /* The actual text is printed only when the part is missing, so a failing run shows what the
       library said instead. */
    if (strstr(text, part) == NULL) {
        fprintf(stderr, "    latest error: \"%s\"\n", text);
    }
}

/* These macros pass the caller's __LINE__, so a failure names the line of the test and not a line
   inside the helper. */
#define CHECK_FAILURE(status, expected) check_failure((status), (expected), __LINE__)
#define CHECK_FAILURE_CONTAINING(status, part) check_failure_containing((status), (part), __LINE__)
#define CHECK_OK(status) CHECK((status) == 0)

/* A unary function's text, copied (the caller frees it); NULL on failure. */
static char* unary(const char* protein, int code, const char* options) {
    /* length starts at -1, so a call that reports success without setting the length is caught by
       the length < 0 test below. */
    const char* result = NULL;
    int length = -1;
    if (api.unary_protein_func(protein, code, options, &result, &length) != 0) {
        return NULL;
    }
    /* The reported length must equal strlen of the text. This fails when the length is wrong or
       the text holds an embedded NUL; either way the helper gives NULL, just as for a failed call. */
    if (result == NULL || length < 0 || strlen(result) != (size_t)length) {
        return NULL;
    }
    /* The copy belongs to the caller, independent of the library's result buffer, and must be
       freed. */
    return strdup(result);
}

static void check_unary(const char* protein, int code, const char* options, const char* expected,
                        int line) {
    /* On failure the library's own error is printed first, and check_text then records the NULL as
       a mismatch. */
    char* text = unary(protein, code, options);
    if (text == NULL) {
        fprintf(stderr, "    code %d failed: %s\n", code, api.latest_error_message());
    }
    check_text(text, expected, line);
    free(text);
}

#define CHECK_UNARY(protein, code, options, expected) \
    check_unary((protein), (code), (options), (expected), __LINE__)

/* Mirrors unary for the two-protein function, returning a copy the caller frees, or NULL when the
   call fails. */
static char* binary(const char* protein, const char* reference, int code, const char* parameter) {
    const char* result = NULL;
    int length = -1;
    if (api.binary_protein_func(protein, reference, code, parameter, &result, &length) != 0) {
        return NULL;
    }
    return strdup(result);
}

static void check_binary(const char* protein, const char* reference, int code,
                         const char* parameter, const char* expected, int line) {
    char* text = binary(protein, reference, code, parameter);
    if (text == NULL) {
        fprintf(stderr, "    code %d failed: %s\n", code, api.latest_error_message());
    }
    check_text(text, expected, line);
    free(text);
}

#define CHECK_BINARY(protein, reference, code, parameter, expected) \
    check_binary((protein), (reference), (code), (parameter), (expected), __LINE__)

/* Joins two texts into a new buffer the caller frees. The tests use it to put a title in front of
   a molfile whose name line is empty: "H-YGGFL-OH" followed by a text that starts with "\n" gives
   a molfile whose first line is "H-YGGFL-OH". */
static char* concat(const char* first, const char* second) {
    char* text = malloc(strlen(first) + strlen(second) + 1);
    strcpy(text, first);
    strcat(text, second);
    return text;
}

/* Files. */

static char folder[] = "/tmp/vantrel_protein_api_XXXXXX";
/* Path of the working copy of the database inside the temporary folder; main fills it in. */
static char database[600];

/* Copies in 64 KiB blocks and ends the process if a file cannot be opened or written. The output's
   fclose is checked because a buffered write can fail only when the buffer is flushed at close. */
static void copy_file(const char* from, const char* to) {
    FILE* in = fopen(from, "rb");
    FILE* out = fopen(to, "wb");
    char buffer[65536];
    size_t count;
    if (in == NULL || out == NULL) {
        fprintf(stderr, "protein_client_test.c: cannot copy %s to %s\n", from, to);
        exit(1);
    }
    while ((count = fread(buffer, 1, sizeof buffer, in)) > 0) {
        if (fwrite(buffer, 1, count, out) != count) {
            fprintf(stderr, "protein_client_test.c: cannot write %s\n", to);
            exit(1);
        }
    }
    fclose(in);
    if (fclose(out) != 0) {
        exit(1);
    }
}

/* Uses a connection of its own, apart from the library's, so that to the library the write comes
   from another program; test_database_names depends on this. The reported error is the exec error
   if there is one, otherwise the connection's. */
static void run_sql(const char* sql) {
    sqlite3* connection = NULL;
    char* error = NULL;
    if (sqlite3_open(database, &connection) != SQLITE_OK ||
        sqlite3_exec(connection, sql, NULL, NULL, &error) != SQLITE_OK) {
        fprintf(stderr, "protein_client_test.c: SQL failed: %s\n",
                error != NULL ? error : sqlite3_errmsg(connection));
        exit(1);
    }
    sqlite3_close(connection);
}

/* The first column of the first row, read through the test's own connection (the caller frees
   it). */
static char* query_file_text(const char* file, const char* sql) {
    sqlite3* connection = NULL;
    sqlite3_stmt* statement = NULL;
    char* value = NULL;
    if (sqlite3_open(file, &connection) != SQLITE_OK ||
        sqlite3_prepare_v2(connection, sql, -1, &statement, NULL) != SQLITE_OK) {
        fprintf(stderr, "protein_client_test.c: query failed: %s\n", sqlite3_errmsg(connection));
        exit(1);
    }
    if (sqlite3_step(statement) == SQLITE_ROW) {
        value = strdup((const char*)sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    sqlite3_close(connection);
    return value != NULL ? value : strdup("(no row)");
}

/* Same query against the working database copy. */
static char* query_text(const char* sql) {
    return query_file_text(database, sql);
}

/* Waits 50 ms (50 * 1000 * 1000 ns) between polls in test_database_names. */
static void pause_briefly(void) {
    const struct timespec delay = {0, 50 * 1000 * 1000};
    nanosleep(&delay, NULL);
}

/* Seconds on a clock that only goes forward. */
static double monotonic_seconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

/* The InChI library's own result for a molfile text (its own molfile reader). */
static struct {
    void* handle;
    int (*make_from_molfile)(const char*, char*, inchi_Output*);
    int (*key_from_inchi)(const char*, int, int, char*, char*, char*);
    void (*free_output)(inchi_Output*);
} inchi;

/* Returns 0 rather than exiting when the InChI library cannot be loaded; test_every_unary_code
   then records one failed check. Once the library is loaded, a missing symbol still ends the
   process through lookup. */
static int load_inchi(void) {
    inchi.handle = dlopen("libinchi.so.1.07", RTLD_NOW | RTLD_LOCAL);
    if (inchi.handle == NULL) {
        return 0;
    }
    void* address = lookup(inchi.handle, "MakeINCHIFromMolfileText");
    memcpy(&inchi.make_from_molfile, &address, sizeof address);
    address = lookup(inchi.handle, "GetINCHIKeyFromINCHI");
    memcpy(&inchi.key_from_inchi, &address, sizeof address);
    address = lookup(inchi.handle, "FreeINCHI");
    memcpy(&inchi.free_output, &address, sizeof address);
    return 1;
}

/* Writes the InChI and key of the molfile; 0 when the library refuses it. */
static int inchi_of_molfile(const char* molfile, char* inchi_text, size_t room, char* key) {
    inchi_Output output;
    /* An empty option string asks for InChI's default options; it is a writable array because the
       API takes a non-const char*. */
    char options[] = "";
    char extra1[65];
    char extra2[65];
    memset(&output, 0, sizeof output);
    const int status = inchi.make_from_molfile(molfile, options, &output);
    int ok =
        (status == 0 || status == 1) && output.szInChI != NULL && strlen(output.szInChI) < room;
    if (ok) {
        strcpy(inchi_text, output.szInChI);
        ok = inchi.key_from_inchi(inchi_text, 0, 0, key, extra1, extra2) == 0;
    }
    inchi.free_output(&output);
    return ok;
}

/* Proteins of the tests. */

static const char* const enkephalin = "H-YGGFL-OH";
/* Combines terminal groups, a residue modification, a D form on the last residue, a disulfide
   bridge between the two (1) marks, a name and an id. */
static const char* const modified = "[Ac]-C(1)Y[Lys(Ac)]{d}C(1)-[NH2] name=Modified id=P42";
static const char* const cyclic = "(cyclo)-RGD{d}FV-(cyclo)";

/* Code 1000 on every format, and texts that are none. */
static void test_format_detection(void) {
    /* Code 1013 yields a molfile, as the V2000 and "M  END" checks later show. The empty name line
       this protein gives lets the concatenation below supply a title. */
    char* molfile = unary(enkephalin, 1013, NULL);
    CHECK(molfile != NULL && molfile[0] == '\n'); /* its name line is empty */
    char* titled = concat("H-YGGFL-OH", molfile);
    char* uniprot = unary(enkephalin, 1010, NULL);
    char* gpmaw = unary(enkephalin, 1011, NULL);
    char* fasta = unary(enkephalin, 1009, NULL);
    /* Each text with the format name that code 1000 must report; the generated texts are checked
       alongside hand-written ones. */
    struct {
        const char* text;
        const char* format;
    } cases[] = {
        {"H-AG-OH", "HVK"},
        {"H-Ala-Gly-OH", "HVK"},
        {"(cyclo)-AGGF-(cyclo)", "HVK"},
        {" \t\r\n  H-AG-OH", "HVK"},       /* pasted after blanks and line breaks */
        {"\xEF\xBB\xBF>x\nAG\n", "FASTA"}, /* a byte-order mark first */
        {">sp|P1|TEST\nACDE\nFG\n", "FASTA"},
        {fasta, "FASTA"},
        {gpmaw, "GPMAW"},
        {uniprot, "UniProt"},
        {molfile, "MDL molfile"},
        {titled, "MDL molfile"},
    };
    /* On a failed detection the case index and the library's error are printed so the row can be
       found. */
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        char* format = unary(cases[i].text, 1000, NULL);
        check_text(format, cases[i].format, __LINE__);
        if (format == NULL) {
            fprintf(stderr, "    case %zu: %s\n", i, api.latest_error_message());
        }
        free(format);
    }
    /* Read back, each format gives the sequence. */
    CHECK_UNARY(fasta, 1006, NULL, "YGGFL");
    /* Each written format, read back, must give the same five letters; the molfile is checked
       through 1008, which reproduces the whole HVK text. */
    CHECK_UNARY(gpmaw, 1006, NULL, "YGGFL");
    CHECK_UNARY(uniprot, 1006, NULL, "YGGFL");
    CHECK_UNARY(molfile, 1008, NULL, "H-YGGFL-OH");
    CHECK_UNARY(titled, 1006, NULL, "YGGFL");

    /* Result and length slots for direct calls whose results are not read. */
    const char* result = NULL;
    int length = 0;
    /* Two bytes fall under the detection minimum and get their own message, different from the
       empty-text and unknown-format messages below. */
    CHECK_FAILURE(api.unary_protein_func("H-", 1000, NULL, &result, &length),
                  "class quorvane::ProteinParseError: Input 'H-' is too short for a protein in "
                  "HVK, GPMAW, UniProt, FASTA, or MDL molfile format.");
    CHECK_FAILURE(api.unary_protein_func("", 1000, NULL, &result, &length),
                  "class quorvane::ProteinParseError: Empty input.");
    CHECK_FAILURE(api.unary_protein_func("ACDEFGH", 1000, NULL, &result, &length),
                  "class quorvane::ProteinParseError: Input must be in HVK, GPMAW, UniProt, "
                  "FASTA, or MDL molfile format.");
    /* "H-AG" begins like HVK, so detection passes it to the HVK reader, and only the error class
       is checked. */
    CHECK_FAILURE_CONTAINING(api.unary_protein_func("H-AG", 1000, NULL, &result, &length),
                             "class quorvane::HvkReaderError: ");
    /* A molfile cut short after its counts line: the molfile reader's error. */
    molfile[strlen(molfile) / 3] = '\0';
    /* The truncated text is still detected as a molfile, so the error comes from the molfile
       reader, not from detection. */
    CHECK_FAILURE_CONTAINING(api.unary_protein_func(molfile, 1000, NULL, &result, &length),
                             "class quorvane::MdlReaderError: ");
    /* Likewise, half a UniProt record is still recognised as UniProt and fails inside its reader. */
    uniprot[strlen(uniprot) / 2] = '\0';
    CHECK_FAILURE_CONTAINING(api.unary_protein_func(uniprot, 1000, NULL, &result, &length),
                             "class quorvane::UniprotReaderError: ");
    free(molfile);
    free(titled);
    free(uniprot);
    free(gpmaw);
    free(fasta);
}

/* Every unary code on two proteins, with the exact texts. */
static void test_every_unary_code(void) {
    CHECK_UNARY(enkephalin, 1000, NULL, "HVK");
    /* Empty because this protein has neither an id nor a name; the modified protein below gives
       "P42" for 1001 and "Modified" for 1002. */
    CHECK_UNARY(enkephalin, 1001, NULL, "");
    CHECK_UNARY(enkephalin, 1002, NULL, "");
    CHECK_UNARY(enkephalin, 1003, NULL, "YGGFL");
    /* 1004 lists modifications by chain and position, and 1005 lists inline modification
       definitions; the unmodified text has none of either. */
    CHECK_UNARY(enkephalin, 1004, NULL, "");
    CHECK_UNARY(enkephalin, 1005, NULL, "");
    CHECK_UNARY(enkephalin, 1006, NULL, "YGGFL");
    CHECK_UNARY(enkephalin, 1007, NULL, "C28 H37 N5 O7");
    CHECK_UNARY(enkephalin, 1008, NULL, "H-YGGFL-OH");
    CHECK_UNARY(enkephalin, 1008, "residue-format=3-letter", "H-Tyr-Gly-Gly-Phe-Leu-OH");
    /* Without a name the FASTA header reads "Untitled", and the UniProt ID line below reads
       "UNTITLED". */
    CHECK_UNARY(enkephalin, 1009, NULL, ">Untitled\nYGGFL\n");
    CHECK_UNARY(enkephalin, 1010, NULL,
                "ID   UNTITLED  Unreviewed;  5 AA.\nFT   CHAIN         1      5       A.\n"
                "SQ   SEQUENCE   5 AA;  556 MW;\n     YGGFL\n//\n");
    CHECK_UNARY(enkephalin, 1011, NULL, "$\nYGGFL*\n");
    CHECK_UNARY(enkephalin, 1012, NULL, "PEPTIDE1{Y.G.G.F.L}$$$$");
    CHECK_UNARY(enkephalin, 1014, NULL, ":QVN_SEQ_RNDR_INFO_V1:BB10,5,20,1,5:CH1,00,YGGFL:ED");
    CHECK_UNARY(enkephalin, 1016, NULL, "YGGFL");
    CHECK_UNARY(enkephalin, 1018, NULL, "H-YGGFL-OH");
    CHECK_UNARY(enkephalin, 1023, NULL, "Tyr-Gly-Gly-Phe-Leu");
    /* md5sum of the texts of 1016, 1018 and 1023. */
    CHECK_UNARY(enkephalin, 1017, NULL, "d6ceb24e80f9cca7c1f613eefc4e6fec");
    CHECK_UNARY(enkephalin, 1019, NULL, "a8213d99cc29c543ffd57acd61372bc4");
    CHECK_UNARY(enkephalin, 1024, NULL, "e64c9d05ab7240ff0fd5aee63446aa45");
    /* The published InChIKey of Leu-enkephalin. */
    CHECK_UNARY(enkephalin, 1022, NULL, "URLZCHNOLZSCCA-VABKMULXSA-N");
    CHECK_UNARY(enkephalin, 1025, NULL,
                "ChainLocant\tPosition\tTransform\tResidueCode\tModificationName\tCrosslink\n"
                "A\tN\t\t\t\t\nA\t1\t\tTyr\t\t\nA\t2\t\tGly\t\t\nA\t3\t\tGly\t\t\n"
                "A\t4\t\tPhe\t\t\nA\t5\t\tLeu\t\t\nA\tC\t\t\t\t\n");

    /* The fingerprint: 529 bits, one per adjacent pair (YG, GG, GF, FL). */
    char* fingerprint = unary(enkephalin, 1020, NULL);
    /* The fingerprint is a text of 529 characters, each '0' or '1', with exactly four ones for
       this protein. */
    CHECK(fingerprint != NULL && strlen(fingerprint) == 529);
    int ones = 0;
    for (const char* p = fingerprint; p != NULL && *p != '\0'; ++p) {
        ones += *p == '1';
        CHECK(*p == '0' || *p == '1');
    }
    CHECK(ones == 4);
    double similarity = -1;
    /* A fingerprint compared with itself gives a similarity of exactly 1.0; the all-zero
       fingerprint in test_formula_functions gives 0. */
    CHECK_OK(api.fingerprint_distance(fingerprint, fingerprint, 0, &similarity));
    CHECK(similarity == 1.0);
    free(fingerprint);

    /* The molfile (1013) and the molecule render info (1015). */
    char* molfile = unary(enkephalin, 1013, NULL);
    CHECK(molfile != NULL && strstr(molfile, " V2000\n") != NULL);
    CHECK(molfile != NULL && strstr(molfile, "M  END") != NULL);
    char* render = unary(enkephalin, 1015, NULL);
    /* 28 is the length of ":QVN_MOL_RNDR_INFO_V2:BB100,", the fixed head of the render text, which
       must also end in ":ED". */
    CHECK(render != NULL && strncmp(render, ":QVN_MOL_RNDR_INFO_V2:BB100,", 28) == 0);
    CHECK(render != NULL && strcmp(render + strlen(render) - 3, ":ED") == 0);
    /* The short options "b2 l" must give the same text as the long form below, and a text
       different from the default one. */
    char* letters = unary(enkephalin, 1015, "b2 l");
    CHECK_UNARY(enkephalin, 1015, "residues-per-line=2 label-structures=on", letters);
    CHECK(letters != NULL && render != NULL && strcmp(letters, render) != 0);
    /* With the leading "M" option the input is a molfile; its render must begin with the same head
       as the protein's. */
    char* as_molfile = unary(molfile, 1015, "M");
    char* titled = concat("Enkephalin", molfile);
    char* labelled = unary(titled, 1015, "Mlabel-name=on");
    CHECK(labelled != NULL && strstr(labelled, ":LB") != NULL &&
          strstr(labelled, "Enkephalin") != NULL);
    /* With label-name off, the titled molfile renders exactly as the untitled one did, so the
       title adds nothing unless asked for. */
    CHECK_UNARY(titled, 1015, "Mlabel-name=off", as_molfile);
    free(labelled);
    free(titled);
    CHECK(as_molfile != NULL && strncmp(as_molfile, ":QVN_MOL_RNDR_INFO_V2:BB100,", 28) == 0);
    free(letters);
    free(render);
    free(as_molfile);

    /* A name keeps its UTF-8 where the protein is written as text, while the molecule's header
       texts (the molfile's first line and the picture's name label) hold printable ASCII only,
       every other byte as "_". */
    const char* const cafe = "H-A-OH name=\"Caf\xc3\xa9\"";
    /* The name keeps its two UTF-8 bytes in 1002, while the render label and the molfile's first
       line each turn them into two underscores, "Caf__". */
    CHECK_UNARY(cafe, 1002, NULL, "Caf\xc3\xa9");
    char* cafe_render = unary(cafe, 1015, "label-name=on");
    CHECK(cafe_render != NULL && strstr(cafe_render, ",l,Caf__:ED") != NULL);
    free(cafe_render);
    char* cafe_molfile = unary(cafe, 1013, NULL);
    CHECK(cafe_molfile != NULL && strncmp(cafe_molfile, "Caf__\n", 6) == 0);
    free(cafe_molfile);

    /* InChI and InChIKey: the InChI library's own reading of the 1013 molfile, and the same
       texts for the molfile given as the argument. */
    char inchi_text[4096];
    char key[64];
    /* The else branch records one failure whether the InChI library is missing or refuses the
       molfile. */
    if (inchi.handle != NULL && inchi_of_molfile(molfile, inchi_text, sizeof inchi_text, key)) {
        CHECK_UNARY(enkephalin, 1021, NULL, inchi_text);
        CHECK_UNARY(enkephalin, 1022, NULL, key);
        CHECK_UNARY(molfile, 1021, NULL, inchi_text);
        CHECK_UNARY(molfile, 1022, NULL, key);
    } else {
        CHECK(!"the InChI library reads the 1013 molfile");
    }
    free(molfile);

    /* A protein with terminal and residue modifications, a D form, a disulfide bridge, a name
       and an id. */
    CHECK_UNARY(modified, 1000, NULL, "HVK");
    CHECK_UNARY(modified, 1001, NULL, "P42");
    CHECK_UNARY(modified, 1002, NULL, "Modified");
    CHECK_UNARY(modified, 1003, NULL, "CYKC");
    CHECK_UNARY(modified, 1004, NULL, "AN\tAc\nA3\tLys(Ac)\nA4\t{d}\nAC\tNH2\n");
    CHECK_UNARY(modified, 1005, NULL, "");
    CHECK_UNARY(modified, 1006, NULL, "CYKC");
    /* C2H3O (Ac) + C3H5NOS + C9H9NO2 + C8H14N2O2 (Lys(Ac)) + C3H5NOS + NH2, less the two
       hydrogens of the bridge. */
    CHECK_UNARY(modified, 1007, NULL, "C25 H36 N6 O7 S2");
    /* 1008 returns the input text unchanged, including name and id. */
    CHECK_UNARY(modified, 1008, NULL, "[Ac]-C(1)Y[Lys(Ac)]{d}C(1)-[NH2] name=Modified id=P42");
    CHECK_UNARY(modified, 1009, NULL, ">Modified\nCYKC\n");
    CHECK_UNARY(
        modified, 1010, NULL,
        "ID   P42  Unreviewed;  4 AA.\nDE   Modified\nFT   CHAIN         1      4       A.\n"
        "FT   DISULFID      1      4\nFT   MOD_RES       1      1       "
        "N-acetylcysteine.\nFT   MOD_RES       3      3       N6-acetyllysine.\n"
        "FT   MOD_RES       4      4       D-cysteine. /C-terminal=NH2\n"
        "SQ   SEQUENCE   4 AA;  516 MW;\n     CYKC\n//\n");
    /* The GPMAW form carries the bridge, the modifications and the terminals as backslash records
       ahead of the sequence line, which ends with '*'. */
    CHECK_UNARY(modified, 1011, NULL,
                "Modified$\n\\SS 1 4\n\\MR 3 C2H2O1 Lys(Ac)\n\\MR 4 {d}\n\\NT 1 C2H3O1 Ac\n"
                "\\CT 4 H2N1 NH2\n\\ID P42\nCYKC*\n");
    CHECK_UNARY(modified, 1012, NULL, "PEPTIDE1{C.Y.K.C}$PEPTIDE1,PEPTIDE1,1:R3-4:R3$$$");
    CHECK_UNARY(modified, 1014, NULL,
                ":QVN_SEQ_RNDR_INFO_V1:BB10,5,20,1,4:CH1,11,CY1K2C:SS1,4,5,0,5,-2,35,-2,35,0:ED");
    CHECK_UNARY(modified, 1016, NULL, "CYKC");
    CHECK_UNARY(modified, 1018, NULL, "[Ac]-C(1)Y[Lys(Ac)]{d}C(1)-[NH2]");
    CHECK_UNARY(modified, 1019, NULL, "15051a86676dc1109881519b06d0d022");
    CHECK_UNARY(modified, 1023, NULL,
                "[YUIDSQHXDMHZJP-WDAIRVJFSA-N]-Tyr-[QWUITOFWZCPQOF-IXTCHNINSA-N]-"
                "[PRGJKWNZWZOCJJ-VALXDNPDSA-N] SS(A1,A4)");
    CHECK_UNARY(modified, 1024, NULL, "0dffb0942c17a7483c2f4933af397311");
    CHECK_UNARY(modified, 1025, NULL,
                "ChainLocant\tPosition\tTransform\tResidueCode\tModificationName\tCrosslink\n"
                "A\tN\t\t\tAc\t\nA\t1\t\tCys\t\t1\nA\t2\t\tTyr\t\t\nA\t3\t\tLys\tLys(Ac)\t\n"
                "A\t4\td\tCys\t\t1\nA\tC\t\t\tNH2\t\n");
    /* Writing the modifications inline puts their definitions into the text itself; 1005 then
       returns those definitions, in SD file form ($$$$ separators) when asked. */
    char* with_inline = unary(modified, 1008, "inline-mods=include-all");
    CHECK(with_inline != NULL && strstr(with_inline, "inline-mod=") != NULL);
    char* definitions = unary(with_inline, 1005, NULL);
    CHECK(definitions != NULL && strncmp(definitions, "inline-mod=", 11) == 0);
    char* records = unary(with_inline, 1005, "inline-mod-format=sdfile");
    CHECK(records != NULL && strstr(records, "$$$$") != NULL);
    /* Resolving inline definitions back to known names gives the original text exactly. */
    CHECK_UNARY(with_inline, 1008, "inline-mods=resolve-to-known",
                "[Ac]-C(1)Y[Lys(Ac)]{d}C(1)-[NH2] name=Modified id=P42");
    free(records);
    free(definitions);
    free(with_inline);

    /* A head-to-tail cycle with a D residue. */
    CHECK_UNARY(cyclic, 1003, NULL, "RGDFV");
    /* The single entry marks position 4, the F carrying {d}, and 1006 puts the ring's sequence in
       parentheses. */
    CHECK_UNARY(cyclic, 1004, NULL, "A4\t{d}\n");
    CHECK_UNARY(cyclic, 1006, NULL, "(RGDFV)");
    CHECK_UNARY(cyclic, 1007, NULL, "C26 H38 N8 O7");
    CHECK_UNARY(cyclic, 1012, NULL, "PEPTIDE1{R.G.D.F.V}$PEPTIDE1,PEPTIDE1,5:R2-1:R1$$$");
    CHECK_UNARY(cyclic, 1016, NULL, "RGDFV");
    CHECK_UNARY(cyclic, 1017, NULL, "c327f1ac5a16b0726246d0d78f34ef7e");
    CHECK_UNARY(cyclic, 1018, NULL, "(cyclo)-RGD{d}FV-(cyclo)");
    CHECK_UNARY(cyclic, 1019, NULL, "ce864d89825f9c4ff0ff5414aac6e87a");
    CHECK_UNARY(cyclic, 1023, NULL, "(cyclo)-Arg-Gly-Asp-dPhe-Val-(cyclo)");
    CHECK_UNARY(cyclic, 1024, NULL, "1a1cecc0ff2c2a10c7f94c5bab202166");
    /* A rotation of the ring is the same protein. */
    CHECK_UNARY("(cyclo)-D{d}FVRG-(cyclo)", 1018, NULL, "(cyclo)-RGD{d}FV-(cyclo)");
    CHECK_UNARY("(cyclo)-D{d}FVRG-(cyclo)", 1022, NULL, "YYQUWEHEBOMRPH-NYUBLWNDSA-N");
    CHECK_UNARY(cyclic, 1022, NULL, "YYQUWEHEBOMRPH-NYUBLWNDSA-N");
}

/* Masses against RDKit (whole structure) and BioPython (bare sequence). */
static void test_masses(const char* references) {
    /* strtok treats a run of newlines as one, so empty lines in the reference file are skipped, as
       are lines starting with '#'. */
    char* text = read_file(references);
    int rows = 0;
    for (char* line = strtok(text, "\n"); line != NULL; line = strtok(NULL, "\n")) {
        char hvk[512];
        double average = 0;
        double mono = 0;
        double sequence = 0;
        if (line[0] == '#') {
            continue;
        }
        /* %511[^\t] stops at the first tab and writes at most 511 characters plus NUL into the
           512-byte buffer. A line without all four fields fails one check and is skipped. */
        if (sscanf(line, "%511[^\t]\t%lf\t%lf\t%lf", hvk, &average, &mono, &sequence) != 4) {
            CHECK(!"a reference line has four fields");
            continue;
        }
        ++rows;
        double mass = 0;
        CHECK_OK(api.protein_mw(hvk, 2001, &mass));
        /* Average mass is allowed a relative error of 1e-4, monoisotopic mass an absolute 2e-3,
           and sequence mass a relative 2e-4; for a sequence mass of 1000 that last limit is 0.2. */
        check(fabs(mass - average) <= 1e-4 * average, "average mass against RDKit", __LINE__);
        CHECK_OK(api.protein_mw(hvk, 2002, &mass));
        check(fabs(mass - mono) <= 2e-3, "monoisotopic mass against RDKit", __LINE__);
        CHECK_OK(api.protein_mw(hvk, 2000, &mass));
        check(fabs(mass - sequence) <= 2e-4 * sequence, "sequence mass against BioPython",
              __LINE__);
        if (fabs(mass - sequence) > 2e-4 * sequence) {
            fprintf(stderr, "    %s: %f against %f\n", hvk, mass, sequence);
        }
    }
    /* At least eight rows must have been compared, so an empty or truncated reference file fails. */
    CHECK(rows >= 8);
    free(text);

    double mass = 0;
    /* 2003 is one past the accepted range 2000..2002. */
    CHECK_FAILURE(api.protein_mw(enkephalin, 2003, &mass),
                  "class std::runtime_error: Vantrel mol. weight function code out of range "
                  "(2003). Must be 2000..2002.");
    /* Two chains: one water for the whole protein. Gly 57.0519 x 2 + 18.01524. */
    CHECK_OK(api.protein_mw("H-G-OH.H-G-OH", 2000, &mass));
    CHECK(fabs(mass - (2 * 57.0519 + 18.01524)) < 1e-6);
}

/* A name that only the database holds, then a write to the database by another program. */
static void test_database_names(void) {
    const char* result = NULL;
    int length = 0;
    /* The working copy is reopened with the second argument 1; the polling below depends on the
       library noticing writes that this test's own connection makes. */
    CHECK_OK(api.set_db_filename(database, 1));
    /* The registry starts empty: the first call reads the names from the database. */
    CHECK_UNARY("[Ac]-YGGFL-[NH2]", 1004, NULL, "AN\tAc\nAC\tNH2\n");
    /* TestAcK is not yet in the database, so mapping it must fail. */
    CHECK_FAILURE_CONTAINING(
        api.unary_protein_func("H-K[TestAcK]G-OH", 1004, NULL, &result, &length),
        "class quorvane::ModificationTranslatorError: The name 'TestAcK' cannot be mapped to a ");

    /* Copies the Lys(Ac) record under a new id and the name TestAcK, with 'test' as the unique
       extra key. */
    run_sql(
        "insert into modifications (id, primary_name, STRUCTURE, mw, fmla, mw_delta, "
        "fmla_delta, structure_key, structure_key_dform, structure_key_unique_extra, "
        "residue_code, terminal_endpoint) select '0123456789abcdef0123456789abcdef', "
        "'TestAcK', STRUCTURE, mw, fmla, mw_delta, fmla_delta, structure_key, "
        "structure_key_dform, 'test', residue_code, terminal_endpoint from modifications "
        "where primary_name = 'Lys(Ac)';");
    /* The new name resolves right after the insert, with no waiting. */
    CHECK_UNARY("H-K[TestAcK]G-OH", 1004, NULL, "A2\tTestAcK\n");

    /* Renamed: once the monitor has seen the write, the registry refills from the database
       and the old name is gone. */
    run_sql("update modifications set primary_name = 'TestAcK2' where primary_name = 'TestAcK';");
    /* Polls every 50 ms for up to 120 seconds until the old name fails (a non-zero status), which
       shows the registry has been refilled. */
    int refilled = 0;
    /* Moments on an idle machine; a loaded one running the sanitizer build may take long. */
    const double give_up = monotonic_seconds() + 120;
    while (!refilled && monotonic_seconds() < give_up) {
        refilled = api.unary_protein_func("H-K[TestAcK]G-OH", 1004, NULL, &result, &length) != 0;
        if (!refilled) {
            pause_briefly();
        }
    }
    CHECK(refilled);
    /* After the refill, the new name resolves. */
    CHECK_UNARY("H-K[TestAcK2]G-OH", 1004, NULL, "A2\tTestAcK2\n");

    /* The binary functions load names the same way, also from a Kivrel expression. */
    CHECK_BINARY("H-K[TestAcK2]G-OH", "H-KG-OH", 3002, NULL, "1");
    /* This record leaves out the mass and formula columns; the expression below must still resolve
       its name. */
    run_sql(
        "insert into modifications (id, primary_name, STRUCTURE, structure_key, "
        "structure_key_dform, structure_key_unique_extra, residue_code) select "
        "'0123456789abcdef0123456789abcde3', 'TestAcK3', STRUCTURE, structure_key, "
        "structure_key_dform, 'test3', residue_code from modifications where primary_name = "
        "'Lys(Ac)';");
    /* Code 3001 applies the expression to the reference and names the result after the expression. */
    CHECK_BINARY("[TestAcK3](1) *", "H-KG-OH", 3001, NULL,
                 "H-[TestAcK3]G-OH name=\"[TestAcK3](1) *\"");
}

static void test_binary_functions(void) {
    const char* result = NULL;
    int length = 0;
    /* Code 3002 gives 0 for identical proteins, 1 for one substitution, -2 for an extra chain and
       -1 for a wholly different sequence. */
    CHECK_BINARY(enkephalin, enkephalin, 3002, NULL, "0");
    CHECK_BINARY("H-YGGFM-OH", enkephalin, 3002, NULL, "1");
    CHECK_BINARY("H-YGGFL-OH.H-AG-OH", enkephalin, 3002, NULL, "-2");
    CHECK_BINARY("H-WWWW-OH", "H-GGGG-OH", 3002, NULL, "-1");

    /* Code 3000 writes the difference as an expression, here the substitution at position 5. */
    char* expression = binary("H-YGGFM-OH", enkephalin, 3000, NULL);
    CHECK_TEXT(expression, "M(5) *");
    CHECK_BINARY("H-YGGFM-OH", enkephalin, 3000, "LLLL", "M(A5) *"); /* 3 bytes looked at */
    CHECK_BINARY("H-YGGF-OH", enkephalin, 3000, NULL, "des-(5) *");
    CHECK_BINARY("H-YGGF-OH", enkephalin, 3000, "D ", "des-L(5) *");
    /* Applied to the reference, the expression gives the protein back, named after it. */
    char* applied = binary(expression, enkephalin, 3001, NULL);
    CHECK_TEXT(applied, "H-YGGFM-OH name=\"M(5) *\"");
    free(applied);
    free(expression);

    /* The second character of the parameter, 'x', is the one refused. */
    CHECK_FAILURE(api.binary_protein_func(enkephalin, enkephalin, 3000, "Lx", &result, &length),
                  "class std::runtime_error: Invalid Kivrel diff parameter 'x'.");
    CHECK_FAILURE(api.binary_protein_func(enkephalin, enkephalin, 3003, NULL, &result, &length),
                  "class std::runtime_error: Invalid Vantrel binary protein function code "
                  "(3003).");
}

static void test_formula_functions(void) {
    const char* result = NULL;
    int length = 0;
    double value = 0;
    int count = 0;
    /* H2O: 2 x 1.00794 + 15.9994 */
    CHECK_OK(api.unary_formula_func("H2O", 4000, &value));
    CHECK(fabs(value - 18.01528) < 1e-9);
    CHECK_OK(api.unary_formula_func("H2O", 4001, &value));
    CHECK(fabs(value - 18.0105646859) < 1e-6);
    CHECK_FAILURE(api.unary_formula_func("H2O", 4002, &value),
                  "class std::runtime_error: Invalid Vantrel unary formula function code (4002).");

    /* 5000 adds: C2H6O + CH4 = C3 H10 O, and length 8 is strlen("C3 H10 O"). */
    CHECK_OK(api.binary_formula_func("C2H6O", "CH4", 5000, 'N', &result, &length));
    CHECK_TEXT(result, "C3 H10 O");
    CHECK(length == 8);
    /* 5001 subtracts, written in GPMAW form: C2H4 - C3H2O leaves -C1, -O1 and +H2. */
    CHECK_OK(api.binary_formula_func("C2H4", "C3H2O", 5001, 'G', &result, &length));
    CHECK_TEXT(result, "-C1O1+H2");
    /* 5002 multiplies by the count in the second text: CH4 x 3 = C3H12, and x 0 gives the empty
       text. */
    CHECK_OK(api.binary_formula_func2("CH4", "3", 5002, "format=gpmaw", &result, &length));
    CHECK_TEXT(result, "C3H12");
    CHECK_OK(api.binary_formula_func2("CH4", "0", 5002, NULL, &result, &length));
    CHECK_TEXT(result, "");
    CHECK_FAILURE(api.binary_formula_func("C2", "C1", 5000, 'n', &result, &length),
                  "class std::runtime_error: Invalid Vantrel formula result format request 'n'. "
                  "Expected 'N' or 'G'.");
    /* 100000 x 100000 = 10^10, above the 32-bit maximum of 2147483647. */
    CHECK_FAILURE(api.binary_formula_func2("C100000", "100000", 5002, NULL, &result, &length),
                  "class quorvane::FormulaError: Formula count of 'C' does not fit a 32-bit "
                  "integer.");
    CHECK_FAILURE(api.binary_formula_func2("C2", "x", 5002, NULL, &result, &length),
                  "class quorvane::BadConversion: str2int(\"x\")");

    /* The formulas that the public header shows as examples are accepted. Carbon-13 methane:
       13.00335484 + 4 x 1.00782503 (isotope masses of the Atomic Mass Evaluation). */
    char* header = read_file(VANTREL_PUBLIC_HEADER);
    const char* line = strstr(header, "A formula is a text such as");
    int examples = 0;
    CHECK(line != NULL);
    /* Each pass takes an opening quote before that line's newline, reads up to the closing quote,
       and resumes after it, so the quoted texts are taken in pairs. */
    for (const char* quote = line != NULL ? strchr(line, '"') : NULL;
         quote != NULL && quote < strchr(line, '\n'); quote = strchr(quote, '"')) {
        const char* end = strchr(quote + 1, '"');
        char formula[64];
        /* %.*s copies exactly the characters between the quotes, cut at 63 to fit the buffer. */
        snprintf(formula, sizeof formula, "%.*s", (int)(end - quote - 1), quote + 1);
        if (api.unary_formula_func(formula, 4001, &value) != 0) {
            fprintf(stderr, "    header example \"%s\": %s\n", formula, api.latest_error_message());
            CHECK(!"header example formula accepted");
        }
        ++examples;
        quote = end + 1;
    }
    /* The line must hold exactly three quoted examples. */
    CHECK(examples == 3);
    free(header);
    CHECK_OK(api.unary_formula_func("[13C]1 H4", 4001, &value));
    CHECK(fabs(value - 17.03465497) < 1e-6);
    /* Without brackets, "13C1" is read as carbon-13's digits out of place and refused at '1'. */
    CHECK_FAILURE(api.unary_formula_func("13C1 H4", 4001, &value),
                  "class quorvane::FormulaError: Invalid character '1'.");

    CHECK_OK(api.formula_element_count("C2 H6 O", "H", &count));
    CHECK(count == 6);
    /* "13C" counts only the bracketed isotope, not the two plain carbons. */
    CHECK_OK(api.formula_element_count("[13C]1 C2", "13C", &count));
    CHECK(count == 1);

    /* 529 zeros and a NUL, the same length as a real fingerprint. */
    char none[530];
    memset(none, '0', 529);
    none[529] = '\0';
    CHECK_OK(api.fingerprint_distance(none, none, 0, &value));
    CHECK(value == 0);
    /* The bad character sits at index 3, and the message reports position 4, counting from one. */
    none[3] = '2';
    CHECK_FAILURE(api.fingerprint_distance(none, none, 0, &value),
                  "class quorvane::FingerprintError: Invalid fingerprint character '2' at "
                  "position 4 of the first fingerprint: a fingerprint holds only the "
                  "characters '0' and '1'.");
}

/* Option texts. */
static void test_options(void) {
    const char* result = NULL;
    int length = 0;
    /* Each row pairs a code and an option text with the exact error message expected. */
    struct {
        int code;
        const char* options;
        const char* message;
    } cases[] = {
        {1008, "residue-format=1-letter",
         "class std::runtime_error: Invalid as_hvk() 'residue-format' value '1-letter'."},
        {1008, "colour=red", "class std::runtime_error: Invalid as_hvk() option 'colour'."},
        {1005, "inline-mod-format=xml",
         "class std::runtime_error: Invalid inline_mods() output format value 'xml'."},
        {1010, "inline-mods=all",
         "class std::runtime_error: Invalid as_uniprot() 'inline-mods' value 'all'."},
        {1011, "x=y", "class std::runtime_error: Invalid as_gpmaw() option 'x'."},
        {1013, "residues-per-line=0",
         "class std::runtime_error: Number of residues per residue line in generated structure "
         "must be >= 1."},
        {1013, "residues-per-line=2O",
         "class std::runtime_error: Invalid 'residues-per-line' parameter value '2O'. Expected "
         "an integer."},
        {1013, "max-x-coordinate=99999999999",
         "class std::runtime_error: Invalid 'max-x-coordinate' parameter value '99999999999'. "
         "Expected an integer."},
        {1014, "0", "class std::runtime_error: Residues_per_line must be >= 1."},
        {1015, "H5",
         "class std::runtime_error: Invalid molecule render info parameter: Implicit hydrogen "
         "display control ('H5') - expected H0..H3."},
        {1015, "label-name=maybe",
         "class std::runtime_error: Invalid 'label-name' parameter value 'maybe'. Expected "
         "'on'/'yes' or 'off'/'no'."},
        {1026, NULL,
         "class std::runtime_error: Vantrel unary function code out of range (1026). Must be "
         "1000..1025."},
    };
    /* check_failure is given __LINE__ of the loop, so a failing row shows up as this line. */
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        check_failure(
            api.unary_protein_func(enkephalin, cases[i].code, cases[i].options, &result, &length),
            cases[i].message, __LINE__);
    }
    /* "label-name=off" adds no label. */
    char* plain = unary(enkephalin, 1015, NULL);
    CHECK_UNARY(enkephalin, 1015, "label-name=off", plain);
    free(plain);
    /* With option "2", the third field of the head goes from 20 to 2 and the fourth from 1 to 3,
       since five residues at two a line fill three lines. */
    CHECK_UNARY(enkephalin, 1014, "2", ":QVN_SEQ_RNDR_INFO_V1:BB10,5,2,3,5:CH1,00,YGGFL:ED");
}

/* Null arguments, huge values and a huge protein: -1 with a text, never a crash. */
static void test_hostile_arguments(void) {
    const char* result = NULL;
    int length = 0;
    double value = 0;
    int count = 0;
    /* Each pointer argument that is NULL yields -1 and an error naming it, not a crash. */
    CHECK_FAILURE(api.unary_protein_func(NULL, 1000, NULL, &result, &length),
                  "class std::invalid_argument: The protein text given to "
                  "VntlDsk_unary_protein_func is a null pointer.");
    CHECK_FAILURE(api.unary_protein_func(enkephalin, 1000, NULL, NULL, &length),
                  "class std::invalid_argument: The place for the result given to "
                  "VntlDsk_unary_protein_func is a null pointer.");
    CHECK_FAILURE_CONTAINING(api.protein_mw(NULL, 2000, &value), "null pointer");
    CHECK_FAILURE_CONTAINING(api.protein_mw(enkephalin, 2000, NULL), "null pointer");
    CHECK_FAILURE_CONTAINING(
        api.binary_protein_func(enkephalin, NULL, 3002, NULL, &result, &length), "null pointer");
    CHECK_FAILURE_CONTAINING(api.fingerprint_distance(NULL, "1", 0, &value), "null pointer");
    CHECK_FAILURE_CONTAINING(api.unary_formula_func(NULL, 4000, &value), "null pointer");
    CHECK_FAILURE_CONTAINING(api.binary_formula_func("C", NULL, 5000, 'N', &result, &length),
                             "null pointer");
    CHECK_FAILURE_CONTAINING(api.binary_formula_func2("C", "C", 5000, NULL, NULL, &length),
                             "null pointer");
    CHECK_FAILURE_CONTAINING(api.formula_element_count("C", NULL, &count), "null pointer");
    CHECK_FAILURE_CONTAINING(
        api.transform_modification_structure("A", NULL, "GET", &result, &length), "null pointer");
    CHECK_FAILURE_CONTAINING(
        api.check_modification_data("x", NULL, 0, &value, &result, &value, &result),
        "null pointer");
    CHECK_FAILURE_CONTAINING(api.dupcheck_modification_keys(NULL, "K", "-", ' ', &result, &result),
                             "null pointer");
    CHECK_FAILURE_CONTAINING(api.convert_to_modification("x", "y", NULL, &result), "null pointer");
    /* Null options are the defaults. */
    CHECK_UNARY(enkephalin, 1008, NULL, "H-YGGFL-OH");

    /* A protein of 100,000 residues. */
    const size_t residues = 100000;
    /* "H-" (2) + 100000 letters + "-OH" (3) + NUL (1) needs residues + 6 bytes; the buffer has
       residues + 8. */
    char* huge = malloc(residues + 8);
    strcpy(huge, "H-");
    memset(huge + 2, 'A', residues);
    strcpy(huge + 2 + residues, "-OH");
    char* sequence = unary(huge, 1006, NULL);
    CHECK(sequence != NULL && strlen(sequence) == residues);
    free(sequence);
    CHECK_OK(api.protein_mw(huge, 2000, &value));
    /* Ala 71.0788 a residue. */
    CHECK(fabs(value - (residues * 71.0779 + 18.01524)) < 0.001 * value);
    free(huge);
}

/* Modification data: names, keys, structure checks, transforms, duplicates, conversion. */
static void test_modification_data(void) {
    const char* result = NULL;
    const char* first = NULL;
    const char* second = NULL;
    int length = 0;
    double mass = -1;
    double change = -1;

    /* A plain name checked with NAM returns zero masses and an empty text. */
    CHECK_OK(api.check_modification_data("Phospho", "NAM", 0, &mass, &first, &change, &second));
    CHECK(mass == 0 && change == 0);
    CHECK_TEXT(first, "");
    /* Only names that start with "._inline_" are refused; the same marker at the end passes. */
    CHECK_OK(
        api.check_modification_data("x._inline_", "NAMExtra", 0, &mass, &first, &change, &second));
    CHECK_FAILURE(
        api.check_modification_data("._inline_x", "NAM", 0, &mass, &first, &change, &second),
        "class std::runtime_error: Modification names starting with '._inline_' are "
        "not allowed to be registered.");
    CHECK_FAILURE(api.check_modification_data("A", "NAM", 0, &mass, &first, &change, &second),
                  "class std::runtime_error: Modification name may not be a standard 1-letter "
                  "residue code.");

    /* The alanine residue: its structure checks with no change against alanine. */
    CHECK_OK(api.transform_modification_structure("A", "", "GET", &result, &length));
    char* alanine = strdup(result);
    /* MOD checks the structure against residue 'A', giving the alanine residue formula, a mass
       near 71.0779, and no change. */
    CHECK_OK(api.check_modification_data(alanine, "MOD", 'A', &mass, &first, &change, &second));
    CHECK_TEXT(first, "C3 H5 N O");
    CHECK(fabs(mass - 71.0779) < 1e-3);
    CHECK_TEXT(second, "");
    CHECK(fabs(change) < 1e-9);
    /* Commands are matched exactly, so "MO" is refused; TRM takes only 'N' or 'C' as terminal
       type. */
    CHECK_FAILURE(api.check_modification_data(alanine, "MO", 'A', &mass, &first, &change, &second),
                  "class quorvane::StructureCheckError: Invalid structure check command 'MO' "
                  "requested.");
    CHECK_FAILURE(api.check_modification_data(alanine, "TRM", 'X', &mass, &first, &change, &second),
                  "class quorvane::StructureCheckError: Terminal type must be 'N' or 'C'.");

    /* Keys: a chiral residue has a mirror image of its own; a structure without bonds is its
       own mirror image. */
    CHECK_OK(api.check_modification_data(alanine, "KEY", 0, &mass, &first, &change, &second));
    CHECK(strlen(first) == 27 && strlen(second) == 27 && strcmp(first, second) != 0);
    /* A lone sodium atom with no bonds; both of its keys must be identical. */
    const char* sodium =
        "\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n"
        "    0.0000    0.0000    0.0000 Na  0  3  0  0  0  0  0  0  0  0  0  0\nM  END\n";
    CHECK_OK(api.check_modification_data(sodium, "KEY", 0, &mass, &first, &change, &second));
    CHECK(strlen(first) == 27);
    CHECK_TEXT(second, first);

    /* Duplicates by structure key: the D form of alanine's key is alanine. */
    CHECK_OK(api.check_modification_data(alanine, "KEY", 0, &mass, &first, &change, &second));
    char* key = strdup(first);
    char* mirrored = strdup(second);
    const char* name = NULL;
    const char* dform_name = NULL;
    /* Both of alanine's keys are looked up, and the record found is Ala. */
    CHECK_OK(api.dupcheck_modification_keys2("", key, mirrored, "-", ' ', &name, &dform_name));
    CHECK_TEXT(name, "Ala");
    /* The Lys(Ac) key is read with the test's own connection, straight from the database, not
       through the library. */
    char* lysine_key = query_text(
        "select structure_key from modifications where primary_name = "
        "'Lys(Ac)';");
    CHECK_OK(api.dupcheck_modification_keys("", lysine_key, "-", ' ', &name, &dform_name));
    CHECK_TEXT(name, "Lys(Ac)");
    char* first_name = strdup(name);
    char* first_dform = strdup(dform_name);
    /* Passing the same key in both places must give the same name and D-form name as the
       single-key form. */
    CHECK_OK(
        api.dupcheck_modification_keys2("", lysine_key, lysine_key, "-", ' ', &name, &dform_name));
    CHECK_TEXT(name, first_name);
    CHECK_TEXT(dform_name, first_dform);
    free(first_name);
    free(first_dform);
    free(lysine_key);
    free(key);
    free(mirrored);
    free(alanine);

    /* Conversion. The residue: N(1) CA(2) CB(3) C(4) O(5), attachment points on N and C. */
    const char* residue =
        "residue\n\n\n  5  4  0  0  0  0  0  0  0  0999 V2000\n"
        "    0.0000    0.0000    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    1.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    1.0000    1.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    2.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    2.0000   -1.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "  1  2  1  0\n  2  3  1  0\n  2  4  1  0\n  4  5  2  0\n"
        "M  APO  2   1   1   4   2\nM  END\n";
    /* Alanine with a sodium ion and a water molecule drawn with its hydrogens. */
    const char* salt =
        "salt\n\n\n 10  7  0  0  0  0  0  0  0  0999 V2000\n"
        "    0.0000    0.0000    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    1.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    1.0000    1.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    2.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    2.0000   -1.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    3.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    5.0000    0.0000    0.0000 Na  0  3  0  0  0  0  0  0  0  0  0  0\n"
        "    6.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    6.5000    0.5000    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    6.5000   -0.5000    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "  1  2  1  0\n  2  3  1  0\n  2  4  1  0\n  4  5  2  0\n  4  6  1  0\n"
        "  8  9  1  0\n  8 10  1  0\nM  END\n";
    /* Alanine with trifluoroacetic acid: a fragment of more than one atom and its neighbours. */
    const char* tfa =
        "tfa\n\n\n 13 11  0  0  0  0  0  0  0  0999 V2000\n"
        "    0.0000    0.0000    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    1.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    1.0000    1.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    2.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    2.0000   -1.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    3.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    6.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    7.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    7.0000    1.0000    0.0000 F   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    7.0000   -1.0000    0.0000 F   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    8.0000    0.0000    0.0000 F   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    5.5000    1.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    5.5000   -1.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "  1  2  1  0\n  2  3  1  0\n  2  4  1  0\n  4  5  2  0\n  4  6  1  0\n"
        "  7  8  1  0\n  8  9  1  0\n  8 10  1  0\n  8 11  1  0\n  7 12  2  0\n  7 13  1  0\n"
        "M  END\n";
    /* Pairs are residue atom, target atom, counting from zero. The three maps also differ in line
       ending, with "\n", "\r\n" and none, and the second lists its pairs in reverse order. */
    const char* maps[] = {"0,0 1,1 2,2 3,3 4,4\n", "3,3 0,0\r\n", "0,0 3,3"};
    const char* targets[] = {salt, tfa, salt};
    for (size_t i = 0; i < 3; ++i) {
        CHECK_OK(api.convert_to_modification(targets[i], residue, maps[i], &result));
        char* converted = strdup(result);
        CHECK_OK(
            api.check_modification_data(converted, "MOD", 'A', &mass, &first, &change, &second));
        /* Each converted structure must check as the alanine residue alone, without the ion, the
           water or the acid. */
        check_text(first, "C3 H5 N O", __LINE__); /* the alanine residue, nothing else */
        free(converted);
    }
    /* The first map line pairs the residue's nitrogen 0 with target atom 1, a carbon, so map 1 is
       refused. */
    CHECK_FAILURE(api.convert_to_modification(salt, residue, "0,1 3,3\n0,0 3,3\n", &result),
                  "class std::runtime_error: Atom map 1 is invalid. Query nitrogen maps to a "
                  "non-nitrogen atom in target.");
    /* The target salt has ten atoms, 0 to 9, so 99 is out of range; 10 below is the first index
       past the end. */
    CHECK_FAILURE(api.convert_to_modification(salt, residue, "0,0 3,99\n", &result),
                  "class std::runtime_error: Atom map 1 is invalid. Query atom 3 maps to atom 99, "
                  "but the target has atoms 0 to 9 only.");
    /* A pair naming an atom neither structure has, read by the conversion or not. */
    CHECK_FAILURE(api.convert_to_modification(salt, residue, "0,0 3,3 400,5\n", &result),
                  "class std::runtime_error: Atom map 1 is invalid. Query atom 400 maps to atom "
                  "5, but the residue structure has atoms 0 to 4 only.");
    CHECK_FAILURE(api.convert_to_modification(salt, residue, "0,0 2,10 3,3\n", &result),
                  "class std::runtime_error: Atom map 1 is invalid. Query atom 2 maps to atom 10, "
                  "but the target has atoms 0 to 9 only.");
    CHECK_FAILURE(api.convert_to_modification(salt, residue, "0,0 40,6\n", &result),
                  "class std::runtime_error: Atom map 1 is invalid. Query atom 40 maps to atom 6, "
                  "but the residue structure has atoms 0 to 4 only.");
    /* The map leaves out residue atom 3, the carbonyl carbon that carries an attachment point. */
    CHECK_FAILURE(api.convert_to_modification(salt, residue, "0,0 1,1\n", &result),
                  "class std::runtime_error: Query atom index 3 is not listed in atom map. Map "
                  "data does not correspond with residue molfile and is invalid.");
    /* An empty map gives no attachment points at all. */
    CHECK_FAILURE(api.convert_to_modification(salt, residue, "", &result),
                  "class std::runtime_error: Attachment points were generated incorrectly or "
                  "not at all (0 APOs generated).");
    /* The nitrogen of alanine and the acid carbon of trifluoroacetic acid. */
    CHECK_FAILURE(api.convert_to_modification(tfa, residue, "0,0 3,6\n", &result),
                  "class std::runtime_error: The two attachment points lie in separate fragments "
                  "of the input structure.");
    /* The residue already has APO lines, so it cannot be the input to a conversion. */
    CHECK_FAILURE(api.convert_to_modification(residue, residue, "0,0 3,3\n", &result),
                  "class std::runtime_error: The input structure may not have any attachment "
                  "points before conversion.");
}

/* Statements belong to the connection: switching the database finalises them, so the switch
   never fails on them, and a handle must be prepared again on the new file. Each file is
   switched to several times, monitored as the client programs open it, with a statement left
   prepared and a select left running. */
static void test_switching_databases(const char* default_database) {
    static const char* const kNotPrepared =
        "class std::runtime_error: You cannot use a SQL statement that is not prepared.";
    static const char* const kNoSelect =
        "class std::runtime_error: You cannot read data from a SQL select statement that has not "
        "executed / You cannot read data after executing a DML statement.";
    /* Picks one fixed record, the Ac record with the smallest non-empty id, so both copies update
       and read the same row. */
    static const char* const kFirstId =
        "(select min(id) from modifications where id <> '' and primary_name = 'Ac')";
    char files[2][600];
    char sql[256];
    unsigned char has_row = 0;

    /* Two copies of the default database, each switched to in turn. */
    for (int i = 0; i < 2; ++i) {
        snprintf(files[i], sizeof files[i], "%s/switch%d.database", folder, i);
        copy_file(default_database, files[i]);
    }
    /* A select run and closed on handle 0; after the switch the same handle must be prepared
       again. */
    CHECK_OK(api.set_db_filename(files[0], 1));
    CHECK_OK(api.sql_prepare_statement(0, "select count(*) from modifications;"));
    CHECK_OK(api.sql_exec_select(0));
    CHECK_OK(api.sql_nextrecord(0, &has_row));
    CHECK(has_row == 1);
    CHECK_OK(api.sql_close_select(0));
    CHECK_OK(api.set_db_filename(files[1], 1));
    CHECK_FAILURE(api.sql_exec_select(0), kNotPrepared);

    /* The comments column is bound per round, so each update writes the path of the file in use. */
    snprintf(sql, sizeof sql, "update modifications set comments = ? where id = %s;", kFirstId);
    /* Round r runs on files[(r + 1) % 2], the file switched to at the end of the previous round
       (files[1] for round 0), then switches to the other one. */
    for (int round = 0; round < 4; ++round) {
        const char* file = files[(round + 1) % 2];
        /* The registry refills from this file: its modifications read completely. */
        CHECK_UNARY("[Ac]-YGGFL-[NH2]", 1007, NULL, "C30 H40 N6 O7");
        CHECK_OK(api.sql_prepare_statement(1, sql));
        CHECK_OK(api.sql_bindstring(1, 1, file));
        CHECK_OK(api.sql_exec_dml(1));
        /* Leaves handle 1 prepared after its update and handle 0 in the middle of a select, then
           switches; the switch must still succeed with an empty error. */
        CHECK_OK(api.sql_prepare_statement(0, "select id from modifications;"));
        CHECK_OK(api.sql_exec_select(0));
        CHECK_OK(api.sql_nextrecord(0, &has_row));
        CHECK_OK(api.set_db_filename(files[round % 2], 1));
        CHECK_TEXT(api.latest_error_message(), "");
        /* After the switch neither handle can be used until it is prepared again. */
        CHECK_FAILURE(api.sql_nextrecord(0, &has_row), kNoSelect);
        CHECK_FAILURE(api.sql_exec_dml(1), kNotPrepared);
        CHECK_FAILURE(api.sql_exec_select(0), kNotPrepared);
    }
    /* Each file holds what was written through the pass-through while it was in use. */
    for (int i = 0; i < 2; ++i) {
        snprintf(sql, sizeof sql, "select comments from modifications where id = %s;", kFirstId);
        char* comments = query_file_text(files[i], sql);
        CHECK_TEXT(comments, files[i]);
        free(comments);
    }
    /* Switches back to the working database with the flag 0 that main uses. */
    CHECK_OK(api.set_db_filename(database, 0));
    for (int i = 0; i < 2; ++i) {
        unlink(files[i]);
    }
}

/* Mapping in a process of its own. */

static const char* const canonical_failed = "(1018 failed)";
static const char* const keys_failed = "(1023 failed)";

/* The child's part: with the database, after reading the HVK text `first` (when given), the
   canonical text (1018) and the structure-key text (1023) of the molfile in the file, one line
   each. */
static int map_in_this_process(const char* library, const char* database_file,
                               const char* molfile_file, const char* first) {
    /* The child loads the library afresh, so it has read nothing except what this function gives
       it. */
    load_library(library);
    if (api.set_db_filename(database_file, 0) != 0) {
        return 1;
    }
    if (first != NULL) {
        /* Read only to set up this process's history; the result is thrown away. */
        free(unary(first, 1018, NULL));
    }
    char* molfile = read_file(molfile_file);
    char* canonical = unary(molfile, 1018, NULL);
    char* keys = unary(molfile, 1023, NULL);
    printf("%s\n%s\n", canonical != NULL ? canonical : canonical_failed,
           keys != NULL ? keys : keys_failed);
    /* The exit status is 0 only when both texts were produced. */
    const int status = canonical != NULL && keys != NULL ? 0 : 1;
    free(keys);
    free(canonical);
    free(molfile);
    return status;
}

/* What a fresh process of this program prints for the molfile file (NULL when it failed). */
static char* map_in_fresh_process(const char* library, const char* molfile_file,
                                  const char* first) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        return NULL;
    }
    /* Flushing before fork keeps buffered output from being written once by each process. */
    fflush(NULL);
    const pid_t child = fork();
    if (child == 0) {
        /* The child's standard output goes into the pipe, so the parent reads what
           map_in_this_process prints. */
        dup2(pipe_ends[1], STDOUT_FILENO);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        /* When first is NULL it ends the argument list early, leaving five arguments; main then
           passes NULL as the first text. */
        char* const arguments[] = {"api_protein_client_test",
                                   "--map",
                                   (char*)library,
                                   database,
                                   (char*)molfile_file,
                                   (char*)first,
                                   NULL};
        /* Runs this same program again through /proc/self/exe (Linux), in the --map mode that main
           recognises. */
        execv("/proc/self/exe", arguments);
        /* _exit skips stdio flushing and atexit handlers inherited from the parent if the exec
           fails. */
        _exit(127);
    }
    /* The parent closes its write end so that read sees end of file once the child exits. */
    close(pipe_ends[1]);
    size_t size = 0;
    /* The buffer is zeroed and reads stop at 65535 bytes, so the output always ends with a NUL. */
    char* output = calloc(1, 65536);
    ssize_t count;
    /* child > 0 skips the read when fork failed; the check below then returns NULL. */
    while (child > 0 && (count = read(pipe_ends[0], output + size, 65535 - size)) > 0) {
        size += (size_t)count;
    }
    close(pipe_ends[0]);
    int status = -1;
    /* Output counts only when the child exited normally with status 0. */
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        free(output);
        return NULL;
    }
    return output;
}

/* One molfile of TRH (pyroglutamyl-histidyl-prolinamide) maps to one protein whatever the
   process read before. pGlu(Q) and pGlu(E) are one structure; the database stands behind
   pGlu(Q), the record without a unique extra key. */
static void test_mapping_history(const char* library) {
    const char* const from_gln = "H-[pGlu(Q)]HP-[NH2]";
    const char* const from_glu = "H-[pGlu(E)]HP-[NH2]";
    const char* const acylated = "[pGlu]-HP-[NH2]";
    char* molfile = unary(from_gln, 1013, NULL);
    char molfile_file[700];
    snprintf(molfile_file, sizeof molfile_file, "%s/trh.mol", folder);
    FILE* out = fopen(molfile_file, "wb");
    CHECK(out != NULL && molfile != NULL && fputs(molfile, out) >= 0);
    if (out != NULL) {
        fclose(out);
    }

    char* keys = unary(from_gln, 1023, NULL);
    char expected[4096];
    /* Both lines the child must print: the canonical text, which is from_gln itself, and its
       structure-key text. */
    snprintf(expected, sizeof expected, "%s\n%s\n", from_gln, keys != NULL ? keys : "");
    /* Each fresh process reads nothing, or one of the three texts, before mapping; the result must
       be the same every time. */
    const char* firsts[] = {NULL, from_gln, from_glu, acylated};
    for (size_t i = 0; i < sizeof firsts / sizeof firsts[0]; ++i) {
        char* output = map_in_fresh_process(library, molfile_file, firsts[i]);
        check_text(output, expected, __LINE__);
        if (output == NULL) {
            fprintf(stderr, "    first read: %s\n", firsts[i] != NULL ? firsts[i] : "nothing");
        }
        free(output);
    }
    /* And here, after everything the other tests read. */
    CHECK_UNARY(molfile, 1018, NULL, from_gln);
    CHECK_UNARY(molfile, 1023, NULL, keys != NULL ? keys : "");
    /* pGlu(E) gives the same structure-key text as pGlu(Q). */
    CHECK_UNARY(from_glu, 1023, NULL, keys != NULL ? keys : "");

    /* The three texts are one molecule. The structure-key text writes a chain residue by
       residue, so the acylated dipeptide, a chain of two residues, keeps a text of its own. */
    /* The published InChIKey of protirelin. */
    const char* const trh_key = "XNSAINXGIQZQOO-SRVKXCTJSA-N";
    /* All three texts and the molfile give the same InChIKey. */
    CHECK_UNARY(from_gln, 1022, NULL, trh_key);
    CHECK_UNARY(from_glu, 1022, NULL, trh_key);
    CHECK_UNARY(acylated, 1022, NULL, trh_key);
    CHECK_UNARY(molfile, 1022, NULL, trh_key);
    /* Drawn from the acylated text, the structure maps to the same protein: the pyroglutamyl
       ring's nitrogen makes a residue of it. */
    char* acylated_molfile = unary(acylated, 1013, NULL);
    /* The molfile drawn from the acylated text also maps to the from_gln text. */
    CHECK_UNARY(acylated_molfile != NULL ? acylated_molfile : "", 1018, NULL, from_gln);
    free(acylated_molfile);
    free(keys);
    free(molfile);
    unlink(molfile_file);
}

/* A structure of one amino acid has no peptide bond, so no chain: the codes that map it refuse
   it, those that take the structure as it stands answer as for the text it was drawn from. */
static void test_one_residue_structures(void) {
    /* Single residues, bare or with terminal groups and a modified side chain. */
    const char* texts[] = {"H-A-OH", "H-G-OH", "[Ac]-A-[NH2]", "H-[Lys(Ac)]-OH",
                           "[Ac]-[Lys(Ac)]-[NH2]"};
    for (size_t i = 0; i < sizeof texts / sizeof texts[0]; ++i) {
        char* molfile = unary(texts[i], 1013, NULL);
        CHECK(molfile != NULL);
        if (molfile == NULL) {
            continue;
        }
        /* For 1007 and 1022 the molfile must answer as the text it was drawn from does. */
        const int codes[] = {1007, 1022};
        for (size_t c = 0; c < sizeof codes / sizeof codes[0]; ++c) {
            char* expected = unary(texts[i], codes[c], NULL);
            CHECK_UNARY(molfile, codes[c], NULL, expected != NULL ? expected : "");
            free(expected);
        }
        const char* result = NULL;
        int length = 0;
        /* 1008 needs a chain, so a structure of one residue is refused. */
        CHECK_FAILURE(api.unary_protein_func(molfile, 1008, NULL, &result, &length),
                      "class quorvane::FragmentFinderError: No residue chains were detected in "
                      "the source structure.");
        free(molfile);
    }
}

int main(int argc, char** argv) {
    /* Child mode: --map LIBRARY DATABASE MOLFILE [FIRST], started by map_in_fresh_process. */
    if (argc >= 5 && strcmp(argv[1], "--map") == 0) {
        return map_in_this_process(argv[2], argv[3], argv[4], argc > 5 ? argv[5] : NULL);
    }
    if (argc != 4) {
        fprintf(stderr, "usage: %s LIBRARY DEFAULT_DATABASE REFERENCES\n", argv[0]);
        return 2;
    }
    /* mkdtemp replaces the XXXXXX in folder in place, so folder then holds the real path. */
    if (mkdtemp(folder) == NULL) {
        perror("mkdtemp");
        return 1;
    }
    /* The tests write to a copy, and the given database file is left unchanged. */
    snprintf(database, sizeof database, "%s/mods.database", folder);
    copy_file(argv[2], database);
    load_library(argv[1]);
    /* The result is ignored here; a missing InChI library shows up as one failed check later. */
    load_inchi();
    CHECK_OK(api.set_db_filename(database, 0));

    /* test_database_names inserts and renames rows in the shared copy, so every test before it,
       the child processes of test_mapping_history included, reads the database as copied. */
    test_format_detection();
    test_every_unary_code();
    test_masses(argv[3]);
    test_binary_functions();
    test_formula_functions();
    test_options();
    test_hostile_arguments();
    test_modification_data();
    test_mapping_history(argv[1]);
    test_one_residue_structures();
    test_database_names();
    test_switching_databases(argv[2]);

    /* Closing the library must succeed; the InChI library is closed only if it was loaded. */
    CHECK(dlclose(api.handle) == 0);
    if (inchi.handle != NULL) {
        dlclose(inchi.handle);
    }
    /* rmdir succeeds only on an empty folder; the switch files and trh.mol were already removed by
       their tests. */
    unlink(database);
    rmdir(folder);
    /* Totals of all checks; any failure makes the exit status 1. */
    printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
