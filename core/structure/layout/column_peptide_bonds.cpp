// The peptide bonds of all-atom chains drawn as a column, one residue a line: the bond from
// one line's acid atom runs down to the next line's amino atom wherever the earlier steps left
// the two lines along, and may pass over a side chain of either residue or along the C=O of
// its own. Such a bond is cleared by turning the C=O to the open side of its carbon, or else by
// moving one of its two lines along, the least either way, or else by mirroring one of them
// about its backbone, where that leaves less on the bonds. A drawing where nothing lies on such a
// bond as a reader weighs it is left as it is.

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

// An atom this near a bond lies on it.
constexpr double kOnBond = kAlongClearance;
// What a bond or an atom can reach beyond the box of what moved: a bond's clearance and a
// residue circle's radius.
constexpr double kReach = 0.8;
// A line moves by steps of this, up to the most.
constexpr double kLineStep = 0.25;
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
    bool meets(const Atom& p, const Atom& q, double reach = kReach) const {
        return std::max(p.x, q.x) >= min_x - reach && std::min(p.x, q.x) <= max_x + reach &&
               std::max(p.y, q.y) >= min_y - reach && std::min(p.y, q.y) <= max_y + reach;
    }
};

// The atoms and bonds that what is tried may come near, read once for all the tries, and a
// mark for each atom of the molecule that a try moves.
struct Near {
    std::vector<const Atom*> atoms;
    std::vector<const Bond*> bonds;
    std::vector<char>* moved = nullptr;
};

// The atoms and bonds of the molecule in bands of height, so that what lies near a line of a
// long column is found without reading the rest: a bond is filed in each band it crosses. The
// lines move along, which keeps their bands; a C=O turned or a line mirrored moves atoms up or
// down, and the bands are filed again after it.
class Bands {
  public:
    explicit Bands(const Molecule& molecule) : molecule_(molecule) {
        moved_.assign(molecule.atoms.size(), 0);
        file();
    }

    void file() {
        low_ = 1e300;
        double high = -1e300;
        for (const Atom* atom : molecule_.atoms) {
            low_ = std::min(low_, atom->y);
            high = std::max(high, atom->y);
        }
        const std::size_t count =
            molecule_.atoms.empty() ? 0 : static_cast<std::size_t>((high - low_) / kHeight) + 1;
        atoms_.assign(count, {});
        bonds_.assign(count, {});
        for (const Atom* atom : molecule_.atoms) {
            atoms_[band(atom->y)].push_back(atom);
        }
        for (const Bond* bond : molecule_.bonds) {
            const std::size_t from = band(std::min(bond->atom1->y, bond->atom2->y));
            const std::size_t to = band(std::max(bond->atom1->y, bond->atom2->y));
            for (std::size_t i = from; i <= to; ++i) {
                bonds_[i].push_back(bond);
            }
        }
        seen_.assign(molecule_.bonds.size(), 0);
    }

    // What lies within `reach` of the box, each once.
    Near near(const Box& box, double reach) {
        Near found;
        found.moved = &moved_;
        if (atoms_.empty()) {
            return found;
        }
        const std::size_t from = band(box.min_y - reach);
        const std::size_t to = band(box.max_y + reach);
        ++stamp_;
        for (std::size_t i = from; i <= to; ++i) {
            for (const Atom* atom : atoms_[i]) {
                if (box.meets(*atom, *atom, reach)) {
                    found.atoms.push_back(atom);
                }
            }
            for (const Bond* bond : bonds_[i]) {
                unsigned& seen = seen_[static_cast<std::size_t>(bond->index)];
                if (seen != stamp_ && box.meets(*bond->atom1, *bond->atom2, reach)) {
                    seen = stamp_;
                    found.bonds.push_back(bond);
                }
            }
        }
        return found;
    }

  private:
    static constexpr double kHeight = 2.0;

    std::size_t band(double y) const {
        const double place = std::floor((y - low_) / kHeight);
        return static_cast<std::size_t>(std::clamp(
            place, 0.0, static_cast<double>(std::max<std::size_t>(atoms_.size(), 1) - 1)));
    }

    const Molecule& molecule_;
    double low_ = 0;
    std::vector<std::vector<const Atom*>> atoms_;
    std::vector<std::vector<const Bond*>> bonds_;
    std::vector<unsigned> seen_;
    unsigned stamp_ = 0;
    std::vector<char> moved_;
};

// What lies within `reach` of the atoms and their bonds.
Near near_to(const Molecule& molecule, Bands& bands, const std::vector<int>& atoms, double reach) {
    Box box;
    for (const int index : atoms) {
        for (const Bond* bond : molecule.atoms[static_cast<std::size_t>(index)]->bonds) {
            box.add(*bond->atom1);
            box.add(*bond->atom2);
        }
    }
    return bands.near(box, reach);
}

// Bonds whose boxes lie apart by more than the clearance are told apart without more.
bool along(const Bond& a, const Bond& b) {
    const Atom& p = *a.atom1;
    const Atom& q = *a.atom2;
    const Atom& s = *b.atom1;
    const Atom& t = *b.atom2;
    if (std::max(s.x, t.x) < std::min(p.x, q.x) - kOnBond ||
        std::min(s.x, t.x) > std::max(p.x, q.x) + kOnBond ||
        std::max(s.y, t.y) < std::min(p.y, q.y) - kOnBond ||
        std::min(s.y, t.y) > std::max(p.y, q.y) + kOnBond) {
        return false;
    }
    return bonds_run_along(p, q, s, t, kAlongSine, kOnBond);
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
    // Less in all and in what a reader weighs.
    bool clearer_than(const Crowding& other) const {
        return all < other.all && weighed < other.weighed;
    }
};

// What lies on the bonds of the moved atoms, what those atoms lie on, and the bonds of theirs
// that run along another: all that moving them can change. Only what lies near them is read.
Crowding crowding(const Molecule& molecule, const BondRoles& kinds, Near& near,
                  const std::vector<int>& moved) {
    std::vector<char>& is_moved = *near.moved;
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
    for (const Atom* atom : near.atoms) {
        if (box.meets(*atom, *atom)) {
            atoms.push_back(atom);
        }
    }
    std::vector<const Bond*> bonds;
    for (const Bond* bond : near.bonds) {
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
    for (const int index : moved) {
        is_moved[static_cast<std::size_t>(index)] = 0;
    }
    return count;
}

// Whether a reader finds something on the bond, or a bond along it: on a join, only a
// crosslink's site, or a crosslink along it.
bool crowded(Bands& bands, const BondRoles& kinds, const Bond& bond) {
    const Atom& p = *bond.atom1;
    const Atom& q = *bond.atom2;
    Box box;
    box.add(p);
    box.add(q);
    const Near near = bands.near(box, kReach);
    const bool join = kinds.join(bond);
    for (const Atom* atom : near.atoms) {
        if ((!join || kinds.sites[static_cast<std::size_t>(atom->index)] != 0) &&
            lies_on(*atom, p, q)) {
            return true;
        }
    }
    for (const Bond* other : near.bonds) {
        if (other != &bond && (!join || kinds.crosslink(*other)) &&
            (!kinds.join(*other) || kinds.crosslink(bond)) && along(bond, *other)) {
            return true;
        }
    }
    return false;
}

// The bond from the acid atom of one line to the amino atom of the next; null for none.
const Bond* bond_between(const Atom& acid, const Atom& amino) {
    for (const Bond* bond : acid.bonds) {
        if (bond->other_atom(&acid) == &amino) {
            return bond;
        }
    }
    return nullptr;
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
bool turn_carbonyl(Molecule& molecule, const BondRoles& kinds, Bands& bands,
                   const ResidueLayout& layout) {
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
    Near near = near_to(molecule, bands, moved, 2 * reach + kReach);
    Crowding fewest = crowding(molecule, kinds, near, moved);
    const Point was{oxygen->x, oxygen->y};
    Point best = was;
    for (const Point& way : ways) {
        oxygen->x = carbon.x + reach * way.x;
        oxygen->y = carbon.y + reach * way.y;
        const Crowding on = crowding(molecule, kinds, near, moved);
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
std::size_t move_a_line(Molecule& molecule, const BondRoles& kinds, Bands& bands,
                        const ChainLayout& chain, std::size_t k) {
    const std::vector<std::vector<int>> lines = {line_atoms(molecule, chain, k + 1),
                                                 line_atoms(molecule, chain, k)};
    std::vector<int> both = lines[0];
    both.insert(both.end(), lines[1].begin(), lines[1].end());
    Near near = near_to(molecule, bands, both, kMostLineMove + kReach);
    const std::vector<Crowding> now = {crowding(molecule, kinds, near, lines[0]),
                                       crowding(molecule, kinds, near, lines[1])};
    // The least move that leaves less of what a reader weighs, else the least that leaves less.
    for (const bool weighed : {true, false}) {
        for (double step = kLineStep; step <= kMostLineMove + 1e-9; step += kLineStep) {
            for (std::size_t i = 0; i < lines.size(); ++i) {
                for (const double dx : {step, -step}) {
                    shift(molecule, lines[i], dx, 0);
                    const Crowding then = crowding(molecule, kinds, near, lines[i]);
                    if (weighed ? then.clearer_than(now[i]) : then.less_than(now[i])) {
                        return k + 1 - i;
                    }
                    shift(molecule, lines[i], -dx, 0);
                }
            }
        }
    }
    return chain.residue_layouts.size();
}

// Mirrors the line below the bond, else the line above, about its backbone where that leaves
// less on the bonds: a side chain that hangs up over the bond from the line before, or down
// over the bond to the next, turns to the other side. A line that holds a crosslink site keeps
// its side. True when a line turned.
bool mirror_a_line(Molecule& molecule, const BondRoles& kinds, Bands& bands, ChainLayout& chain,
                   std::size_t k) {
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
        // Mirrored, an atom moves by twice its distance from the backbone at most.
        const double span = std::hypot(layout.bounds.max_x - layout.bounds.min_x,
                                       layout.bounds.max_y - layout.bounds.min_y);
        Near near = near_to(molecule, bands, atoms, 2 * span + kReach);
        const Crowding now = crowding(molecule, kinds, near, atoms);
        std::vector<Point> places;
        for (const int a : atoms) {
            places.push_back({molecule.atoms[static_cast<std::size_t>(a)]->x,
                              molecule.atoms[static_cast<std::size_t>(a)]->y});
        }
        const Bounds bounds = layout.bounds;
        mirror_about_backbone(molecule, layout);
        if (crowding(molecule, kinds, near, atoms).less_than(now)) {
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
    Bands bands(molecule_);
    for (const auto& chain_layout : chain_layouts_) {
        ChainLayout& chain = *chain_layout;
        if (!is_column(chain)) {
            continue;
        }
        std::vector<ResidueLayout>& r = chain.residue_layouts;
        bool moved = false;
        for (std::size_t k = 0; k + 1 < r.size(); ++k) {
            const Bond* peptide = r[k].expanded && r[k + 1].expanded &&
                                          r[k].first_atom != nullptr &&
                                          r[k + 1].first_atom != nullptr
                                      ? bond_between(*r[k].acid_atom, *r[k + 1].amino_atom)
                                      : nullptr;
            if (peptide == nullptr) {
                continue;
            }
            // A move that leaves less may leave some: the bond is tried again from there.
            for (int turn = 0; turn < kTries && crowded(bands, kinds, *peptide); ++turn) {
                if (turn_carbonyl(molecule_, kinds, bands, r[k])) {
                    bands.file();
                    refit_bounds(molecule_, r[k]);
                    moved = true;
                    continue;
                }
                const std::size_t line = move_a_line(molecule_, kinds, bands, chain, k);
                if (line == r.size()) {
                    if (!mirror_a_line(molecule_, kinds, bands, chain, k)) {
                        break;
                    }
                    bands.file();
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
