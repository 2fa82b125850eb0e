// Bridges between chains that run along each other: two bonds from one chain's rows to
// another's, nearly parallel and nearly on one line for a stretch, read as one line and their
// pairing is lost. The row of one of their sites moves along, the least either way, so that the
// two part, where that puts nothing more on a bond.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "core/molecule/model/molecule.h"
#include "core/protein/model/protein.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/layout/layout_steps.h"

namespace quorvane {
namespace {

// Bonds run along each other where the sine of the angle between them is at most this and one
// lies within kAlongClearance of the other for more than kAlongClearance; a moved row must
// leave the two with kPartedSine and kPartedClearance.
const double kAlongSine = std::sin(10 * M_PI / 180);
constexpr double kAlongClearance = 0.3;
const double kPartedSine = std::sin(15 * M_PI / 180);
constexpr double kPartedClearance = 0.4;
// A row moves by steps of this, up to the most.
constexpr double kRowStep = 0.25;
constexpr double kMostRowMove = 6.0;

struct Segment {
    const Atom* p;
    const Atom* q;
};

// How long a stretch of b lies within `clearance` of a's line between a's ends, where the two
// are nearly parallel (the sine of the angle between them at most `sine`); b's distance from
// a's line changes linearly along a.
double stretch_beside(Segment a, Segment b, double sine, double clearance) {
    const double ax = a.q->x - a.p->x;
    const double ay = a.q->y - a.p->y;
    const double bx = b.q->x - b.p->x;
    const double by = b.q->y - b.p->y;
    const double la = std::hypot(ax, ay);
    const double lb = std::hypot(bx, by);
    if (la == 0 || lb == 0 || std::fabs(ax * by - ay * bx) / (la * lb) > sine) {
        return 0;
    }
    auto across = [&](const Atom& t) { return ((t.x - a.p->x) * ay - (t.y - a.p->y) * ax) / la; };
    auto along = [&](const Atom& t) { return ((t.x - a.p->x) * ax + (t.y - a.p->y) * ay) / la; };
    const double s1 = along(*b.p);
    const double s2 = along(*b.q);
    if (s1 == s2) {
        return 0;
    }
    const double d1 = across(*b.p);
    const double slope = (across(*b.q) - d1) / (s2 - s1);
    double low = std::max(0.0, std::min(s1, s2));
    double high = std::min(la, std::max(s1, s2));
    if (slope == 0) {
        return std::fabs(d1) <= clearance ? high - low : 0;
    }
    const double e1 = s1 + (-clearance - d1) / slope;
    const double e2 = s1 + (clearance - d1) / slope;
    low = std::max(low, std::min(e1, e2));
    high = std::min(high, std::max(e1, e2));
    return high - low;
}

bool runs_along(Segment a, Segment b, double sine, double clearance) {
    return stretch_beside(a, b, sine, clearance) > clearance ||
           stretch_beside(b, a, sine, clearance) > clearance;
}

Segment segment_of(const Bond& bond) {
    return {bond.atom1, bond.atom2};
}

// The pairs of bonds of which one is a bridge and the other a bridge or a bond of a moved atom
// that run along each other.
int bonds_along_bridges(const Molecule& molecule, const std::vector<Bridge>& bridges,
                        const std::vector<char>& moved) {
    int count = 0;
    for (std::size_t i = 0; i < bridges.size(); ++i) {
        const Segment bridge = segment_of(*bridges[i].bond);
        for (std::size_t j = i + 1; j < bridges.size(); ++j) {
            count += runs_along(bridge, segment_of(*bridges[j].bond), kAlongSine, kAlongClearance)
                         ? 1
                         : 0;
        }
        for (const Bond* bond : molecule.bonds) {
            const bool own = bond->atom1 == bridge.p || bond->atom1 == bridge.q ||
                             bond->atom2 == bridge.p || bond->atom2 == bridge.q;
            count += !own &&
                             (moved[static_cast<std::size_t>(bond->atom1->index)] != 0 ||
                              moved[static_cast<std::size_t>(bond->atom2->index)] != 0) &&
                             runs_along(bridge, segment_of(*bond), kAlongSine, kAlongClearance)
                         ? 1
                         : 0;
        }
    }
    return count;
}

// The bonds that join one wrapped row to the next, which run back across the row below (the
// C-terminal group's too where it is wrapped onto a row of its own), and the crosslink sites:
// atoms other than the backbone's ends bonded to another residue. Only a site on a join reads
// as on it.
struct Joins {
    std::vector<char> bonds;
    std::vector<char> sites;
};

void add_backward_bonds(Joins& joins, const Atom& from, const Atom* first, const Atom* last) {
    for (const Bond* bond : from.bonds) {
        const Atom& to = *bond->other_atom(&from);
        if (to.index >= first->index && to.index <= last->index && to.x < from.x) {
            joins.bonds[static_cast<std::size_t>(bond->index)] = 1;
        }
    }
}

Joins joins_of(const Molecule& molecule, const std::vector<std::unique_ptr<ChainLayout>>& chains) {
    Joins joins{std::vector<char>(molecule.bonds.size(), 0),
                std::vector<char>(molecule.atoms.size(), 0)};
    for (const auto& chain : chains) {
        const std::vector<ResidueLayout>& r = chain->residue_layouts;
        for (std::size_t k = 0; k < r.size(); ++k) {
            if (r[k].first_atom == nullptr) {
                continue;
            }
            for (int i = r[k].first_atom->index; i <= r[k].last_atom->index; ++i) {
                const Atom* atom = molecule.atoms[static_cast<std::size_t>(i)];
                for (const Bond* bond : atom->bonds) {
                    const int other = bond->other_atom(atom)->index;
                    if (atom != r[k].amino_atom && atom != r[k].acid_atom &&
                        (other < r[k].first_atom->index || other > r[k].last_atom->index)) {
                        joins.sites[static_cast<std::size_t>(i)] = 1;
                    }
                }
            }
            if (!chain->chain->cyclic() && k > 0 && r[k - 1].acid_atom != nullptr &&
                r[k].amino_atom != nullptr) {
                add_backward_bonds(joins, *r[k - 1].acid_atom, r[k].amino_atom, r[k].amino_atom);
            }
        }
        const Atom* first = chain->terminal_first_atom[ChainLayout::kC];
        if (!chain->chain->cyclic() && first != nullptr && !r.empty() &&
            r.back().acid_atom != nullptr) {
            add_backward_bonds(joins, *r.back().acid_atom, first,
                               chain->terminal_last_atom[ChainLayout::kC]);
        }
    }
    return joins;
}

// The atoms on bonds where the atom or the bond is one of the moved: on a join, sites only.
int atoms_on_moved(const Molecule& molecule, const Joins& joins, const std::vector<char>& moved,
                   const std::vector<const Atom*>& moved_atoms) {
    int count = 0;
    for (const Bond* bond : molecule.bonds) {
        const Atom& p = *bond->atom1;
        const Atom& q = *bond->atom2;
        const bool join = joins.bonds[static_cast<std::size_t>(bond->index)] != 0;
        const bool bond_moved = moved[static_cast<std::size_t>(p.index)] != 0 ||
                                moved[static_cast<std::size_t>(q.index)] != 0;
        auto count_on = [&](const auto& atoms) {
            for (const Atom* atom : atoms) {
                count += (!join || joins.sites[static_cast<std::size_t>(atom->index)] != 0) &&
                                 lies_on(*atom, p, q)
                             ? 1
                             : 0;
            }
        };
        if (bond_moved) {
            count_on(molecule.atoms);
        } else {
            count_on(moved_atoms);
        }
    }
    return count;
}

// The atoms of a row, with the terminal groups at the chain's ends.
std::vector<const Atom*> atoms_of(const Molecule& molecule, const ChainRow& row) {
    std::vector<const Atom*> atoms;
    auto add = [&](const Atom* first, const Atom* last) {
        if (first != nullptr) {
            for (int i = first->index; i <= last->index; ++i) {
                atoms.push_back(molecule.atoms[static_cast<std::size_t>(i)]);
            }
        }
    };
    const ChainLayout& chain = *row.chain;
    for (std::size_t k = row.from; k <= row.to; ++k) {
        add(chain.residue_layouts[k].first_atom, chain.residue_layouts[k].last_atom);
    }
    if (row.from == 0) {
        add(chain.terminal_first_atom[ChainLayout::kN], chain.terminal_last_atom[ChainLayout::kN]);
    }
    if (row.to + 1 == chain.residue_layouts.size()) {
        add(chain.terminal_first_atom[ChainLayout::kC], chain.terminal_last_atom[ChainLayout::kC]);
    }
    return atoms;
}

void move_row(const ChainRow& row, double dx) {
    ChainLayout& chain = *row.chain;
    for (std::size_t k = row.from; k <= row.to; ++k) {
        chain.residue_layouts[k].translate(dx, 0);
    }
    if (row.from == 0) {
        translate_terminal(chain, ChainLayout::kN, dx, 0);
    }
    if (row.to + 1 == chain.residue_layouts.size()) {
        translate_terminal(chain, ChainLayout::kC, dx, 0);
    }
}

// Moves the row along by the least step either way that parts bonds a and b with a margin and
// leaves fewer bonds along the bridges and no more atoms on bonds. True when it moved.
bool part_by_row(const Molecule& molecule, const Joins& joins, const std::vector<Bridge>& bridges,
                 const ChainRow& row, Segment a, Segment b) {
    const std::vector<const Atom*> atoms = atoms_of(molecule, row);
    std::vector<char> moved(molecule.atoms.size(), 0);
    for (const Atom* atom : atoms) {
        moved[static_cast<std::size_t>(atom->index)] = 1;
    }
    const int along = bonds_along_bridges(molecule, bridges, moved);
    const int on = atoms_on_moved(molecule, joins, moved, atoms);
    double at = 0;
    for (double step = kRowStep; step <= kMostRowMove; step += kRowStep) {
        for (const double d : {step, -step}) {
            move_row(row, d - at);
            at = d;
            if (!runs_along(a, b, kPartedSine, kPartedClearance) &&
                bonds_along_bridges(molecule, bridges, moved) < along &&
                atoms_on_moved(molecule, joins, moved, atoms) <= on) {
                return true;
            }
        }
    }
    move_row(row, -at);
    return false;
}

}  // namespace

bool part_bridges_along(const Molecule& molecule,
                        const std::vector<std::unique_ptr<ChainLayout>>& chains,
                        const std::vector<Bridge>& bridges) {
    bool moved = false;
    Joins joins;
    for (std::size_t i = 0; i < bridges.size(); ++i) {
        for (std::size_t j = i + 1; j < bridges.size(); ++j) {
            const Segment a = segment_of(*bridges[i].bond);
            const Segment b = segment_of(*bridges[j].bond);
            if (!runs_along(a, b, kAlongSine, kAlongClearance)) {
                continue;
            }
            if (joins.bonds.empty()) {
                joins = joins_of(molecule, chains);
            }
            for (const Bridge* bridge : {&bridges[i], &bridges[j]}) {
                bool parted = false;
                for (const ChainRow& row : bridge->rows) {
                    parted = parted || part_by_row(molecule, joins, bridges, row, a, b);
                }
                moved = moved || parted;
                if (parted) {
                    break;
                }
            }
        }
    }
    return moved;
}

}  // namespace quorvane
