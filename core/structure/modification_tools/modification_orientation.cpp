// Cleaning and orienting modification structures for display.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <numbers>
#include <set>
#include <vector>

#include "core/molecule/elements/element_numbers.h"
#include "core/molecule/errors.h"
#include "core/molecule/model/molecule.h"
#include "core/structure/errors.h"
#include "core/structure/modification_tools/modification_tools.h"

namespace quorvane {
namespace {

const std::string kNotTwoAttachmentPoints =
    "A residue modification structure must have two attachment points.";
const std::string kNotOneRGroupAtom =
    "A terminal modification structure must have exactly one R-group atom.";
const std::string kSeveralRGroupBonds =
    "This layout algorithm cannot handle terminal modification structures with more than one "
    "bond going from the R-group atom.";

// Points closer than this in y count as level.
constexpr double kLevelTolerance = 0.1;
// A terminal group pointing within this angle of its direction is left as it is.
constexpr double kAngleTolerance = std::numbers::pi / 50;
// The bond length of the residue structures and of the records the modification editor draws:
// the length a chain's spacing is made for.
constexpr double kDrawingBondLength = 0.825;
// A structure whose typical bond is within this share of it keeps its own scale, so records
// drawn at it come out as they were stored.
constexpr double kBondLengthTolerance = 0.05;
// A bond closer than this to an attachment point's stub (drawn level, point 1 to the left and
// point 2 to the right) is drawn over it.
constexpr double kStubClearance = std::numbers::pi / 4;

void negate_stereo(Molecule& molecule) {
    for (Bond* bond : molecule.bonds) {
        bond->stereo = -bond->stereo;
    }
}

// Turns the atoms (the molecule's, or a branch of them) by `angle` about (cx, cy).
template <typename Atoms>
void rotate_about(const Atoms& atoms, double cx, double cy, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (Atom* atom : atoms) {
        const double dx = atom->x - cx;
        const double dy = atom->y - cy;
        atom->x = cx + dx * c - dy * s;
        atom->y = cy + dx * s + dy * c;
    }
}

// The one neighbour of `atom` besides `from` that is not a plain hydrogen (a hydrogen on a
// wedge counts); null when there are none or several.
Atom* single_onward_neighbour(const Atom* atom, const Atom* from) {
    Atom* onward = nullptr;
    for (const Bond* bond : atom->bonds) {
        Atom* other = bond->other_atom(atom);
        if (other == from || (other->element == kHydrogen && bond->stereo == kStereoNone)) {
            continue;
        }
        if (onward != nullptr) {
            return nullptr;
        }
        onward = other;
    }
    return onward;
}

// The atoms reachable from `start` without passing `pivot`, `start` first; empty when the way
// leads back to `pivot` (a ring) or reaches another attachment atom.
std::vector<Atom*> branch_beyond(const Atom* pivot, Atom* start, const Molecule& molecule) {
    std::vector<Atom*> branch{start};
    std::set<const Atom*> seen{pivot, start};
    for (std::size_t next = 0; next < branch.size(); ++next) {
        for (const Bond* bond : branch[next]->bonds) {
            Atom* other = bond->other_atom(branch[next]);
            if (other == pivot && branch[next] != start) {
                return {};
            }
            if (!seen.insert(other).second) {
                continue;
            }
            for (const Atom* point : molecule.attachment_points) {
                if (point == other) {
                    return {};
                }
            }
            branch.push_back(other);
        }
    }
    return branch;
}

double direction(const Atom& from, const Atom& to) {
    return std::atan2(to.y - from.y, to.x - from.x);
}

// The middle of the widest gap between the directions, going round.
double widest_gap_middle(std::vector<double> directions) {
    for (double& angle : directions) {
        angle = std::remainder(angle, 2 * std::numbers::pi);
    }
    std::sort(directions.begin(), directions.end());
    double widest = -1;
    double middle = 0;
    for (std::size_t i = 0; i < directions.size(); ++i) {
        const double start = directions[i];
        const double end = i + 1 < directions.size() ? directions[i + 1]
                                                     : directions.front() + 2 * std::numbers::pi;
        if (end - start > widest) {
            widest = end - start;
            middle = (start + end) / 2;
        }
    }
    return middle;
}

// A side group drawn where an attachment point's stub goes (a carbonyl oxygen where a drawing
// program continued the chain) is turned about its atom into the widest free room, so that the
// picture does not draw the group over the stub. An atom that is drawn as a stereocentre keeps
// its bonds as they are.
void clear_attachment_stubs(Molecule& molecule) {
    for (std::size_t slot = 0; slot < 2; ++slot) {
        const Atom* atom = molecule.attachment_points[slot];
        const double stub = slot == 0 ? std::numbers::pi : 0.0;
        bool stereocentre = false;
        for (const Bond* bond : atom->bonds) {
            stereocentre = stereocentre || (bond->stereo != kStereoNone && bond->atom1 == atom);
        }
        if (stereocentre) {
            continue;
        }
        for (const Bond* bond : atom->bonds) {
            Atom* neighbour = bond->other_atom(atom);
            const double angle = direction(*atom, *neighbour);
            if (std::abs(std::remainder(angle - stub, 2 * std::numbers::pi)) >= kStubClearance) {
                continue;
            }
            const std::vector<Atom*> branch = branch_beyond(atom, neighbour, molecule);
            if (branch.empty()) {
                continue;
            }
            std::vector<double> taken{stub};
            for (const Bond* other : atom->bonds) {
                if (other != bond) {
                    taken.push_back(direction(*atom, *other->other_atom(atom)));
                }
            }
            rotate_about(branch, atom->x, atom->y,
                         std::remainder(widest_gap_middle(taken) - angle, 2 * std::numbers::pi));
        }
    }
}

// The middle bond length: one long or short bond drawn out of line does not set the scale.
double median_bond_length(const Molecule& molecule) {
    std::vector<double> lengths;
    for (const Bond* bond : molecule.bonds) {
        const double length =
            std::hypot(bond->atom2->x - bond->atom1->x, bond->atom2->y - bond->atom1->y);
        if (length > 0) {
            lengths.push_back(length);
        }
    }
    if (lengths.empty()) {
        return 0;
    }
    const auto middle = lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2);
    std::nth_element(lengths.begin(), middle, lengths.end());
    return *middle;
}

// Brings a structure drawn at another program's bond length (RDKit's 1.5, say) to the length
// the chain around it is drawn at, about the atom it joins the chain by.
void scale_to_drawing_bond_length(Molecule& molecule, const Atom& centre) {
    const double length = median_bond_length(molecule);
    if (length == 0 ||
        std::abs(length - kDrawingBondLength) <= kBondLengthTolerance * kDrawingBondLength) {
        return;
    }
    const double factor = kDrawingBondLength / length;
    const double cx = centre.x;
    const double cy = centre.y;
    for (Atom* atom : molecule.atoms) {
        atom->x = cx + (atom->x - cx) * factor;
        atom->y = cy + (atom->y - cy) * factor;
    }
}

}  // namespace

void strip_explicit_hydrogens(Molecule& molecule) {
    std::vector<Atom*> plain;
    std::map<const Atom*, int> plain_per_atom;
    for (Atom* atom : molecule.atoms) {
        if (atom->element == kHydrogen && atom->isotope == 0 && atom->charge == 0 &&
            atom->bonds.size() == 1 && atom->bonds.front()->stereo == kStereoNone) {
            plain.push_back(atom);
            ++plain_per_atom[atom->bonds.front()->other_atom(atom)];
        }
    }
    std::map<const Atom*, int> slots_per_atom;
    for (const Atom* atom : molecule.attachment_points) {
        if (atom != nullptr) {
            ++slots_per_atom[atom];
        }
    }
    // An atom keeps its hydrogens unless its implicit count gives every one back: a
    // hypervalent atom (SeH2 bonded twice) would fall to a lower valence without them.
    std::set<const Atom*> keeping;
    for (const auto& [atom, count] : plain_per_atom) {
        const auto slots = slots_per_atom.find(atom);
        const int used = slots == slots_per_atom.end() ? 0 : slots->second;
        try {
            if (atom->free_valences(used - count) != atom->free_valences(used) + count) {
                keeping.insert(atom);
            }
        } catch (const ValenceError&) {
            keeping.insert(atom);
        }
    }
    std::vector<Atom*> stripped;
    for (Atom* atom : plain) {
        if (!keeping.contains(atom->bonds.front()->other_atom(atom))) {
            stripped.push_back(atom);
        }
    }
    for (Atom* atom : stripped) {
        molecule.remove_atom(atom);
    }
}

void orient_residue_modification(Molecule& molecule) {
    const auto& points = molecule.attachment_points;
    if (points.size() != 2 || points[0] == nullptr || points[1] == nullptr) {
        throw StructureTransformError(kNotTwoAttachmentPoints);
    }
    const Atom* first = points[0];
    const Atom* second = points[1];
    if (molecule.atoms.empty()) {
        return;
    }
    if (first->x > second->x) {
        molecule.flip_atoms_x(first->x, 0, -1);
        negate_stereo(molecule);
    }
    const double dx = second->x - first->x;
    const double dy = second->y - first->y;
    if (std::abs(dy) > kLevelTolerance) {
        rotate_about(molecule.atoms, first->x, first->y, -std::atan2(dy, dx));
    }
    double atom_mean = 0;
    for (const Atom* atom : molecule.atoms) {
        atom_mean += atom->y;
    }
    atom_mean /= static_cast<double>(molecule.atoms.size());
    const double line = (first->y + second->y) / 2;
    if (line > atom_mean) {
        molecule.flip_atoms_y(line, 0, -1);
        negate_stereo(molecule);
    }
    clear_attachment_stubs(molecule);
}

void orient_terminal_modification(Molecule& molecule, int direction) {
    if (molecule.rgroup_atoms.size() != 1) {
        throw StructureTransformError(kNotOneRGroupAtom);
    }
    const Atom* rgroup = molecule.rgroup_atoms.front();
    if (rgroup->bonds.empty()) {
        return;
    }
    if (rgroup->bonds.size() > 1) {
        throw StructureTransformError(kSeveralRGroupBonds);
    }
    const Atom* previous = rgroup;
    const Atom* current = rgroup->bonds.front()->other_atom(rgroup);
    // A ring has no atom with a single onward neighbour all round, but the step count bounds
    // the walk whatever the structure.
    for (std::size_t steps = 0; steps < molecule.atoms.size(); ++steps) {
        const Atom* onward = single_onward_neighbour(current, previous);
        if (onward == nullptr) {
            break;
        }
        previous = current;
        current = onward;
    }
    const double target = direction < 0 ? std::numbers::pi : 0.0;
    const double angle = std::atan2(current->y - rgroup->y, current->x - rgroup->x);
    // The turn that brings the group round, the short way.
    const double turn = std::remainder(target - angle, 2 * std::numbers::pi);
    if (std::abs(turn) > kAngleTolerance) {
        rotate_about(molecule.atoms, rgroup->x, rgroup->y, turn);
    }
}

void place_residue_modification(Molecule& molecule) {
    orient_residue_modification(molecule);
    if (!molecule.atoms.empty()) {
        scale_to_drawing_bond_length(molecule, *molecule.attachment_points[0]);
    }
}

void place_terminal_modification(Molecule& molecule, int direction) {
    orient_terminal_modification(molecule, direction);
    scale_to_drawing_bond_length(molecule, *molecule.rgroup_atoms.front());
}

}  // namespace quorvane
