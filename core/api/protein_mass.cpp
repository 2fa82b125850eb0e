/*
 * Works out the three mass codes: the sequence mass of the protein, with a molfile's structure
 * mapped onto it first, or the average or monoisotopic mass of the whole structure's formula.
 */
#include "core/api/protein_mass.h"

#include "core/api/function_options.h"
#include "core/api/protein_input.h"
#include "core/api/structure_functions.h"
#include "core/api/vantrel_desktop.h"
#include "core/protein/texts/protein_texts.h"

namespace quorvane {

double run_protein_mw_func(ProteinInput& input, int code) {
    check_function_code(code, VNTLDSK_SEQUENCE_AVERAGE_MASS, VNTLDSK_MONOISOTOPIC_MASS,
                        "Vantrel mol. weight function code");
    if (code == VNTLDSK_SEQUENCE_AVERAGE_MASS) {
        if (input.is_molfile) {
            map_structure_onto_protein(input);
        }
        return sequence_mass(input.protein);
    }
    // Receives the whole input, so a molfile is weighed without mapping.
    const Formula formula = structure_formula(input);
    return code == VNTLDSK_AVERAGE_MASS ? formula.average_mass() : formula.monoisotopic_mass();
}

}  // namespace quorvane
