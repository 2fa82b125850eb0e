// The formula functions and the similarity of two protein fingerprints.

#include <string>

#include "core/api/export_boundary.h"
#include "core/api/formula_functions.h"
#include "core/api/library_state.h"
#include "core/api/vantrel_desktop.h"

using namespace quorvane;

// The unnamed int argument is accepted and never read.
int VntlDsk_fingerprint_distance(const char* fingerprint1, const char* fingerprint2, int,
                                 double* similarity) {
    return run_export([&](LibraryState&) {
        const char* const name = "VntlDsk_fingerprint_distance";
        // All three pointers are checked before either text is read; the similarity is written
        // only when both fingerprints parse.
        required(fingerprint1, "first fingerprint", name);
        required(fingerprint2, "second fingerprint", name);
        required(similarity, "place for the similarity", name);
        *similarity = fingerprint_text_similarity(fingerprint1, fingerprint2);
    });
}

int VntlDsk_unary_formula_func(const char* formula, int code, double* value) {
    return run_export([&](LibraryState&) {
        // value is written only when the formula and code are accepted, so a failed call leaves it
        // as it was.
        required(formula, "formula", "VntlDsk_unary_formula_func");
        required(value, "place for the result", "VntlDsk_unary_formula_func");
        *value = run_unary_formula_func(formula, code);
    });
}

int VntlDsk_binary_formula_func(const char* formula, const char* second, int code, int format,
                                const char** result, int* length) {
    return run_export([&](LibraryState& state) {
        const char* const name = "VntlDsk_binary_formula_func";
        required(formula, "formula", name);
        required(second, "second formula", name);
        required(result, "place for the result", name);
        required(length, "place for the result length", name);
        // The text lives in state.result, which the handed-out pointer refers to; it stays valid
        // until state.result is assigned again.
        state.result = run_binary_formula_func(formula, second, code, format);
        // A result longer than INT_MAX throws here, after state.result was replaced but before the
        // caller's pointer and length are written.
        give_text(state.result, result, length);
    });
}

int VntlDsk_binary_formula_func2(const char* formula, const char* operand, int code,
                                 const char* options, const char** result, int* length) {
    return run_export([&](LibraryState& state) {
        const char* const name = "VntlDsk_binary_formula_func2";
        required(formula, "formula", name);
        // options is not required: run_binary_formula_func2 reads null as empty, giving plain text
        // with isotopes apart.
        required(operand, "second operand", name);
        required(result, "place for the result", name);
        required(length, "place for the result length", name);
        state.result = run_binary_formula_func2(formula, operand, code, options);
        give_text(state.result, result, length);
    });
}

int VntlDsk_formula_element_count(const char* formula, const char* element, int* count) {
    return run_export([&](LibraryState&) {
        const char* const name = "VntlDsk_formula_element_count";
        required(formula, "formula", name);
        required(element, "element", name);
        // The count may be zero for an element the formula lacks; only a bad formula or symbol
        // fails.
        required(count, "place for the count", name);
        *count = formula_element_count(formula, element);
    });
}
