/*
 * Turns the embedded molfiles into residue Molecules, once as drawn and once flipped, and hands
 * out const references to them. The first residue_structure call builds a static ResidueDrawings
 * whose members load every residue in residue-number order, the normal set before the flipped one.
 * Each flipped molecule is read fresh from its molfile and mirrored in place, so the two sets
 * share no atoms.
 */
#include "core/protein/residues/residue_structures.h"

#include <cstddef>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/mdl/mdl_reader.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/residues/residue_definitions.h"
#include "core/protein/residues/residue_molfiles.h"

namespace quorvane {
namespace {

// The name is set at construction and again after reading, since reading replaces it.
std::unique_ptr<Molecule> read_residue_structure(const ResidueDefinition& definition,
                                                 std::string_view molfile) {
    const std::string code(definition.three_letter_code);
    auto molecule = std::make_unique<Molecule>(code, default_periodic_table());
    // The reader takes a stream, so the view is copied into a string for istringstream.
    std::istringstream in{std::string(molfile)};
    MdlReader::instance().read(in, *molecule);
    // The reader names the molecule by the molfile's empty header line.
    molecule->set_name(code);
    return molecule;
}

struct ResidueDrawings {
    // Loaded in member order: the normal drawing first.
    ResidueStructures normal = load_residue_structures(false);
    ResidueStructures flipped = load_residue_structures(true);
};

const ResidueDrawings& residue_drawings() {
    // A throwing initialiser leaves the static unset, so the next call loads again.
    static const ResidueDrawings drawings;
    return drawings;
}

}  // namespace

// Every call reads all molfiles anew; the returned vector owns the molecules through unique_ptr,
// and flipping happens after each read.
ResidueStructures load_residue_structures(bool flipped) {
    const auto& molfiles = residue_molfiles();
    ResidueStructures structures;
    structures.reserve(molfiles.size());
    for (std::size_t i = 0; i < molfiles.size(); ++i) {
        structures.push_back(read_residue_structure(residue_definitions[i], molfiles[i]));
        if (flipped) {
            flip_residue_drawing(*structures.back());
        }
    }
    return structures;
}

void flip_residue_drawing(Molecule& molecule) {
    // Attachment point 1 supplies the mirror line, so a drawing without it cannot be flipped.
    if (molecule.attachment_points.empty() || molecule.attachment_points.front() == nullptr) {
        throw std::runtime_error("Internal bug: Residue structure '" + molecule.name() +
                                 "' has no attachment point 1 to flip about.");
    }
    // Each y becomes 2*y1 - y about the y of attachment point 1; flip_bonds then negates each
    // wedge, which the tests check as stereo == -normal stereo.
    molecule.flip_atoms_y(molecule.attachment_points.front()->y, 0, -1);
    if (!molecule.bonds.empty()) {
        molecule.flip_bonds(0, -1);
    }
}

const Molecule& residue_structure(int n, bool flipped) {
    check_residue_number(n);
    const ResidueDrawings& drawings = residue_drawings();
    const ResidueStructures& structures = flipped ? drawings.flipped : drawings.normal;
    // n - 1 is in range after the check, and the reference stays valid for the program's life
    // because the static owns the molecules.
    return *structures[static_cast<std::size_t>(n - 1)];
}

}  // namespace quorvane
