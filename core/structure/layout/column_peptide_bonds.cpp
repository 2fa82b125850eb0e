// The peptide bonds of all-atom chains drawn as a column, one residue a line: the bond from
// one line's acid atom runs down to the next line's amino atom wherever the earlier steps left
// the two lines along, and may pass over a side chain of either residue or along the C=O of
// its own. Such a bond is cleared by turning the C=O to the open side of its carbon, or else by
// moving one of its two lines along, the least either way, or else by mirroring one of them
// about its backbone, where that leaves less on the bonds.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "core/molecule/elements/element_numbers.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/model/protein.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/layout/layout_steps.h"

namespace quorvane {
namespace {

// Two bonds run along each other where the sine of the angle between them is at most this and
// they come nearer than the clearance over a stretch longer than it.
const double kAlongSine = std::sin(10 * M_PI / 180);
constexpr double kOnBond = 0.3;
// What a bond or an atom can reach beyond the box of what moved: a bond's clearance and a
// residue circle's radius.
constexpr double kReach = 0.8;
// A line moves by steps of this, up to the most.
constexpr double kLineStep = 0.1;
constexpr double kMostLineMove = 2.0;
// A bond is tried this many times at most.
constexpr int kTries = 4;
// Below this length the sum of the two other bonds' directions at a carbonyl carbon leaves no
// side open: they run opposite ways, and the C=O stands across them.
constexpr double kOpposite = 0.3;

struct Box {
    double min_x = 1e300;
    double min_y = 1e300;
    double max_x = -1e300;
    double max_y = -1e300;

    void add(const Atom& atom) {
        min_x = std::min(min_x, atom.x);
        min_y = std::min(min_y, atom.y);
        max_x = std::max(max_x, atom.x);
        max_y = std::max(max_y, atom.y);
    }
    bool meets(const Atom& p, const Atom& q) const {
        return std::max(p.x, q.x) >= min_x - kReach && std::min(p.x, q.x) <= max_x + kReach &&
               std::max(p.y, q.y) >= min_y - kReach && std::min(p.y, q.y) <= max_y + kReach;
    }
};

bool along(const Bond& a, const Bond& b) {
    return bonds_run_along(*a.atom1, *a.atom2, *b.atom1, *b.atom2, kAlongSine, kOnBond);
}

// What each bond joins: within a residue or a terminal group, one residue to the next or the
// last to its C-terminal group, or two residues by a crosslink; and the crosslinks' sites.
struct BondRoles {
    enum Role : char { kWithin, kNext, kCrosslink };
    std::vector<Role> roles;
    std::vector<char> sites;

    // A bond to the next residue or group that runs back to the left joins one line to the
    // next as the bond that joins wrapped rows does: what lies on it but a crosslink site is
    // the wrapping's, and only a crosslink is weighed along it.
    bool join(const Bond& bond) const {
        if (roles[static_cast<std::size_t>(bond.index)] != kNext) {
            return false;
        }
        const bool first_earlier = bond.atom1->index < bond.atom2->index;
        const Atom& from = first_earlier ? *bond.atom1 : *bond.atom2;
        const Atom& to = first_earlier ? *bond.atom2 : *bond.atom1;
        return to.x < from.x;
    }
    bool crosslink(const Bond& bond) const {
        return roles[static_cast<std::size_t>(bond.index)] == kCrosslink;
    }
};

BondRoles bond_roles(const Molecule& molecule,
                     const std::vector<std::unique_ptr<ChainLayout>>& chains) {
    BondRoles kinds;
    kinds.roles.assign(molecule.bonds.size(), BondRoles::kWithin);
    kinds.sites.assign(molecule.atoms.size(), 0);
    std::vector<const ResidueLayout*> residue(molecule.atoms.size(), nullptr);
    for (const auto& chain : chains) {
        for (const ResidueLayout& layout : chain->residue_layouts) {
            for (int i = layout.first_atom_index(); i >= 0 && i <= layout.last_atom_index(); ++i) {
                residue[static_cast<std::size_t>(i)] = &layout;
            }
        }
    }
    for (const auto& chain : chains) {
        const std::vector<ResidueLayout>& r = chain->residue_layouts;
        for (std::size_t k = 0; k < r.size(); ++k) {
            const Atom* acid = r[k].acid_atom;
            const Atom* next = k + 1 < r.size() ? r[k + 1].amino_atom : nullptr;
            for (const Bond* bond : acid == nullptr ? std::vector<Bond*>{} : acid->bonds) {
                const Atom* other = bond->other_atom(acid);
                const bool to_end =
                    k + 1 == r.size() && chain->terminal_first_atom[ChainLayout::kC] != nullptr &&
                    other->index >= chain->terminal_first_atom[ChainLayout::kC]->index &&
                    other->index <= chain->terminal_last_atom[ChainLayout::kC]->index;
                if ((other == next || to_end) && !chain->chain->cyclic()) {
                    kinds.roles[static_cast<std::size_t>(bond->index)] = BondRoles::kNext;
                }
            }
        }
    }
    for (const Bond* bond : molecule.bonds) {
        const ResidueLayout* a = residue[static_cast<std::size_t>(bond->atom1->index)];
        const ResidueLayout* b = residue[static_cast<std::size_t>(bond->atom2->index)];
        if (a != nullptr && b != nullptr && a != b &&
            kinds.roles[static_cast<std::size_t>(bond->index)] == BondRoles::kWithin &&
            !(bond->atom1 == a->acid_atom && bond->atom2 == b->amino_atom) &&
            !(bond->atom2 == b->acid_atom && bond->atom1 == a->amino_atom)) {
            kinds.roles[static_cast<std::size_t>(bond->index)] = BondRoles::kCrosslink;
            kinds.sites[static_cast<std::size_t>(bond->atom1->index)] = 1;
            kinds.sites[static_cast<std::size_t>(bond->atom2->index)] = 1;
        }
    }
    return kinds;
}

// All that lies on bonds or runs along them, and the part of it that a reader weighs: not
// what lies on or along a join, which the wrapping draws so.
struct Crowding {
    int all = 0;
    int weighed = 0;

    // Less in all, and no more of what a reader weighs.
    bool less_than(const Crowding& other) const {
        return all < other.all && weighed <= other.weighed;
    }
};

// What lies on the bonds of the moved atoms, what those atoms lie on, and the bonds of theirs
// that run along another: all that moving them can change. Only what lies near them is read.
Crowding crowding(const Molecule& molecule, const BondRoles& kinds, const std::vector<int>& moved) {
    std::vector<char> is_moved(molecule.atoms.size(), 0);
    Box box;
    for (const int index : moved) {
        const Atom& atom = *molecule.atoms[static_cast<std::size_t>(index)];
        is_moved[static_cast<std::size_t>(index)] = 1;
        for (const Bond* bond : atom.bonds) {
            box.add(*bond->atom1);
            box.add(*bond->atom2);
        }
    }
    auto moved_bond = [&](const Bond& bond) {
        return is_moved[static_cast<std::size_t>(bond.atom1->index)] != 0 ||
               is_moved[static_cast<std::size_t>(bond.atom2->index)] != 0;
    };
    std::vector<const Atom*> atoms;
    for (const Atom* atom : molecule.atoms) {
        if (box.meets(*atom, *atom)) {
            atoms.push_back(atom);
        }
    }
    std::vector<const Bond*> bonds;
    for (const Bond* bond : molecule.bonds) {
        if (box.meets(*bond->atom1, *bond->atom2)) {
            bonds.push_back(bond);
        }
    }
    Crowding count;
    auto add = [&](bool weighed) {
        ++count.all;
        count.weighed += weighed ? 1 : 0;
    };
    for (const Bond* bond : bonds) {
        const bool moves = moved_bond(*bond);
        const bool join = kinds.join(*bond);
        for (const Atom* atom : atoms) {
            if ((moves || is_moved[static_cast<std::size_t>(atom->index)] != 0) &&
                lies_on(*atom, *bond->atom1, *bond->atom2)) {
                add(!join || kinds.sites[static_cast<std::size_t>(atom->index)] != 0);
            }
        }
        if (!moves) {
            continue;
        }
        for (const Bond* other : bonds) {
            const bool both = moved_bond(*other);
            if (other != bond && (!both || other->index > bond->index) && along(*bond, *other)) {
                const bool other_join = kinds.join(*other);
                add(!(join && !kinds.crosslink(*other)) &&
                    !(other_join && !kinds.crosslink(*bond)));
            }
        }
    }
    return count;
}

// What lies on the bond from p to q and the bonds that run along it.
bool crowded(const Molecule& molecule, const Atom& p, const Atom& q) {
    Box box;
    box.add(p);
    box.add(q);
    for (const Atom* atom : molecule.atoms) {
        if (box.meets(*atom, *atom) && lies_on(*atom, p, q)) {
            return true;
        }
    }
    for (const Bond* bond : molecule.bonds) {
        const bool own =
            (bond->atom1 == &p && bond->atom2 == &q) || (bond->atom1 == &q && bond->atom2 == &p);
        if (!own && box.meets(*bond->atom1, *bond->atom2) &&
            bonds_run_along(p, q, *bond->atom1, *bond->atom2, kAlongSine, kOnBond)) {
            return true;
        }
    }
    return false;
}

void shift(Molecule& molecule, const std::vector<int>& atoms, double dx, double dy) {
    for (const int index : atoms) {
        Atom& atom = *molecule.atoms[static_cast<std::size_t>(index)];
        atom.x += dx;
        atom.y += dy;
    }
}

// The oxygen of the residue's C=O on its acid atom; null where there is none.
Atom* carbonyl_oxygen(const ResidueLayout& layout) {
    for (const Bond* bond : layout.acid_atom->bonds) {
        Atom* other = bond->other_atom(layout.acid_atom);
        if (other->element == kOxygen && other->bonds.size() == 1 &&
            other->index >= layout.first_atom->index && other->index <= layout.last_atom->index) {
            return other;
        }
    }
    return nullptr;
}

// Turns the C=O of the line's acid atom to the open side of the carbon, away from its two other
// bonds (either way across them where they run opposite), where that leaves less on the bonds.
bool turn_carbonyl(Molecule& molecule, const BondRoles& kinds, const ResidueLayout& layout) {
    Atom* oxygen = carbonyl_oxygen(layout);
    const Atom& carbon = *layout.acid_atom;
    if (oxygen == nullptr || carbon.bonds.size() != 3) {
        return false;
    }
    double sx = 0;
    double sy = 0;
    double cross_x = 0;
    double cross_y = 0;
    for (const Bond* bond : carbon.bonds) {
        const Atom* other = bond->other_atom(&carbon);
        const double length = std::hypot(other->x - carbon.x, other->y - carbon.y);
        if (other == oxygen || length == 0) {
            continue;
        }
        sx += (other->x - carbon.x) / length;
        sy += (other->y - carbon.y) / length;
        cross_x = -(other->y - carbon.y) / length;
        cross_y = (other->x - carbon.x) / length;
    }
    const double reach = std::hypot(oxygen->x - carbon.x, oxygen->y - carbon.y);
    const double open = std::hypot(sx, sy);
    std::vector<Point> ways;
    if (open < kOpposite) {
        ways = {{cross_x, cross_y}, {-cross_x, -cross_y}};
    } else {
        ways = {{-sx / open, -sy / open}};
    }
    const std::vector<int> moved = {oxygen->index};
    Crowding fewest = crowding(molecule, kinds, moved);
    const Point was{oxygen->x, oxygen->y};
    Point best = was;
    for (const Point& way : ways) {
        oxygen->x = carbon.x + reach * way.x;
        oxygen->y = carbon.y + reach * way.y;
        const Crowding on = crowding(molecule, kinds, moved);
        if (on.less_than(fewest)) {
            fewest = on;
            best = {oxygen->x, oxygen->y};
        }
    }
    oxygen->x = best.x;
    oxygen->y = best.y;
    return best.x != was.x || best.y != was.y;
}

// The atoms that move with the k-th line of the chain: its residue's, the terminal group at
// the chain's end with it, but for its crosslink sites, which keep their lanes beside the
// column, and the atoms that stand out with them.
std::vector<int> line_atoms(const Molecule& molecule, const ChainLayout& chain, std::size_t k) {
    const ResidueLayout& layout = chain.residue_layouts[k];
    const int first = layout.first_atom->index;
    const int last = layout.last_atom->index;
    std::vector<char> stays(static_cast<std::size_t>(last - first + 1), 0);
    for (int i = first; i <= last; ++i) {
        const Atom& atom = *molecule.atoms[static_cast<std::size_t>(i)];
        for (const Bond* bond : atom.bonds) {
            const Atom* other = bond->other_atom(&atom);
            const bool inside = other->index >= first && other->index <= last;
            const bool backbone = &atom == layout.amino_atom || &atom == layout.acid_atom;
            if (!inside && !backbone) {
                for (const int index : raised_atoms(molecule, layout, atom)) {
                    if (index >= first && index <= last) {
                        stays[static_cast<std::size_t>(index - first)] = 1;
                    }
                }
            }
        }
    }
    std::vector<int> atoms;
    for (int i = first; i <= last; ++i) {
        if (stays[static_cast<std::size_t>(i - first)] == 0) {
            atoms.push_back(i);
        }
    }
    const int end =
        k == 0 ? ChainLayout::kN : (k + 1 == chain.residue_layouts.size() ? ChainLayout::kC : -1);
    if (end >= 0 && chain.terminal_first_atom[static_cast<std::size_t>(end)] != nullptr) {
        for (int i = chain.terminal_first_atom[static_cast<std::size_t>(end)]->index;
             i <= chain.terminal_last_atom[static_cast<std::size_t>(end)]->index; ++i) {
            atoms.push_back(i);
        }
    }
    return atoms;
}

// Moves the line below the bond, else the line above, along, the least either way, where that
// leaves less on the bonds than now. The line moved, or the chain's size for none.
std::size_t move_a_line(Molecule& molecule, const BondRoles& kinds, const ChainLayout& chain,
                        std::size_t k) {
    const std::vector<std::vector<int>> lines = {line_atoms(molecule, chain, k + 1),
                                                 line_atoms(molecule, chain, k)};
    const std::vector<Crowding> now = {crowding(molecule, kinds, lines[0]),
                                       crowding(molecule, kinds, lines[1])};
    for (double step = kLineStep; step <= kMostLineMove + 1e-9; step += kLineStep) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            for (const double dx : {step, -step}) {
                shift(molecule, lines[i], dx, 0);
                if (crowding(molecule, kinds, lines[i]).less_than(now[i])) {
                    return k + 1 - i;
                }
                shift(molecule, lines[i], -dx, 0);
            }
        }
    }
    return chain.residue_layouts.size();
}

// Mirrors the line below the bond, else the line above, about its backbone where that leaves
// less on the bonds: a side chain that hangs up over the bond from the line before, or down
// over the bond to the next, turns to the other side. A line that holds a crosslink site keeps
// its side. True when a line turned.
bool mirror_a_line(Molecule& molecule, const BondRoles& kinds, ChainLayout& chain, std::size_t k) {
    for (const std::size_t i : {k + 1, k}) {
        ResidueLayout& layout = chain.residue_layouts[i];
        std::vector<int> atoms;
        bool holds_site = false;
        for (int a = layout.first_atom->index; a <= layout.last_atom->index; ++a) {
            atoms.push_back(a);
            holds_site = holds_site || kinds.sites[static_cast<std::size_t>(a)] != 0;
        }
        if (layout.first_bond == nullptr || holds_site) {
            continue;
        }
        const Crowding now = crowding(molecule, kinds, atoms);
        std::vector<Point> places;
        for (const int a : atoms) {
            places.push_back({molecule.atoms[static_cast<std::size_t>(a)]->x,
                              molecule.atoms[static_cast<std::size_t>(a)]->y});
        }
        const Bounds bounds = layout.bounds;
        mirror_about_backbone(molecule, layout);
        if (crowding(molecule, kinds, atoms).less_than(now)) {
            return true;
        }
        mirror_about_backbone(molecule, layout);
        for (std::size_t j = 0; j < atoms.size(); ++j) {
            molecule.atoms[static_cast<std::size_t>(atoms[j])]->x = places[j].x;
            molecule.atoms[static_cast<std::size_t>(atoms[j])]->y = places[j].y;
        }
        layout.bounds = bounds;
    }
    return false;
}

void refit_terminal_bounds(const Molecule& molecule, ChainLayout& chain) {
    for (const int end : {ChainLayout::kN, ChainLayout::kC}) {
        const auto e = static_cast<std::size_t>(end);
        if (chain.terminal_first_atom[e] == nullptr) {
            continue;
        }
        Bounds box;
        for (int i = chain.terminal_first_atom[e]->index; i <= chain.terminal_last_atom[e]->index;
             ++i) {
            const Atom& atom = *molecule.atoms[static_cast<std::size_t>(i)];
            extend_bounds(box, atom.x, atom.y);
        }
        chain.terminal_bounds[e] = box;
    }
}

}  // namespace

void MoleculeBuilder::clear_column_peptide_bonds() {
    const bool any_column = std::any_of(chain_layouts_.begin(), chain_layouts_.end(),
                                        [](const auto& chain) { return is_column(*chain); });
    if (mode_ != ExpansionMode::kAll || !any_column) {
        return;
    }
    const BondRoles kinds = bond_roles(molecule_, chain_layouts_);
    for (const auto& chain_layout : chain_layouts_) {
        ChainLayout& chain = *chain_layout;
        if (!is_column(chain)) {
            continue;
        }
        std::vector<ResidueLayout>& r = chain.residue_layouts;
        bool moved = false;
        for (std::size_t k = 0; k + 1 < r.size(); ++k) {
            if (!r[k].expanded || !r[k + 1].expanded || r[k].first_atom == nullptr ||
                r[k + 1].first_atom == nullptr) {
                continue;
            }
            // A move that leaves less may leave some: the bond is tried again from there.
            for (int turn = 0;
                 turn < kTries && crowded(molecule_, *r[k].acid_atom, *r[k + 1].amino_atom);
                 ++turn) {
                if (turn_carbonyl(molecule_, kinds, r[k])) {
                    refit_bounds(molecule_, r[k]);
                    moved = true;
                    continue;
                }
                const std::size_t line = move_a_line(molecule_, kinds, chain, k);
                if (line == r.size()) {
                    if (!mirror_a_line(molecule_, kinds, chain, k)) {
                        break;
                    }
                    moved = true;
                    continue;
                }
                refit_bounds(molecule_, r[line]);
                refit_terminal_bounds(molecule_, chain);
                moved = true;
            }
        }
        if (moved) {
            fit_chain_bounds(chain);
        }
    }
}

}  // namespace quorvane
