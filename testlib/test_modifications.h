#pragma once
// Modification structures drawn in code for the protein tests: residue modifications built on
// the embedded residue drawings, terminal groups, and structures the registry must refuse.

#include <memory>
#include <string>
#include <vector>

#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/model/bounds.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/residues/residue_structures.h"

namespace quorvane::test {

// A copy of the L drawing of residue n (1..23) with its two attachment points.
inline std::shared_ptr<Molecule> residue_copy(int residue_number) {
    auto molecule = std::make_shared<Molecule>("", default_periodic_table());
    Bounds bounds;
    molecule->append_molecule(residue_structure(residue_number, false), 0, 0, bounds);
    return molecule;
}

// Residue n with an acetyl group on atom `at` (0-based): adds C2H2O.
inline std::shared_ptr<Molecule> acetylated(int residue_number, int at) {
    auto molecule = residue_copy(residue_number);
    Atom* anchor = molecule->atoms.at(at);
    Atom* carbonyl = molecule->add_atom("C", anchor->x + 0.71, anchor->y + 0.41);
    Atom* oxygen = molecule->add_atom("O", carbonyl->x + 0.71, carbonyl->y - 0.41);
    Atom* methyl = molecule->add_atom("C", carbonyl->x, carbonyl->y + 0.82);
    molecule->add_bond(anchor, carbonyl, 1);
    molecule->add_bond(carbonyl, oxygen, 2);
    molecule->add_bond(carbonyl, methyl, 1);
    return molecule;
}

// N6-acetyl-lysine: chiral, based on Lys.
inline std::shared_ptr<Molecule> acetyl_lysine() {
    return acetylated(12, 8);
}

// S-acetyl-cysteine: chiral, based on Cys.
inline std::shared_ptr<Molecule> acetyl_cysteine() {
    return acetylated(5, 5);
}

// Glycine with an acetyl group on its alpha carbon, drawn without wedges: its mirror image
// has the same key, so it has no D form.
inline std::shared_ptr<Molecule> acetyl_glycine() {
    return acetylated(8, 1);
}

// The alpha carbon of alanine drawn without its wedge: no D form, based on Ala.
inline std::shared_ptr<Molecule> flat_alanine() {
    auto molecule = residue_copy(1);
    for (Bond* bond : molecule->bonds) {
        bond->stereo = kStereoNone;
    }
    return molecule;
}

// A terminal group: an R-group atom followed by a row of atoms joined by single bonds, and
// optionally an oxygen double-bonded to the first of them.
inline std::shared_ptr<Molecule> terminal_group(const std::vector<std::string>& row,
                                                bool carbonyl) {
    auto molecule = std::make_shared<Molecule>("", default_periodic_table());
    Atom* previous = molecule->add_atom("R#", 0, 0);
    molecule->add_rgroup_atom(1, previous, false);
    for (std::size_t i = 0; i < row.size(); ++i) {
        Atom* atom = molecule->add_atom(row[i], 0.82 * static_cast<double>(i + 1), 0);
        molecule->add_bond(previous, atom, 1);
        if (carbonyl && i == 0) {
            molecule->add_bond(atom, molecule->add_atom("O", atom->x, 0.82), 2);
        }
        previous = atom;
    }
    return molecule;
}

// R-C(=O)-CH3: adds C2H3O in place of the N-terminal hydrogen.
inline std::shared_ptr<Molecule> acetyl_terminal() {
    return terminal_group({"C", "C"}, true);
}

// R-NH2: the C-terminal amide.
inline std::shared_ptr<Molecule> amide_terminal() {
    return terminal_group({"N"}, false);
}

// A propane chain with the given attachment-point numbers on its atoms in turn (0 leaves a
// slot unused).
inline std::shared_ptr<Molecule> with_attachment_points(const std::vector<int>& numbers) {
    auto molecule = std::make_shared<Molecule>("", default_periodic_table());
    Atom* previous = nullptr;
    for (std::size_t i = 0; i < 3; ++i) {
        Atom* atom = molecule->add_atom("C", 0.82 * static_cast<double>(i), 0);
        if (previous != nullptr) {
            molecule->add_bond(previous, atom, 1);
        }
        if (i < numbers.size() && numbers[i] > 0) {
            molecule->set_attachment_point(numbers[i], atom);
        }
        previous = atom;
    }
    return molecule;
}

}  // namespace quorvane::test
