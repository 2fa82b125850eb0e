/*
 * What the C client tests of the shared library share: counted checks and whole files. Each
 * test program includes it once, after defining CLIENT_TEST_FILE (its file name, for the
 * failure lines).
 */
#ifndef VANTREL_CLIENT_TEST_SUPPORT_H
#define VANTREL_CLIENT_TEST_SUPPORT_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int passed;
static int failed;

static void check(int ok, const char* what, int line) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        fprintf(stderr, "%s:%d: failed: %s\n", CLIENT_TEST_FILE, line, what);
    }
}

#define CHECK(condition) check((condition) != 0, #condition, __LINE__)

static void check_text(const char* actual, const char* expected, int line) {
    const int ok = actual != NULL && strcmp(actual, expected) == 0;
    check(ok, "text", line);
    if (!ok) {
        fprintf(stderr, "    expected: \"%s\"\n    actual:   \"%s\"\n", expected,
                actual != NULL ? actual : "(null)");
    }
}

#define CHECK_TEXT(actual, expected) check_text((actual), (expected), __LINE__)

/* The whole file as a NUL-terminated text (the caller frees it). Exits when the file cannot be
   read. */
static char* read_file(const char* name) {
    FILE* file = fopen(name, "rb");
    if (file == NULL) {
        fprintf(stderr, "%s: cannot read %s\n", CLIENT_TEST_FILE, name);
        exit(1);
    }
    size_t size = 0;
    size_t room = 4096;
    char* text = malloc(room);
    size_t count;
    while ((count = fread(text + size, 1, room - size - 1, file)) > 0) {
        size += count;
        if (room - size - 1 == 0) {
            room *= 2;
            text = realloc(text, room);
        }
    }
    fclose(file);
    text[size] = '\0';
    return text;
}

#endif
