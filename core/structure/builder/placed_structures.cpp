/*
 * Builds and caches placed copies of modification structures. Each accessor copies the record's
 * structure with structure_copy and orients the copy for a residue or for one chain end when its
 * shape allows. It then stores the copy on the record, so later builds reuse it and the stored
 * structure is left unchanged.
 */
#include "core/structure/builder/placed_structures.h"

#include <cstddef>
#include <memory>

#include "core/molecule/model/molecule.h"
#include "core/protein/registry/modification.h"
#include "core/structure/modification_tools/modification_tools.h"

namespace quorvane {

// The copy keeps the source's name, periodic table and chiral flag. Appending at offset (0, 0)
// leaves atoms where they were, and the bounds that append_molecule fills are discarded.
std::unique_ptr<Molecule> structure_copy(const Molecule& structure) {
    auto copy = std::make_unique<Molecule>(structure.name(), *structure.periodic_table);
    copy->chiral = structure.chiral;
    Bounds ignored;
    copy->append_molecule(structure, 0, 0, ignored);
    return copy;
}

const Molecule& placed_residue_structure(const ResidueModification& modification) {
    if (modification.placed_structure == nullptr) {
        auto copy = structure_copy(*modification.structure);
        const auto& points = copy->attachment_points;
        if (points.size() == 2 && points[0] != nullptr && points[1] != nullptr &&
            points[0] != points[1]) {
            place_residue_modification(*copy);
        }
        modification.placed_structure = std::move(copy);
    }
    return *modification.placed_structure;
}

const Molecule& placed_terminal_structure(const TerminalModification& modification,
                                          int terminal_index) {
    // Index 0 uses slot 0 and every other index uses slot 1, so a record caches at most two
    // oriented copies.
    auto& placed = modification.placed_structures[terminal_index == 0 ? 0 : 1];
    if (placed == nullptr) {
        auto copy = structure_copy(*modification.structure);
        if (copy->rgroup_atoms.size() == 1 && copy->rgroup_atoms.front()->bonds.size() == 1) {
            place_terminal_modification(*copy, terminal_index == 0 ? -1 : 1);
        }
        placed = std::move(copy);
    }
    return *placed;
}

}  // namespace quorvane
