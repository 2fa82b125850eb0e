#pragma once
// Molecules drawn in code for tests: rows of atoms and bonds, and repeating
// groups over them.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/molecule/model/molecule.h"

namespace quorvane::test {

struct AtomRow {
    std::string symbol;
    double x;
    double y;
    int charge = 0;
    int isotope = 0;
};

// Atoms by 0-based position; stereo 1 rises and -1 falls from the first atom.
struct BondRow {
    int first;
    int second;
    int order;
    int stereo = 0;
};

inline std::unique_ptr<Molecule> molecule_of(const std::vector<AtomRow>& atoms,
                                             const std::vector<BondRow>& bonds) {
    auto molecule = std::make_unique<Molecule>();
    for (const AtomRow& row : atoms) {
        Atom* atom = molecule->add_atom(row.symbol, row.x, row.y);
        atom->charge = row.charge;
        atom->isotope = row.isotope;
    }
    for (const BondRow& row : bonds) {
        molecule->add_bond(molecule->atoms.at(row.first), molecule->atoms.at(row.second), row.order,
                           row.stereo);
    }
    return molecule;
}

// Adds a repeating group of the given atoms and cross bonds (by position).
inline RepeatingGroup* add_repeating_group(Molecule& molecule, const std::vector<int>& atoms,
                                           const std::vector<int>& cross_bonds, int count) {
    auto group = std::make_unique<RepeatingGroup>(molecule);
    for (int atom : atoms) {
        group->atoms.push_back(molecule.atoms.at(atom));
    }
    for (int bond : cross_bonds) {
        group->cross_bonds.push_back(molecule.bonds.at(bond));
    }
    group->set_repeat_count(count);
    return molecule.add_repeating_group(std::move(group));
}

}  // namespace quorvane::test
