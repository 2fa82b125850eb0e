#pragma once
// The check of a drawn molecule that a reader makes first: no atom lies on a bond it is not
// part of (a bond through a label, a residue circle or another bond's corner).

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/molecule/model/molecule.h"

namespace quorvane::test {

// Closer than this to a bond, an atom's label or corner reads as part of it (bonds are
// 0.825 long in residue structures; residue circles have this radius).
constexpr double kAtomBondClearance = 0.45;

inline double distance_to_segment(const Atom& atom, const Bond& bond) {
    const double dx = bond.atom2->x - bond.atom1->x;
    const double dy = bond.atom2->y - bond.atom1->y;
    const double length2 = dx * dx + dy * dy;
    double t = ((atom.x - bond.atom1->x) * dx + (atom.y - bond.atom1->y) * dy) / length2;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(atom.x - bond.atom1->x - t * dx, atom.y - bond.atom1->y - t * dy);
}

// Every atom (or every labelled one: all but carbon) that lies closer than the clearance
// to a bond it is not part of, as "O12 on C3-C4 at 0.21".
inline std::vector<std::string> atoms_on_bonds(const Molecule& molecule, bool labels_only) {
    constexpr int kCarbon = 6;
    std::vector<std::string> found;
    for (const Atom* atom : molecule.atoms) {
        if (labels_only && atom->element == kCarbon) {
            continue;
        }
        for (const Bond* bond : molecule.bonds) {
            if (bond->atom1 == atom || bond->atom2 == atom) {
                continue;
            }
            const double distance = distance_to_segment(*atom, *bond);
            if (distance < kAtomBondClearance) {
                std::ostringstream text;
                text << atom->symbol() << atom->index << " on " << bond->atom1->symbol()
                     << bond->atom1->index << "-" << bond->atom2->symbol() << bond->atom2->index
                     << " at " << distance;
                found.push_back(text.str());
            }
        }
    }
    return found;
}

}  // namespace quorvane::test
