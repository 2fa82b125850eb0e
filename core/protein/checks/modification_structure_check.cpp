#include <algorithm>

#include "core/molecule/model/molecule.h"
#include "core/protein/checks/modification_checks.h"
#include "core/protein/errors.h"

namespace quorvane {
namespace {

void check_residue_structure(const Molecule& molecule) {
    const auto filled =
        std::count_if(molecule.attachment_points.begin(), molecule.attachment_points.end(),
                      [](const Atom* atom) { return atom != nullptr; });
    throw_unless<StructureCheckError>(
        filled == 2, "Residue structures must have exactly two attachment points.");
    throw_unless<StructureCheckError>(
        molecule.rgroup_atoms.empty(),
        "Residue structures are not allowed to contain R-group atoms.");
}

void check_terminal_structure(const Molecule& molecule) {
    throw_unless<StructureCheckError>(molecule.rgroup_atoms.size() == 1,
                                      "Terminal structures must have exactly one R-group atom.");
    // An empty slot counts: it shows that an attachment point was declared.
    throw_unless<StructureCheckError>(
        molecule.attachment_points.empty(),
        "Terminal structures are not allowed to contain attachment points.");
}

}  // namespace

void validate_modification_structure(const Molecule& molecule, bool residue) {
    if (residue) {
        check_residue_structure(molecule);
    } else {
        check_terminal_structure(molecule);
    }
}

}  // namespace quorvane
