// Option texts of the protein functions come from spreadsheet cells: any text must give options
// within their ranges or a runtime error with a message, for the readers of the molfile and
// render options and for every unary function that takes options, run on a small protein.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/api/protein_input.h"
#include "core/api/structure_options.h"
#include "core/api/unary_functions.h"
#include "core/structure/builder/molecule_builder.h"

namespace {

using namespace quorvane;

// The codes that read an options text.
constexpr int kCodes[] = {1005, 1008, 1010, 1011, 1013, 1014, 1015};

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
        parse_protein_input("H-CYAG-OH", input, false);
        run_unary_protein_func(input, code, options.c_str(), result);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
