/* Prints what the core library tells of one protein: its format, sequence, formula, masses,
   InChIKey and canonical text. The protein is the first argument (HVK, FASTA, GPMAW, UniProt
   text or a molfile's file name prefixed with '@'); the second names the modification
   database. */
#include <stdio.h>
#include <stdlib.h>

#include "vantrel_desktop.h"

/* Reads a whole file into a malloc'd, NUL-terminated buffer that the caller frees; prints the
   reason and returns NULL if the file won't open, and returns NULL if growing the buffer fails. */
static char* file_text(const char* name) {
    FILE* file = fopen(name, "rb");
    if (file == NULL) {
        perror(name);
        return NULL;
    }
    size_t size = 0;
    size_t capacity = 4096;
    char* text = malloc(capacity);
    size_t got;
    /* Each read asks for at most capacity - size - 1 bytes, so one byte always stays free for the
       terminator. */
    while (text != NULL && (got = fread(text + size, 1, capacity - size - 1, file)) > 0) {
        size += got;
        /* The buffer doubles once fewer than two bytes are free: with capacity 4096, reading 4095
           bytes leaves 1, so it grows to 8192. */
        if (capacity - size < 2) {
            char* grown = realloc(text, capacity * 2);
            if (grown == NULL) {
                free(text);
                text = NULL;
                break;
            }
            text = grown;
            capacity *= 2;
        }
    }
    fclose(file);
    if (text != NULL) {
        text[size] = '\0';
    }
    return text;
}

/* Prints at most the returned length of characters of the library's text result; on failure it
   prints the library's latest error and returns 1. */
static int print_text(const char* label, const char* protein, int code) {
    const char* text;
    int length;
    if (VntlDsk_unary_protein_func(protein, code, NULL, &text, &length) != 0) {
        fprintf(stderr, "%s\n", VntlDsk_latest_error_message());
        return 1;
    }
    printf("%-18s %.*s\n", label, length, text);
    return 0;
}

static int print_mass(const char* label, const char* protein, int code) {
    double mass;
    if (VntlDsk_protein_mw(protein, code, &mass) != 0) {
        fprintf(stderr, "%s\n", VntlDsk_latest_error_message());
        return 1;
    }
    printf("%-18s %.4f\n", label, mass);
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: %s PROTEIN|@MOLFILE [DATABASE]\n", argv[0]);
        return 2;
    }
    /* A leading '@' means the argument names a molfile, and that file's text becomes the protein. */
    char* loaded = argv[1][0] == '@' ? file_text(argv[1] + 1) : NULL;
    if (argv[1][0] == '@' && loaded == NULL) {
        return 1;
    }
    const char* protein = loaded != NULL ? loaded : argv[1];
    /* The database is set before any query, so every look-up below uses it. */
    if (argc == 3 && VntlDsk_set_db_filename(argv[2], 0) != 0) {
        fprintf(stderr, "%s\n", VntlDsk_latest_error_message());
        free(loaded);
        return 1;
    }
    /* Because || short-circuits, nothing more is queried after the first failure, and main returns
       1. */
    int failed = print_text("format", protein, VNTLDSK_FORMAT_READ);
    failed = failed || print_text("sequence", protein, VNTLDSK_SEQUENCE);
    failed = failed || print_text("formula", protein, VNTLDSK_SUM_FORMULA);
    failed = failed || print_mass("average mass", protein, VNTLDSK_AVERAGE_MASS);
    failed = failed || print_mass("monoisotopic mass", protein, VNTLDSK_MONOISOTOPIC_MASS);
    failed = failed || print_text("InChIKey", protein, VNTLDSK_INCHI_KEY);
    failed = failed || print_text("canonical HVK", protein, VNTLDSK_CANONICAL_HVK);
    free(loaded);
    return failed;
}
