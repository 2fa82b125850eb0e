// Bridges between chains that run along each other: two bonds from one chain's rows to
// another's, nearly parallel and nearly on one line for a stretch, read as one line and their
// pairing is lost. The row of one of their sites moves along, the least either way, so that the
// two part, where that puts nothing more on a bond. A short chain in one row whose bridges
// still pass over atoms at the end, as where clearing the clashes turned a site away from its
// bridge, has such sites turned back and moves along. A bridge's site that the clearing of
// clashes turned away from the bridge's other end, back over its own residue, is turned toward it
// and the rows opened again, where that leaves less on the bonds than opening them as they are;
// two bridges still along each other after the rows were opened have a row of one of their sites
// moved along first and the rows opened again, where that leaves less on the bonds.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/molecule/model/molecule.h"
#include "core/protein/model/protein.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/layout/layout_steps.h"

namespace quorvane {
namespace {

// How long a stretch of the segment s-t lies within `clearance` of the line of p-q between p
// and q, where the two are nearly parallel (the sine of the angle between them at most `sine`);
// the distance from that line changes linearly along it.
double stretch_beside(const Atom& p, const Atom& q, const Atom& s, const Atom& t, double sine,
                      double clearance) {
    const double ax = q.x - p.x;
    const double ay = q.y - p.y;
    const double bx = t.x - s.x;
    const double by = t.y - s.y;
    const double la = std::hypot(ax, ay);
    const double lb = std::hypot(bx, by);
    if (la == 0 || lb == 0 || std::fabs(ax * by - ay * bx) / (la * lb) > sine) {
        return 0;
    }
    auto across = [&](const Atom& u) { return ((u.x - p.x) * ay - (u.y - p.y) * ax) / la; };
    auto along = [&](const Atom& u) { return ((u.x - p.x) * ax + (u.y - p.y) * ay) / la; };
    const double s1 = along(s);
    const double s2 = along(t);
    if (s1 == s2) {
        return 0;
    }
    const double d1 = across(s);
    const double slope = (across(t) - d1) / (s2 - s1);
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

}  // namespace

bool bonds_run_along(const Atom& p, const Atom& q, const Atom& s, const Atom& t, double sine,
                     double clearance) {
    return stretch_beside(p, q, s, t, sine, clearance) > clearance ||
           stretch_beside(s, t, p, q, sine, clearance) > clearance;
}

namespace {

// A moved row must leave two bonds that ran along each other with kPartedSine and
// kPartedClearance.
const double kPartedSine = std::sin(15 * M_PI / 180);
constexpr double kPartedClearance = 0.4;
// A row moves by steps of this, up to the most.
constexpr double kRowStep = 0.25;
constexpr double kMostRowMove = 6.0;

struct Segment {
    const Atom* p;
    const Atom* q;
};

bool runs_along(Segment a, Segment b, double sine, double clearance) {
    return bonds_run_along(*a.p, *a.q, *b.p, *b.q, sine, clearance);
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

void add_backward_bonds(Joins& joins, const Atom& from, const Atom* first, const Atom* last) {
    for (const Bond* bond : from.bonds) {
        const Atom& to = *bond->other_atom(&from);
        if (to.index >= first->index && to.index <= last->index && to.x < from.x) {
            joins.bonds[static_cast<std::size_t>(bond->index)] = 1;
        }
    }
}

}  // namespace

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

namespace {

bool is_join(const Joins& joins, const Bond& bond) {
    return joins.bonds[static_cast<std::size_t>(bond.index)] != 0;
}

// Whether an atom of the bond is one of the moved.
bool bond_moves(const Bond& bond, const std::vector<char>& moved) {
    return moved[static_cast<std::size_t>(bond.atom1->index)] != 0 ||
           moved[static_cast<std::size_t>(bond.atom2->index)] != 0;
}

// The atoms on bonds where the atom or the bond is one of the moved: on a join, sites only.
int atoms_on_moved(const Molecule& molecule, const Joins& joins, const std::vector<char>& moved,
                   const std::vector<const Atom*>& moved_atoms) {
    int count = 0;
    for (const Bond* bond : molecule.bonds) {
        const Atom& p = *bond->atom1;
        const Atom& q = *bond->atom2;
        const bool join = is_join(joins, *bond);
        const bool bond_moved = bond_moves(*bond, moved);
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

namespace {

// A chain drawn in one row moved along by steps of this, at most this far either way.
constexpr double kChainStep = 0.25;
constexpr double kMostChainMove = 16.0;
// Residues along a row are this far apart, acid to amino atom, where no gap is opened.
constexpr double kResidueBond = 1.0;
constexpr double kGapSlack = 0.01;

// Where a chain, its residues' atoms and bounds and which way they are turned stood, to be put
// back.
struct ChainSnapshot {
    std::vector<std::array<double, 2>> atoms;
    std::vector<Bounds> residues;
    std::array<Bounds, 2> terminals{};
    Bounds chain;
};

ChainSnapshot snapshot_of(const std::vector<const Atom*>& atoms, const ChainLayout& chain) {
    ChainSnapshot snapshot;
    for (const Atom* atom : atoms) {
        snapshot.atoms.push_back({atom->x, atom->y});
    }
    for (const ResidueLayout& layout : chain.residue_layouts) {
        snapshot.residues.push_back(layout.bounds);
    }
    snapshot.terminals = chain.terminal_bounds;
    snapshot.chain = chain.bounds;
    return snapshot;
}

void restore(Molecule& molecule, const std::vector<const Atom*>& atoms, ChainLayout& chain,
             const ChainSnapshot& snapshot, const std::vector<std::size_t>& turned) {
    for (const std::size_t k : turned) {
        mirror_about_backbone(molecule, chain.residue_layouts[k]);
    }
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        Atom& atom = *molecule.atoms[static_cast<std::size_t>(atoms[i]->index)];
        atom.x = snapshot.atoms[i][0];
        atom.y = snapshot.atoms[i][1];
    }
    for (std::size_t k = 0; k < chain.residue_layouts.size(); ++k) {
        chain.residue_layouts[k].bounds = snapshot.residues[k];
    }
    chain.terminal_bounds = snapshot.terminals;
    chain.bounds = snapshot.chain;
}

// The atoms of the molecule on the bridges with a site in the chain.
int atoms_on_own_bridges(const Molecule& molecule, const ChainLayout& chain,
                         const std::vector<Bridge>& bridges) {
    int count = 0;
    for (const Bridge& bridge : bridges) {
        if (bridge.rows[0].chain != &chain && bridge.rows[1].chain != &chain) {
            continue;
        }
        const Atom& p = *bridge.bond->atom1;
        const Atom& q = *bridge.bond->atom2;
        for (const Atom* atom : molecule.atoms) {
            count += atom != &p && atom != &q && lies_on(*atom, p, q) ? 1 : 0;
        }
    }
    return count;
}

// Turns each residue of the chain whose bridge site stands on the side of the row away from the
// bridge's other site back toward it, and closes the gap opened after it along the row. The
// residues turned, by their order in the chain.
std::vector<std::size_t> turn_sites_toward_bridges(Molecule& molecule, ChainLayout& chain,
                                                   const std::vector<Bridge>& bridges) {
    std::vector<ResidueLayout>& r = chain.residue_layouts;
    std::vector<std::size_t> turned;
    for (const Bridge& bridge : bridges) {
        for (const auto& [site, far] : {std::pair{bridge.bond->atom1, bridge.bond->atom2},
                                        std::pair{bridge.bond->atom2, bridge.bond->atom1}}) {
            for (std::size_t i = 0; i < r.size(); ++i) {
                if (r[i].first_atom == nullptr || site->index < r[i].first_atom->index ||
                    site->index > r[i].last_atom->index) {
                    continue;
                }
                const double row_y = r[i].amino_atom->y;
                if ((site->y - row_y) * (far->y - row_y) < 0 &&
                    std::find(turned.begin(), turned.end(), i) == turned.end()) {
                    mirror_about_backbone(molecule, r[i]);
                    turned.push_back(i);
                }
            }
        }
    }
    for (const std::size_t i : turned) {
        if (i + 1 >= r.size() || r[i].acid_atom == nullptr || r[i + 1].amino_atom == nullptr) {
            continue;
        }
        const double gap = r[i + 1].amino_atom->x - r[i].acid_atom->x - kResidueBond;
        if (gap > kGapSlack) {
            for (std::size_t k = i + 1; k < r.size(); ++k) {
                r[k].translate(-gap, 0);
            }
            translate_terminal(chain, ChainLayout::kC, -gap, 0);
        }
    }
    return turned;
}

// Whether the chain's residues all lie in one row at one height.
bool in_one_row(const ChainLayout& chain) {
    const std::vector<ResidueLayout>& r = chain.residue_layouts;
    for (const ResidueLayout& layout : r) {
        if (layout.amino_atom == nullptr || layout.amino_atom->y != r.front().amino_atom->y) {
            return false;
        }
    }
    return !r.empty();
}

// Turns the bridge sites of a chain in one row back toward the bridges' other ends, closes the
// gaps that were opened for them, and moves the chain along, the least either way, to where fewer
// atoms lie on its bridges, no more on any bond and no more bonds run along the bridges; else it
// is put back. True when it moved.
bool settle_on_bridges(Molecule& molecule, const Joins& joins, ChainLayout& chain,
                       const std::vector<Bridge>& bridges) {
    const ChainRow row{&chain, 0, chain.residue_layouts.size() - 1};
    const std::vector<const Atom*> atoms = atoms_of(molecule, row);
    std::vector<char> moved(molecule.atoms.size(), 0);
    for (const Atom* atom : atoms) {
        moved[static_cast<std::size_t>(atom->index)] = 1;
    }
    const int on_bridges = atoms_on_own_bridges(molecule, chain, bridges);
    const int on = atoms_on_moved(molecule, joins, moved, atoms);
    const int along = bonds_along_bridges(molecule, bridges, moved);
    const ChainSnapshot snapshot = snapshot_of(atoms, chain);
    const std::vector<std::size_t> turned = turn_sites_toward_bridges(molecule, chain, bridges);
    auto better = [&] {
        return atoms_on_own_bridges(molecule, chain, bridges) < on_bridges &&
               atoms_on_moved(molecule, joins, moved, atoms) <= on &&
               bonds_along_bridges(molecule, bridges, moved) <= along;
    };
    double at = 0;
    for (double step = 0; step <= kMostChainMove; step += kChainStep) {
        for (const double d : {step, -step}) {
            move_row(row, d - at);
            at = d;
            if (better()) {
                fit_chain_bounds(chain);
                return true;
            }
        }
    }
    restore(molecule, atoms, chain, snapshot, turned);
    return false;
}

// Each atom of the molecule marked where it is one of `atoms`.
std::vector<char> marks_of(const Molecule& molecule, const std::vector<const Atom*>& atoms) {
    std::vector<char> marks(molecule.atoms.size(), 0);
    for (const Atom* atom : atoms) {
        marks[static_cast<std::size_t>(atom->index)] = 1;
    }
    return marks;
}

// Moves a folded ring along to where the fewest atoms lie on its bridges to other chains, fewer
// than before, the least way of those, with no more on any bond and no more bonds along the
// bridges: a small ring stood at the left end of the chains below, its bridges running across it
// to sites further along. True when it moved.
bool slide_ring_along_bridges(const Molecule& molecule, const Joins& joins, ChainLayout& chain,
                              const std::vector<Bridge>& bridges) {
    const ChainRow ring{&chain, 0, chain.residue_layouts.size() - 1};
    const std::vector<const Atom*> atoms = atoms_of(molecule, ring);
    const std::vector<char> moved = marks_of(molecule, atoms);
    int fewest = atoms_on_own_bridges(molecule, chain, bridges);
    const int on = atoms_on_moved(molecule, joins, moved, atoms);
    const int along = bonds_along_bridges(molecule, bridges, moved);
    double at = 0;
    double best = 0;
    for (double step = kChainStep; step <= kMostChainMove && fewest > 0; step += kChainStep) {
        for (const double d : {step, -step}) {
            move_row(ring, d - at);
            at = d;
            const int on_bridges = atoms_on_own_bridges(molecule, chain, bridges);
            if (on_bridges < fewest && atoms_on_moved(molecule, joins, moved, atoms) <= on &&
                bonds_along_bridges(molecule, bridges, moved) <= along) {
                fewest = on_bridges;
                best = d;
            }
        }
    }
    move_row(ring, best - at);
    if (best == 0) {
        return false;
    }
    fit_chain_bounds(chain);
    return true;
}

// Settles each chain that `wanted` picks and on whose bridges atoms lie, the joins found once.
// True when any moved.
bool settle_chains_on_bridges(const Molecule& molecule,
                              const std::vector<std::unique_ptr<ChainLayout>>& chains,
                              const std::vector<Bridge>& bridges,
                              const std::function<bool(const ChainLayout&)>& wanted,
                              const std::function<bool(const Joins&, ChainLayout&)>& settle) {
    bool moved = false;
    Joins joins;
    for (const auto& chain_layout : chains) {
        ChainLayout& chain = *chain_layout;
        if (!wanted(chain) || chain.residue_layouts.empty() ||
            atoms_on_own_bridges(molecule, chain, bridges) == 0) {
            continue;
        }
        if (joins.bonds.empty()) {
            joins = joins_of(molecule, chains);
        }
        moved = settle(joins, chain) || moved;
    }
    return moved;
}

}  // namespace

bool slide_rings_along_bridges(const Molecule& molecule,
                               const std::vector<std::unique_ptr<ChainLayout>>& chains,
                               const std::vector<Bridge>& bridges) {
    return settle_chains_on_bridges(
        molecule, chains, bridges, [](const ChainLayout& chain) { return chain.chain->cyclic(); },
        [&](const Joins& joins, ChainLayout& chain) {
            return slide_ring_along_bridges(molecule, joins, chain, bridges);
        });
}

bool settle_one_row_chains_on_bridges(Molecule& molecule,
                                      const std::vector<std::unique_ptr<ChainLayout>>& chains,
                                      const std::vector<Bridge>& bridges) {
    return settle_chains_on_bridges(
        molecule, chains, bridges,
        [](const ChainLayout& chain) { return !chain.chain->cyclic() && in_one_row(chain); },
        [&](const Joins& joins, ChainLayout& chain) {
            return settle_on_bridges(molecule, joins, chain, bridges);
        });
}

}  // namespace quorvane

namespace quorvane {
namespace {

// The residue of a bridge's row that holds the atom, or none.
ResidueLayout* residue_holding(const ChainRow& row, const Atom& atom) {
    for (std::size_t k = row.from; k <= row.to; ++k) {
        ResidueLayout& layout = row.chain->residue_layouts[k];
        if (layout.first_atom != nullptr && atom.index >= layout.first_atom->index &&
            atom.index <= layout.last_atom->index) {
            return &layout;
        }
    }
    return nullptr;
}

// Which side of the line through a residue's amino and acid atoms a point lies on: +1, -1, or
// 0 on it (a residue drawn as one point: above or below it).
int side_of_backbone(const ResidueLayout& layout, const Atom& atom) {
    const Atom& a = *layout.amino_atom;
    const Atom& b = *layout.acid_atom;
    const double cross =
        &a == &b ? atom.y - a.y : (b.x - a.x) * (atom.y - a.y) - (b.y - a.y) * (atom.x - a.x);
    return cross > 0 ? 1 : (cross < 0 ? -1 : 0);
}

// The atoms on a bridge other than those of the residues at its ends, which the rows are opened
// for.
int foreign_atoms_on(const Molecule& molecule, const Atom& site, const Atom& far,
                     const ResidueLayout& layout, const ResidueLayout* far_layout) {
    auto in = [](const ResidueLayout* l, const Atom& atom) {
        return l != nullptr && l->first_atom != nullptr && atom.index >= l->first_atom->index &&
               atom.index <= l->last_atom->index;
    };
    int count = 0;
    for (const Atom* atom : molecule.atoms) {
        count += atom != &site && atom != &far && !in(&layout, *atom) && !in(far_layout, *atom) &&
                         lies_on(*atom, site, far)
                     ? 1
                     : 0;
    }
    return count;
}

// Mirrors the residue of a bridge's site that stands on the side of its backbone away from the
// bridge's other end, kept where that leaves fewer atoms on the bonds of the residue and the
// bonds over it, but for the atoms of other residues on the bridge, and no more bonds along the
// bridges. True when it was kept.
bool turn_site_toward(Molecule& molecule, const Joins& joins, const std::vector<Bridge>& bridges,
                      ResidueLayout& layout, const Atom& site, const Atom& far,
                      const ResidueLayout* far_layout) {
    if (layout.amino_atom == nullptr || layout.acid_atom == nullptr ||
        side_of_backbone(layout, site) * side_of_backbone(layout, far) >= 0) {
        return false;
    }
    std::vector<const Atom*> atoms;
    std::vector<char> moved(molecule.atoms.size(), 0);
    for (int i = layout.first_atom->index; i <= layout.last_atom->index; ++i) {
        atoms.push_back(molecule.atoms[static_cast<std::size_t>(i)]);
        moved[static_cast<std::size_t>(i)] = 1;
    }
    auto on = [&] {
        return atoms_on_moved(molecule, joins, moved, atoms) -
               foreign_atoms_on(molecule, site, far, layout, far_layout);
    };
    const int before = on();
    const int along = bonds_along_bridges(molecule, bridges, moved);
    mirror_about_backbone(molecule, layout);
    if (on() < before && bonds_along_bridges(molecule, bridges, moved) <= along) {
        return true;
    }
    mirror_about_backbone(molecule, layout);
    return false;
}

// Turns the sites of bridges between chains that stand on the side of their backbones away from
// the bridges' other ends toward them where that leaves less on their residues' bonds, the
// bridges' own residues aside. The residues turned.
std::vector<ResidueLayout*> turn_bridge_sites_toward_far_ends(
    Molecule& molecule, const std::vector<std::unique_ptr<ChainLayout>>& chains,
    const std::vector<Bridge>& bridges) {
    std::vector<ResidueLayout*> turned;
    Joins joins;
    for (const Bridge& bridge : bridges) {
        for (std::size_t e = 0; e < 2; ++e) {
            const Atom& site = e == 0 ? *bridge.bond->atom1 : *bridge.bond->atom2;
            const Atom& far = *bridge.bond->other_atom(&site);
            ResidueLayout* layout = residue_holding(bridge.rows[0], site);
            ResidueLayout* far_layout = residue_holding(bridge.rows[1], far);
            if (layout == nullptr) {
                layout = residue_holding(bridge.rows[1], site);
                far_layout = residue_holding(bridge.rows[0], far);
            }
            if (layout == nullptr) {
                continue;
            }
            if (joins.bonds.empty()) {
                joins = joins_of(molecule, chains);
            }
            if (turn_site_toward(molecule, joins, bridges, *layout, site, far, far_layout)) {
                turned.push_back(layout);
            }
        }
    }
    return turned;
}

// Where turning every site found is no better, each of the first so many is tried alone.
constexpr std::size_t kMostSingleTurns = 4;

// Where the atoms, the wedges and the boxes of a layout stood.
struct LayoutState {
    std::vector<std::array<double, 2>> atoms;
    std::vector<int> stereo;
    std::vector<std::vector<std::pair<Bounds, bool>>> residues;
    std::vector<std::array<Bounds, 2>> terminals;
    std::vector<Bounds> chains;
};

LayoutState state_of(const Molecule& molecule,
                     const std::vector<std::unique_ptr<ChainLayout>>& chains) {
    LayoutState state;
    for (const Atom* atom : molecule.atoms) {
        state.atoms.push_back({atom->x, atom->y});
    }
    for (const Bond* bond : molecule.bonds) {
        state.stereo.push_back(bond->stereo);
    }
    for (const auto& chain : chains) {
        std::vector<std::pair<Bounds, bool>>& residues = state.residues.emplace_back();
        for (const ResidueLayout& layout : chain->residue_layouts) {
            residues.emplace_back(layout.bounds, layout.flipped);
        }
        state.terminals.push_back(chain->terminal_bounds);
        state.chains.push_back(chain->bounds);
    }
    return state;
}

// Whether every atom stands where the state has it.
bool atoms_as_in(const Molecule& molecule, const LayoutState& state) {
    for (std::size_t i = 0; i < molecule.atoms.size(); ++i) {
        if (molecule.atoms[i]->x != state.atoms[i][0] ||
            molecule.atoms[i]->y != state.atoms[i][1]) {
            return false;
        }
    }
    return true;
}

void put_back(Molecule& molecule, const std::vector<std::unique_ptr<ChainLayout>>& chains,
              const LayoutState& state) {
    for (std::size_t i = 0; i < molecule.atoms.size(); ++i) {
        molecule.atoms[i]->x = state.atoms[i][0];
        molecule.atoms[i]->y = state.atoms[i][1];
    }
    for (std::size_t i = 0; i < molecule.bonds.size(); ++i) {
        molecule.bonds[i]->stereo = state.stereo[i];
    }
    for (std::size_t c = 0; c < chains.size(); ++c) {
        std::vector<ResidueLayout>& r = chains[c]->residue_layouts;
        for (std::size_t k = 0; k < r.size(); ++k) {
            r[k].bounds = state.residues[c][k].first;
            r[k].flipped = state.residues[c][k].second;
        }
        chains[c]->terminal_bounds = state.terminals[c];
        chains[c]->bounds = state.chains[c];
    }
}

// A bond longer than this, as a bridge or a bond stretched over a gap, is checked for bonds along
// it.
constexpr double kLongBond = 1.5;

// Whether the boxes of two bonds lie further apart than `gap` across or along.
bool boxes_apart(const Bond& a, const Bond& b, double gap) {
    return std::min(a.atom1->x, a.atom2->x) > std::max(b.atom1->x, b.atom2->x) + gap ||
           std::max(a.atom1->x, a.atom2->x) < std::min(b.atom1->x, b.atom2->x) - gap ||
           std::min(a.atom1->y, a.atom2->y) > std::max(b.atom1->y, b.atom2->y) + gap ||
           std::max(a.atom1->y, a.atom2->y) < std::min(b.atom1->y, b.atom2->y) - gap;
}

bool is_long(const Bond& bond) {
    return std::hypot(bond.atom2->x - bond.atom1->x, bond.atom2->y - bond.atom1->y) > kLongBond;
}

// Whether the other bond runs along the long bond where that counts: a join only with another
// long bond that is no join.
bool runs_along_long_bond(const Joins& joins, const Bond& bond, const Bond& other,
                          bool long_other) {
    const bool join = is_join(joins, bond);
    const bool join_other = is_join(joins, other);
    return !((join || join_other) && !(long_other && join != join_other)) &&
           !boxes_apart(bond, other, kAlongClearance) &&
           bonds_run_along(*bond.atom1, *bond.atom2, *other.atom1, *other.atom2, kAlongSine,
                           kAlongClearance);
}

// The pairs of a long bond and another bond, one of them with a moved atom, that run along each
// other, bonds that share an atom too (a bridge back along its site's own bond); a join that
// runs back across the row below only with another long bond that is no join.
int bonds_along_long_bonds(const Molecule& molecule, const Joins& joins,
                           const std::vector<char>& moved) {
    auto moves = [&](const Bond& bond) { return bond_moves(bond, moved); };
    std::vector<char> long_bond(molecule.bonds.size(), 0);
    for (const Bond* bond : molecule.bonds) {
        long_bond[static_cast<std::size_t>(bond->index)] = is_long(*bond) ? 1 : 0;
    }
    // A pair counts only where one of its bonds moved: a long bond that stayed is read against
    // the moved bonds alone, which most drawings have few of.
    std::vector<Bond*> moved_bonds;
    for (Bond* bond : molecule.bonds) {
        if (moves(*bond)) {
            moved_bonds.push_back(bond);
        }
    }
    int count = 0;
    for (const Bond* bond : molecule.bonds) {
        if (long_bond[static_cast<std::size_t>(bond->index)] == 0) {
            continue;
        }
        const bool bond_moves = moves(*bond);
        const std::vector<Bond*>& others = bond_moves ? molecule.bonds.items() : moved_bonds;
        for (const Bond* other : others) {
            const bool long_other = long_bond[static_cast<std::size_t>(other->index)] != 0;
            if (other == bond || (long_other && other->index < bond->index) ||
                (!bond_moves && !moves(*other))) {
                continue;
            }
            count += runs_along_long_bond(joins, *bond, *other, long_other) ? 1 : 0;
        }
    }
    return count;
}

// Atoms sorted along the drawing, read between two places along it.
struct AtomsAlong {
    std::vector<const Atom*> atoms;
    std::vector<double> xs;

    AtomsAlong() = default;
    template <class It>
    AtomsAlong(It begin, It end) : atoms(begin, end) {
        sort();
    }
    void sort() {
        std::sort(atoms.begin(), atoms.end(),
                  [](const Atom* a, const Atom* b) { return a->x < b->x; });
        xs.clear();
        for (const Atom* atom : atoms) {
            xs.push_back(atom->x);
        }
    }
    template <class Visit>
    void visit_between(double low, double high, Visit&& visit) const {
        const auto from = std::lower_bound(xs.begin(), xs.end(), low) - xs.begin();
        const auto to = std::upper_bound(xs.begin(), xs.end(), high) - xs.begin();
        for (auto i = from; i < to; ++i) {
            visit(*atoms[static_cast<std::size_t>(i)]);
        }
    }
};

// Atoms lie on a bond within this of its box at most (a residue circle by its radius).
constexpr double kMostReach = 1.0;

// The atoms on bonds where the atom or the bond is one of the moved, as `atoms_on_moved` counts
// them, read from the atoms sorted along the drawing for those near each bond.
int atoms_on_moved_bonds(const Molecule& molecule, const Joins& joins,
                         const std::vector<char>& moved) {
    // Sorted along the drawing: every atom, for the bonds that moved, and the moved atoms alone,
    // for the bonds that stayed, on which only those count.
    AtomsAlong all(molecule.atoms.begin(), molecule.atoms.end());
    AtomsAlong moved_atoms;
    for (const Atom* atom : molecule.atoms) {
        if (moved[static_cast<std::size_t>(atom->index)] != 0) {
            moved_atoms.atoms.push_back(atom);
        }
    }
    moved_atoms.sort();
    int count = 0;
    for (const Bond* bond : molecule.bonds) {
        const bool bond_moved = bond_moves(*bond, moved);
        const double low = std::min(bond->atom1->x, bond->atom2->x) - kMostReach;
        const double high = std::max(bond->atom1->x, bond->atom2->x) + kMostReach;
        (bond_moved ? all : moved_atoms).visit_between(low, high, [&](const Atom& atom) {
            const auto k = static_cast<std::size_t>(atom.index);
            count += (!is_join(joins, *bond) || joins.sites[k] != 0) &&
                             lies_on(atom, *bond->atom1, *bond->atom2)
                         ? 1
                         : 0;
        });
    }
    return count;
}

// What lies on the bonds where the atom or the bond is one that stands elsewhere in the other
// state, and the bonds along long bonds among them.
int overlaps_where_apart(const Molecule& molecule, const Joins& joins, const LayoutState& other) {
    std::vector<char> moved(molecule.atoms.size(), 0);
    for (const Atom* atom : molecule.atoms) {
        const std::array<double, 2>& there = other.atoms[static_cast<std::size_t>(atom->index)];
        moved[static_cast<std::size_t>(atom->index)] = atom->x != there[0] || atom->y != there[1];
    }
    return atoms_on_moved_bonds(molecule, joins, moved) +
           bonds_along_long_bonds(molecule, joins, moved);
}

// Whether the drawing as it stands leaves less on the bonds where it differs from `best` than
// `best` does; it becomes `best` then, and `best` stands drawn either way.
bool better_than(Molecule& molecule, const std::vector<std::unique_ptr<ChainLayout>>& chains,
                 LayoutState& best) {
    LayoutState tried = state_of(molecule, chains);
    const int on_tried = overlaps_where_apart(molecule, joins_of(molecule, chains), best);
    put_back(molecule, chains, best);
    if (on_tried < overlaps_where_apart(molecule, joins_of(molecule, chains), tried)) {
        put_back(molecule, chains, tried);
        best = std::move(tried);
        return true;
    }
    return false;
}

// Where two bridges still run along each other after the rows were opened, a row of one of their
// sites is moved along by these before the rows are opened again, at most so many times.
constexpr std::array<double, 4> kRowShifts = {1, -1, 2, -2};
constexpr int kMostRowTries = 16;

}  // namespace

void open_rows_keeping_bridges_apart(Molecule& molecule,
                                     const std::vector<std::unique_ptr<ChainLayout>>& chains,
                                     const std::vector<Bridge>& bridges,
                                     const std::function<void()>& steps) {
    if (bridges.empty()) {
        steps();
        return;
    }
    const LayoutState start = state_of(molecule, chains);
    const std::vector<ResidueLayout*> turned =
        turn_bridge_sites_toward_far_ends(molecule, chains, bridges);
    put_back(molecule, chains, start);
    steps();
    LayoutState best = state_of(molecule, chains);
    // The sites turned before the steps in the drawing kept.
    std::vector<ResidueLayout*> kept_turned;
    auto from_start = [&](const std::vector<ResidueLayout*>& layouts) {
        put_back(molecule, chains, start);
        for (ResidueLayout* layout : layouts) {
            mirror_about_backbone(molecule, *layout);
        }
    };
    // Every site turned, then, where that is no better, each alone.
    std::vector<std::vector<ResidueLayout*>> tries;
    if (!turned.empty()) {
        tries.push_back(turned);
    }
    for (std::size_t k = 0; k < turned.size() && turned.size() > 1 && k < kMostSingleTurns; ++k) {
        tries.push_back({turned[k]});
    }
    for (const std::vector<ResidueLayout*>& layouts : tries) {
        from_start(layouts);
        steps();
        if (better_than(molecule, chains, best)) {
            kept_turned = layouts;
            if (layouts.size() > 1) {
                break;
            }
        }
    }
    // Two bridges still along each other: a row of one of their sites moved along first.
    std::vector<std::array<std::size_t, 2>> along;
    for (std::size_t i = 0; i < bridges.size(); ++i) {
        for (std::size_t j = i + 1; j < bridges.size(); ++j) {
            if (runs_along(segment_of(*bridges[i].bond), segment_of(*bridges[j].bond), kAlongSine,
                           kAlongClearance)) {
                along.push_back({i, j});
            }
        }
    }
    int row_tries = 0;
    for (const auto& pair : along) {
        bool kept = false;
        for (std::size_t k = 0; k < 4 && !kept && row_tries < kMostRowTries; ++k) {
            const ChainRow& row = bridges[pair[k / 2]].rows[k % 2];
            for (const double d : kRowShifts) {
                if (kept || row_tries++ >= kMostRowTries) {
                    break;
                }
                from_start(kept_turned);
                move_row(row, d);
                fit_chain_bounds(*row.chain);
                steps();
                kept =
                    !runs_along(segment_of(*bridges[pair[0]].bond),
                                segment_of(*bridges[pair[1]].bond), kAlongSine, kAlongClearance) &&
                    better_than(molecule, chains, best);
            }
        }
    }
    put_back(molecule, chains, best);
}

int overlaps_about(const Molecule& molecule,
                   const std::vector<std::unique_ptr<ChainLayout>>& chains,
                   const std::vector<char>& atoms) {
    const Joins joins = joins_of(molecule, chains);
    return atoms_on_moved_bonds(molecule, joins, atoms) +
           bonds_along_long_bonds(molecule, joins, atoms);
}

namespace {

// Whether the atom lies within reach of the bond's box, where it may lie on the bond.
bool near_box(const Atom& atom, const Bond& bond) {
    return atom.x >= std::min(bond.atom1->x, bond.atom2->x) - kMostReach &&
           atom.x <= std::max(bond.atom1->x, bond.atom2->x) + kMostReach &&
           atom.y >= std::min(bond.atom1->y, bond.atom2->y) - kMostReach &&
           atom.y <= std::max(bond.atom1->y, bond.atom2->y) + kMostReach;
}

}  // namespace

int overlaps_about_few(const Molecule& molecule, const Joins& joins,
                       const std::vector<char>& marked, const std::vector<int>& atoms,
                       const Nearby& nearby) {
    std::vector<const Bond*> held;
    for (const int index : atoms) {
        for (const Bond* bond : molecule.atoms[static_cast<std::size_t>(index)]->bonds) {
            if (std::find(held.begin(), held.end(), bond) == held.end()) {
                held.push_back(bond);
            }
        }
    }
    auto on = [&](const Atom& atom, const Bond& bond) {
        return near_box(atom, bond) &&
                       (!is_join(joins, bond) ||
                        joins.sites[static_cast<std::size_t>(atom.index)] != 0) &&
                       lies_on(atom, *bond.atom1, *bond.atom2)
                   ? 1
                   : 0;
    };
    int count = 0;
    for (const Bond* bond : nearby.bonds) {
        if (bond_moves(*bond, marked)) {
            for (const Atom* atom : nearby.atoms) {
                count += on(*atom, *bond);
            }
            continue;
        }
        for (const int index : atoms) {
            count += on(*molecule.atoms[static_cast<std::size_t>(index)], *bond);
        }
    }
    // Each pair of a long bond and another once, the long one first, the first of two long ones.
    for (const Bond* bond : held) {
        const bool long_bond = is_long(*bond);
        for (const Bond* other : nearby.bonds) {
            if (other == bond || boxes_apart(*bond, *other, kAlongClearance)) {
                continue;
            }
            const bool long_other = is_long(*other);
            if ((!long_bond && !long_other) ||
                (bond_moves(*other, marked) && other->index < bond->index)) {
                continue;
            }
            const bool first = long_bond && (!long_other || bond->index < other->index);
            count += runs_along_long_bond(joins, first ? *bond : *other, first ? *other : *bond,
                                          first ? long_other : long_bond)
                         ? 1
                         : 0;
        }
    }
    return count;
}

void keep_unless_more_on_bonds(Molecule& molecule,
                               const std::vector<std::unique_ptr<ChainLayout>>& chains,
                               const std::function<void()>& step) {
    const LayoutState before = state_of(molecule, chains);
    step();
    if (atoms_as_in(molecule, before)) {
        return;
    }
    LayoutState after = state_of(molecule, chains);
    // The drawing before the step is put back only where less lies on the bonds where it differs.
    put_back(molecule, chains, before);
    better_than(molecule, chains, after);
}

void keep_best_drawing(Molecule& molecule, const std::vector<std::unique_ptr<ChainLayout>>& chains,
                       const std::function<void()>& first, const std::function<bool()>& try_others,
                       const std::vector<std::function<void()>>& others) {
    const LayoutState start = state_of(molecule, chains);
    first();
    LayoutState kept = state_of(molecule, chains);
    for (const std::function<void()>& other : others) {
        if (!try_others()) {
            return;
        }
        put_back(molecule, chains, start);
        other();
        better_than(molecule, chains, kept);
    }
}

}  // namespace quorvane

namespace quorvane {

void keep_best_start(Molecule& molecule, const std::vector<std::unique_ptr<ChainLayout>>& chains,
                     const std::function<void()>& steps,
                     const std::vector<std::function<void()>>& starts) {
    if (starts.empty()) {
        steps();
        return;
    }
    std::vector<std::function<void()>> others;
    others.reserve(starts.size());
    for (const std::function<void()>& move : starts) {
        others.emplace_back([&move, &steps] {
            move();
            steps();
        });
    }
    const std::vector<char> all(molecule.atoms.size(), 1);
    keep_best_drawing(
        molecule, chains, steps,
        [&molecule, &chains, &all] {
            const Joins joins = joins_of(molecule, chains);
            return atoms_on_moved_bonds(molecule, joins, all) +
                       bonds_along_long_bonds(molecule, joins, all) >
                   0;
        },
        others);
}

}  // namespace quorvane
