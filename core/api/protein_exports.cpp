// The protein functions: unary (codes 1000-1025), masses (2000-2002) and binary (3000-3002).

#include <optional>
#include <stdexcept>
#include <string>

#include "core/api/database_changes.h"
#include "core/api/export_boundary.h"
#include "core/api/kivrel_functions.h"
#include "core/api/library_state.h"
#include "core/api/plain_sequence.h"
#include "core/api/protein_input.h"
#include "core/api/protein_mass.h"
#include "core/api/result_limit.h"
#include "core/api/unary_functions.h"
#include "core/api/vantrel_desktop.h"

using namespace quorvane;

namespace {

// The functions a plain sequence answers without a protein model.
constexpr int kFormulaCode = VNTLDSK_SUM_FORMULA;
// Like kFormulaCode, these codes have shortcuts in the exported functions below that skip the
// protein model.
constexpr int kSequenceCode = VNTLDSK_SEQUENCE;
constexpr int kAverageMassCode = VNTLDSK_AVERAGE_MASS;
constexpr int kMonoisotopicMassCode = VNTLDSK_MONOISOTOPIC_MASS;

}  // namespace

// Checks the pointers, then tries two shortcuts: the sum formula of a plain HVK text and the
// sequence of a plain FASTA text. If neither applies, the text is parsed into state.input1,
// checked against the result limit and passed to run_unary_protein_func. The text handed out is
// always state.result.
int VntlDsk_unary_protein_func(const char* text, int code, const char* options, const char** result,
                               int* length) {
    return run_export([&](LibraryState& state) {
        const char* const name = "VntlDsk_unary_protein_func";
        required(text, "protein text", name);
        required(result, "place for the result", name);
        required(length, "place for the result length", name);
        check_database_changes();
        if (code == kFormulaCode) {
            // When plain_hvk_formula gives nothing, the same code falls through to the full parse
            // below.
            if (const std::optional<Formula> formula = plain_hvk_formula(text)) {
                state.result = formula->text(false);
                give_text(state.result, result, length);
                return;
            }
        }
        // A sequence longer than the limit is refused by the whole road, with its message.
        if (code == kSequenceCode && plain_fasta_sequence(text, state.result) &&
            (state.result_limit == 0 || state.result.size() <= state.result_limit)) {
            give_text(state.result, result, length);
            return;
        }
        // Options beginning with 'M' ask for the molecule render info of a plain molfile.
        const bool as_molfile =
            code == VNTLDSK_MOLECULE_RENDER_INFO && options != nullptr && options[0] == 'M';
        parse_protein_input(text, state.input1, as_molfile);
        // Runs before the function itself, so an oversized result is refused before it is built.
        check_result_limit(state.input1, code, as_molfile ? options + 1 : options,
                           state.result_limit);
        run_unary_protein_func(state.input1, code, as_molfile ? options + 1 : options,
                               state.result);
        give_text(state.result, result, length);
    });
}

// Negative lengths throw and leave the stored limit as it was. 0 is stored as given, and the
// sequence shortcut treats it as no limit.
int VntlDsk_set_result_limit(int length) {
    return run_export([&](LibraryState& state) {
        if (length < 0) {
            throw std::invalid_argument("The result limit must not be negative (" +
                                        std::to_string(length) + ").");
        }
        state.result_limit = static_cast<std::size_t>(length);
    });
}

// For the average and monoisotopic codes, a plain HVK formula gives the mass directly. Every other
// code, and any text that is not plain HVK, goes through the full parse, and run_protein_mw_func
// checks the code.
int VntlDsk_protein_mw(const char* text, int code, double* mass) {
    return run_export([&](LibraryState& state) {
        required(text, "protein text", "VntlDsk_protein_mw");
        required(mass, "place for the mass", "VntlDsk_protein_mw");
        check_database_changes();
        if (code == kAverageMassCode || code == kMonoisotopicMassCode) {
            if (const std::optional<Formula> formula = plain_hvk_formula(text)) {
                *mass = code == kAverageMassCode ? formula->average_mass()
                                                 : formula->monoisotopic_mass();
                return;
            }
        }
        parse_protein_input(text, state.input1, false);
        *mass = run_protein_mw_func(state.input1, code);
    });
}

// Takes no shortcut: both texts and the two input slots of the state go to
// run_binary_protein_func, which does the parsing.
int VntlDsk_binary_protein_func(const char* text, const char* reference, int code,
                                const char* parameter, const char** result, int* length) {
    return run_export([&](LibraryState& state) {
        const char* const name = "VntlDsk_binary_protein_func";
        required(text, "protein text", name);
        required(reference, "reference protein text", name);
        required(result, "place for the result", name);
        required(length, "place for the result length", name);
        check_database_changes();
        state.result =
            run_binary_protein_func(text, reference, code, parameter, state.input1, state.input2);
        give_text(state.result, result, length);
    });
}
