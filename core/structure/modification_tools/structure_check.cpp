// The check of a modification structure with its formula and its change.

#include <sstream>
#include <string>

#include "core/molecule/formula/formula.h"
#include "core/molecule/mdl/mdl_reader.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/checks/modification_checks.h"
#include "core/protein/errors.h"
#include "core/protein/residues/residue_structures.h"
#include "core/protein/residues/residue_table.h"
#include "core/structure/modification_tools/modification_tools.h"

namespace quorvane {
namespace {

// Checks a modification structure against its kind and reports its formula and average mass, along
// with the formula and mass of its change from what it replaces. The molfile is read and its own
// formula taken; then the command picks the check and the reference. MOD validates a residue
// modification and compares it with the plain residue named by the character. TRM validates a
// terminal one and compares it with H for an N end or HO for a C end.
const std::string kInvalidCommand = "Invalid structure check command '";
const std::string kInvalidCommandEnd = "' requested.";
const std::string kInvalidTerminalType = "Terminal type must be 'N' or 'C'.";

}  // namespace

StructureCheckResult run_structure_check(const std::string& molfile, const std::string& command,
                                         char character) {
    Molecule molecule;
    std::istringstream in(molfile);
    MdlReader::instance().read(in, molecule);
    // The structure's formula and mass are filled in before the command is checked. An invalid
    // command or terminal type still throws, so no partly filled result is returned.
    const Formula formula(molecule);
    StructureCheckResult result;
    result.formula = formula.text(false);
    result.average_mass = formula.average_mass();

    Formula reference;
    if (command == kCheckResidue) {
        validate_modification_structure(molecule, true);
        reference.add_molecule(residue_structure(letter2residue_number(character), false));
    } else if (command == kCheckTerminal) {
        if (character != 'N' && character != 'C') {
            throw StructureCheckError(kInvalidTerminalType);
        }
        validate_modification_structure(molecule, false);
        reference.parse(character == 'N' ? "H" : "HO");
    } else {
        throw StructureCheckError(kInvalidCommand + command + kInvalidCommandEnd);
    }
    Formula change = formula;
    change.subtract(reference);
    result.change_formula = change.gpmaw_text(false);
    result.change_average_mass = change.average_mass();
    return result;
}

}  // namespace quorvane
