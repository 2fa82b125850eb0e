/*
 * Dispatches the binary protein functions by code. The reference text is parsed first; then the
 * first text is either parsed too and diffed or measured against it, or read as an expression
 * applied to the reference. Molfile inputs are mapped onto their proteins after parsing. When
 * applying an expression leaves modification names unmapped, those are loaded by name, and the
 * reference is parsed and the expression read again. The list of unmapped names is shared state
 * that read_expression clears and apply_expression inspects.
 */
#include "core/api/kivrel_functions.h"

#include <sstream>
#include <stdexcept>
#include <vector>

#include "core/api/protein_input.h"
#include "core/api/vantrel_desktop.h"
#include "core/base/text_utils.h"
#include "core/database/modification_loading.h"
#include "core/formats/kivrel/kivrel_diff.h"
#include "core/formats/kivrel/kivrel_errors.h"
#include "core/formats/kivrel/kivrel_reader.h"
#include "core/protein/hvk/hvk_writer.h"
#include "core/protein/inline/inline_modifications.h"
#include "core/protein/registry/modification_translator.h"

namespace quorvane {
namespace {

// Only the first three bytes of a difference parameter are looked at.
constexpr std::size_t kDiffParameterBytes = 3;

KivrelWriterOptions read_diff_parameter(const char* parameter) {
    KivrelWriterOptions options;
    if (parameter == nullptr) {
        return options;
    }
    // Stops at the first NUL or after three bytes, whichever comes first, so "LD*X" sets three
    // options and never looks at the X; a repeated letter just sets its option again.
    for (std::size_t i = 0; i < kDiffParameterBytes && parameter[i] != '\0'; ++i) {
        switch (parameter[i]) {
            case '*':
                options.star_name = true;
                break;
            case 'L':
                options.chain_letters = true;
                break;
            case 'D':
                options.list_deleted = true;
                break;
            case ' ':
                break;
            // Any other byte among the first three throws rather than being skipped, lower-case
            // letters included.
            default:
                throw std::runtime_error("Invalid Kivrel diff parameter '" +
                                         char_for_message(parameter[i]) + "'.");
        }
    }
    return options;
}

void parse_mapped(const std::string& text, ProteinInput& input) {
    parse_protein_input(text, input, false);
    if (input.is_molfile) {
        map_structure_onto_protein(input);
    }
}

// Applies the expression to the reference protein; the list of unmapped names is emptied first
// so that only this read's names count.
void read_expression(const std::string& expression, Protein& reference) {
    unmapped_modification_names().clear();
    std::istringstream in(expression);
    KivrelReader reader;
    reader.read(in, reference);
}

std::string apply_expression(const std::string& expression, const std::string& reference_text,
                             ProteinInput& reference) {
    try {
        read_expression(expression, reference.protein);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // Other failures are swallowed only when the read recorded unmapped names, the case that
        // loading those names and reading again may cure.
        if (unmapped_modification_names().empty()) {
            throw;
        }
    }
    if (!unmapped_modification_names().empty()) {
        // The failed read left the reference half-changed: it is read afresh.
        const std::vector<std::string> names = unmapped_modification_names();
        load_modifications_by_names(names);
        unmapped_modification_names().clear();
        parse_mapped(reference_text, reference);
        // This second read has no guard: any failure now, unmapped names included, reaches the
        // caller.
        read_expression(expression, reference.protein);
    }
    // The result is named after the expression with its inline modification properties stripped,
    // then written as HVK with default options.
    reference.protein.name = strip_inline_mod_properties(expression);
    return hvk_string(HvkWriterOptions{}, reference.protein);
}

}  // namespace

std::string kivrel_diff_text(const char* parameter, const Protein& protein,
                             const Protein& reference) {
    const KivrelWriterOptions options = read_diff_parameter(parameter);
    KivrelDiff diff;
    diff.compute(protein, reference);
    return diff.write(options);
}

std::string kivrel_distance(const Protein& protein, const Protein& reference) {
    try {
        KivrelDiff diff;
        diff.compute(protein, reference);
        // A failed diff is raised as a KivrelWriterError so that the handler below can map its
        // text to a code.
        if (!diff.ok) {
            throw_kivrel_writer_error(diff.error_text);
        }
        return std::to_string(diff.edit_count());
    } catch (const KivrelWriterError& error) {
        const std::string message = error.what();
        // The mapping goes by substrings of the message: "No similarity" gives "-1", "Differing
        // number of chains" gives "-2", and any other writer error is rethrown.
        if (message.find("No similarity") != std::string::npos) {
            return "-1";
        }
        if (message.find("Differing number of chains") != std::string::npos) {
            return "-2";
        }
        throw;
    }
}

std::string run_binary_protein_func(const std::string& text, const std::string& reference_text,
                                    int code, const char* parameter, ProteinInput& input,
                                    ProteinInput& reference) {
    // The reference is parsed before the code is checked, so a bad reference fails first even with
    // an invalid code.
    parse_mapped(reference_text, reference);
    switch (code) {
        case VNTLDSK_KIVREL_DIFF:
            parse_mapped(text, input);
            return kivrel_diff_text(parameter, input.protein, reference.protein);
        case VNTLDSK_KIVREL_APPLIED:
            // For 3001 the first text is never parsed as a protein, and `input` is left as it was.
            return apply_expression(text, reference_text, reference);
        case VNTLDSK_KIVREL_DISTANCE:
            parse_mapped(text, input);
            return kivrel_distance(input.protein, reference.protein);
        default:
            throw std::runtime_error("Invalid Vantrel binary protein function code (" +
                                     std::to_string(code) + ").");
    }
}

}  // namespace quorvane
