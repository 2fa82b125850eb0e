// Option texts of the protein functions come from spreadsheet cells: any text must give options
// within their ranges or a runtime error with a message, for the readers of the molfile and
// render options and for every unary function that takes options, run on a small protein.
// Whatever the options, a result must still state that protein: its texts read back as the
// same compound, its molfile has the protein's formula (unless proxy atoms were asked for), its
// render infos are not empty and it has no inline definitions to list.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "core/api/protein_input.h"
#include "core/api/structure_options.h"
#include "core/api/unary_functions.h"
#include "core/molecule/formula/formula.h"
#include "core/structure/builder/molecule_builder.h"
#include "testlib/protein_chemistry.h"

namespace {

using namespace quorvane;

// The codes that read an options text.
constexpr int kCodes[] = {1005, 1008, 1010, 1011, 1013, 1014, 1015};
constexpr char kProtein[] = "H-CYAG-OH";
constexpr int kSumFormula = 1007;

[[noreturn]] void finding(int code, const std::string& what, const std::string& result) {
    std::fprintf(stderr, "code %d: %s\n%s\n", code, what.c_str(), result.c_str());
    __builtin_trap();
}

const Protein& reference_protein() {
    static ProteinInput input;
    if (input.protein.chains().empty()) {
        parse_protein_input(kProtein, input, false);
    }
    return input.protein;
}

const std::string& reference_formula() {
    static const std::string formula = [] {
        ProteinInput input;
        parse_protein_input(kProtein, input, false);
        std::string text;
        run_unary_protein_func(input, kSumFormula, "", text);
        return text;
    }();
    return formula;
}

void check_result(int code, const std::string& options, const std::string& result) {
    switch (code) {
        case 1005:
            if (!result.empty()) {
                finding(code, "inline definitions of a protein without any", result);
            }
            break;
        case 1008:
        case 1010:
        case 1011: {
            ProteinInput back;
            parse_protein_input(result, back, false);
            const std::string difference =
                test::chemical_difference(back.protein, reference_protein());
            if (!difference.empty()) {
                finding(code, "reads back as another protein: " + difference, result);
            }
            break;
        }
        case 1013: {
            // Proxy atoms stand in real elements for residues or groups, by request; residue
            // pseudo-atoms of the condensed drawings count as their residues.
            const MolfileOptions chosen = read_molfile_options(options.c_str());
            if (chosen.residue_proxy_element || chosen.x_proxy_element) {
                break;
            }
            ProteinInput back;
            parse_protein_input(result, back, true);
            Formula formula(back.molecule);
            formula.expand_residue_atoms();
            if (formula.text() != reference_formula()) {
                finding(code, "molfile of " + formula.text() + " for " + reference_formula(),
                        result);
            }
            break;
        }
        default:
            if (result.empty()) {
                finding(code, "empty render info", result);
            }
    }
}

void check_options(const char* text) {
    try {
        const MolfileOptions molfile = read_molfile_options(text);
        if (molfile.residues_per_line < 1 || molfile.max_x_coordinate < 1 ||
            molfile.expansion_context < 0 || molfile.condensed_chain_threshold < 0 ||
            (molfile.proxy_chain_max_length && *molfile.proxy_chain_max_length < 2) ||
            (molfile.repeating_group_max_count && *molfile.repeating_group_max_count < 0)) {
            __builtin_trap();
        }
    } catch (const std::runtime_error&) {
    }
    try {
        const RenderOptions render = read_render_options(text);
        if (render.residues_per_line < 1 || render.max_x_coordinate < 1 ||
            render.hydrogen_mode < 0 || render.hydrogen_mode > 3 || render.number_every < 0) {
            __builtin_trap();
        }
    } catch (const std::runtime_error&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte chooses the function, the rest is the options text (up to a NUL, as a C
    // client hands it over).
    const int code = kCodes[data[0] % (sizeof kCodes / sizeof kCodes[0])];
    const std::string options(reinterpret_cast<const char*>(data) + 1, size - 1);
    check_options(options.c_str());

    static ProteinInput input;
    std::string result;
    try {
        parse_protein_input(kProtein, input, false);
        run_unary_protein_func(input, code, options.c_str(), result);
    } catch (const std::runtime_error&) {
        return 0;
    }
    check_result(code, options, result);
    return 0;
}
