/*
 * Orders the embedded residue molfiles by residue number. Each three-letter code from the
 * definitions is looked up by name in the generated list. The result is cached in a function-local
 * static on first call.
 */
#include "core/protein/residues/residue_molfiles.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace quorvane {
namespace {

// A missing code throws; because the static's initialiser then throws, the next residue_molfiles
// call tries again.
std::string_view embedded_molfile(std::string_view code) {
    const auto found =
        std::find_if(embedded_residue_molfiles.begin(), embedded_residue_molfiles.end(),
                     [code](const EmbeddedMolfile& molfile) { return molfile.code == code; });
    if (found == embedded_residue_molfiles.end()) {
        throw std::runtime_error("Internal bug: No embedded molfile for residue '" +
                                 std::string(code) + "'.");
    }
    return found->text;
}

// The array holds views into the embedded texts, so no molfile text is copied.
std::array<std::string_view, kResidueCount> molfiles_by_residue_number() {
    std::array<std::string_view, kResidueCount> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        texts[i] = embedded_molfile(residue_definitions[i].three_letter_code);
    }
    return texts;
}

}  // namespace

const std::array<std::string_view, kResidueCount>& residue_molfiles() {
    static const std::array<std::string_view, kResidueCount> texts = molfiles_by_residue_number();
    return texts;
}

}  // namespace quorvane
