// The site of a crosslink stands out from what holds it on a short bond of its own: a residue
// circle, or the atom before it in a side chain. Where the crosslink from it passes over an atom
// (a terminal group's, a modified residue's backbone, the circle at its own end), the site lies
// on a bond between other residues, or the crosslink runs along another bond, the site is turned
// about what holds it, the least turn that leaves less there, as a chemist draws the sulfur a
// little aside.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "core/molecule/elements/element_numbers.h"
#include "core/molecule/model/molecule.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/layout/layout_steps.h"

namespace quorvane {
namespace {

// The turns tried, each way, by this much up to a half turn: the least turn is kept of those
// that leave the fewest on the bonds.
constexpr int kTurnSteps = 12;

// A crosslink site and the atoms that turn with it about the atom that holds it: on a residue
// drawn as a circle, every atom but the circle, about the circle, by up to a half turn; on a
// residue drawn with its atoms, the site and the atoms beyond it, about the one atom of the
// residue it is bonded to, by a little, so that the side chain keeps its shape.
struct TurnedSite {
    ResidueLayout* layout = nullptr;
    const Atom* holder = nullptr;
    std::vector<Atom*> turned;
    int most_steps = 0;
};

// The turns tried, each way, by a half turn over this many steps; an expanded residue's site by
// so many of them at most.
constexpr int kExpandedSteps = 4;
// A site further than this from what holds it was raised beyond its row, as for a bracket: its
// crosslink is not weighed for turns of both its ends, which would cost much where many such
// brackets nest and leave the same on their bonds.
constexpr double kMostReach = 1.25;

bool near_holder(const Atom& site, const Atom& holder) {
    return std::hypot(site.x - holder.x, site.y - holder.y) <= kMostReach;
}

bool in_layout(const ResidueLayout& layout, const Atom& atom) {
    return atom.index >= layout.first_atom->index && atom.index <= layout.last_atom->index;
}

// Whether the atom, not the residue's backbone ends, is bonded to another residue's atom.
bool is_site(const ResidueLayout& layout, const Atom& atom) {
    if (&atom == layout.amino_atom || &atom == layout.acid_atom) {
        return false;
    }
    for (const Bond* bond : atom.bonds) {
        if (!in_layout(layout, *bond->other_atom(&atom))) {
            return true;
        }
    }
    return false;
}

// The site of a residue drawn with its atoms, held by its one bond within the residue, with the
// atoms beyond it; none where those would take the backbone along.
std::optional<TurnedSite> expanded_site(Molecule& molecule, ResidueLayout& layout, Atom& site) {
    const Atom* holder = nullptr;
    for (const Bond* bond : site.bonds) {
        const Atom* other = bond->other_atom(&site);
        if (in_layout(layout, *other)) {
            if (holder != nullptr) {
                return std::nullopt;
            }
            holder = other;
        }
    }
    if (holder == nullptr) {
        return std::nullopt;
    }
    TurnedSite found{&layout, holder, {&site}, kExpandedSteps};
    for (std::size_t next = 0; next < found.turned.size(); ++next) {
        const Atom* atom = found.turned[next];
        for (const Bond* bond : atom->bonds) {
            Atom* other = molecule.atoms[static_cast<std::size_t>(bond->other_atom(atom)->index)];
            if (other == holder || !in_layout(layout, *other) ||
                std::find(found.turned.begin(), found.turned.end(), other) != found.turned.end()) {
                continue;
            }
            if (other == layout.amino_atom || other == layout.acid_atom) {
                return std::nullopt;
            }
            found.turned.push_back(other);
        }
    }
    return found;
}

void add_sites_of(Molecule& molecule, ResidueLayout& layout, std::vector<TurnedSite>& sites) {
    const bool circle = !layout.expanded && layout.amino_atom == layout.acid_atom &&
                        is_residue_pseudo_atom(layout.amino_atom->element);
    bool held = false;
    for (int i = layout.first_atom->index; i <= layout.last_atom->index; ++i) {
        Atom& atom = *molecule.atoms[static_cast<std::size_t>(i)];
        if (!is_site(layout, atom)) {
            continue;
        }
        if (circle) {
            held = true;
        } else if (layout.expanded) {
            if (auto site = expanded_site(molecule, layout, atom)) {
                sites.push_back(std::move(*site));
            }
        }
    }
    if (!held) {
        return;
    }
    TurnedSite site{&layout, layout.amino_atom, {}, kTurnSteps};
    for (int i = layout.first_atom->index; i <= layout.last_atom->index; ++i) {
        Atom* atom = molecule.atoms[static_cast<std::size_t>(i)];
        if (atom != layout.amino_atom) {
            site.turned.push_back(atom);
        }
    }
    sites.push_back(std::move(site));
}

std::vector<TurnedSite> turned_sites(Molecule& molecule,
                                     const std::vector<std::unique_ptr<ChainLayout>>& chains) {
    std::vector<TurnedSite> sites;
    for (const auto& chain : chains) {
        for (ResidueLayout& layout : chain->residue_layouts) {
            if (layout.first_atom != nullptr && layout.amino_atom != nullptr &&
                layout.acid_atom != nullptr && layout.first_atom != layout.last_atom) {
                add_sites_of(molecule, layout, sites);
            }
        }
    }
    return sites;
}

// Whether the boxes of two bonds come within the clearance of each other: bonds further apart do
// not run along each other, and most are told so by this alone.
bool boxes_near(const Bond& a, const Bond& b) {
    return std::min(a.atom1->x, a.atom2->x) <= std::max(b.atom1->x, b.atom2->x) + kAlongClearance &&
           std::max(a.atom1->x, a.atom2->x) >= std::min(b.atom1->x, b.atom2->x) - kAlongClearance &&
           std::min(a.atom1->y, a.atom2->y) <= std::max(b.atom1->y, b.atom2->y) + kAlongClearance &&
           std::max(a.atom1->y, a.atom2->y) >= std::min(b.atom1->y, b.atom2->y) - kAlongClearance;
}

bool touches(const Bond& bond, const std::vector<char>& turned) {
    return turned[static_cast<std::size_t>(bond.atom1->index)] != 0 ||
           turned[static_cast<std::size_t>(bond.atom2->index)] != 0;
}

// The atoms by the cells of a grid over the drawing, and each long bond, a crosslink or a row
// join, in every cell it passes through: what a turn leaves on the bonds is read from the cells
// near the turned bonds and atoms only, a short bond from the cell of its first atom, so that a
// drawing of many rows, or with long bridges, costs as little as a short one.
struct Surroundings {
    double x0 = 0;
    double y0 = 0;
    double cell = 1;
    int columns = 1;
    int rows = 1;
    // The atoms and long bonds of cell c are those from *_start[c] to *_start[c + 1].
    std::vector<int> atom_start;
    std::vector<const Atom*> atoms;
    std::vector<int> bond_start;
    std::vector<const Bond*> bonds;
    std::vector<char> is_long;
    // The bonds visited by the look under way, by its number.
    mutable std::vector<int> bond_seen;
    mutable int look = 0;
    // The atoms and bonds moved by turns kept since the cells were filled, by index, read beside
    // the cells, where they stand no more.
    std::vector<char> moved_atom;
    std::vector<char> moved_bond;
    std::vector<const Atom*> moved_atoms;
    std::vector<const Bond*> moved_bonds;
    // The atoms of the turn being weighed, by index.
    mutable std::vector<char> turned;
    // How many turns were weighed, which the step stops at kMostWeighings.
    mutable int weighings = 0;
};

// A cell is at least this wide, and the grid has about so many cells an atom at most.
constexpr double kLeastCell = 2.0;
constexpr double kCellsPerAtom = 2.0;
// A bond no longer than this is short, found from the cell of its first atom.
constexpr double kShortBond = 1.6;
// Atoms lie on a bond within this of it at most (a residue circle by its radius).
constexpr double kOnReach = 1.0;

int clamped(double value, int most) {
    return static_cast<int>(std::clamp(std::floor(value), 0.0, static_cast<double>(most)));
}

// Each cell, once, that holds a point within `reach` of the segment from p to q: in each row of
// cells, those beside the stretch of the segment that comes within `reach` of the row.
template <class Visit>
void visit_cells_near(const Surroundings& around, const Point& p, const Point& q, double reach,
                      Visit&& visit) {
    ++around.look;
    const double dy = q.y - p.y;
    const int r0 = clamped((std::min(p.y, q.y) - reach - around.y0) / around.cell, around.rows - 1);
    const int r1 = clamped((std::max(p.y, q.y) + reach - around.y0) / around.cell, around.rows - 1);
    for (int r = r0; r <= r1; ++r) {
        double t0 = 0;
        double t1 = 1;
        if (dy != 0) {
            const double low = around.y0 + r * around.cell - reach;
            const double high = low + around.cell + 2 * reach;
            t0 = std::max(0.0, std::min((low - p.y) / dy, (high - p.y) / dy));
            t1 = std::min(1.0, std::max((low - p.y) / dy, (high - p.y) / dy));
            if (t0 > t1) {
                continue;
            }
        }
        const double xa = p.x + (q.x - p.x) * t0;
        const double xb = p.x + (q.x - p.x) * t1;
        const int c0 =
            clamped((std::min(xa, xb) - reach - around.x0) / around.cell, around.columns - 1);
        const int c1 =
            clamped((std::max(xa, xb) + reach - around.x0) / around.cell, around.columns - 1);
        for (int c = c0; c <= c1; ++c) {
            visit(static_cast<std::size_t>(r * around.columns + c));
        }
    }
}

Point at(const Atom& atom) {
    return {atom.x, atom.y};
}

// Fills the cells' lists from what `of` puts in each cell, counted first.
template <class Item, class Items, class Of>
void fill_cells(const Surroundings& around, const Items& items, Of&& of, std::vector<int>& start,
                std::vector<const Item*>& listed) {
    start.assign(static_cast<std::size_t>(around.columns * around.rows) + 1, 0);
    for (const Item* item : items) {
        of(*item, [&](std::size_t cell) { ++start[cell + 1]; });
    }
    for (std::size_t c = 1; c < start.size(); ++c) {
        start[c] += start[c - 1];
    }
    listed.assign(static_cast<std::size_t>(start.back()), nullptr);
    std::vector<int> next(start.begin(), start.end() - 1);
    for (const Item* item : items) {
        of(*item, [&](std::size_t cell) { listed[static_cast<std::size_t>(next[cell]++)] = item; });
    }
}

Surroundings surroundings_of(const Molecule& molecule) {
    Surroundings found;
    double x1 = 0;
    double y1 = 0;
    bool first = true;
    for (const Atom* atom : molecule.atoms) {
        found.x0 = first ? atom->x : std::min(found.x0, atom->x);
        found.y0 = first ? atom->y : std::min(found.y0, atom->y);
        x1 = first ? atom->x : std::max(x1, atom->x);
        y1 = first ? atom->y : std::max(y1, atom->y);
        first = false;
    }
    const double area = (x1 - found.x0) * (y1 - found.y0);
    found.cell = std::max(
        kLeastCell,
        std::sqrt(area / (kCellsPerAtom * static_cast<double>(molecule.atoms.size()) + 1)));
    found.columns = static_cast<int>((x1 - found.x0) / found.cell) + 1;
    found.rows = static_cast<int>((y1 - found.y0) / found.cell) + 1;
    found.bond_seen.assign(molecule.bonds.size(), 0);
    found.moved_atom.assign(molecule.atoms.size(), 0);
    found.moved_bond.assign(molecule.bonds.size(), 0);
    found.turned.assign(molecule.atoms.size(), 0);
    found.is_long.assign(molecule.bonds.size(), 0);
    for (const Bond* bond : molecule.bonds) {
        found.is_long[static_cast<std::size_t>(bond->index)] =
            std::hypot(bond->atom2->x - bond->atom1->x, bond->atom2->y - bond->atom1->y) >
                    kShortBond
                ? 1
                : 0;
    }
    fill_cells(
        found, molecule.atoms,
        [&](const Atom& atom, auto&& put) {
            put(static_cast<std::size_t>(
                clamped((atom.y - found.y0) / found.cell, found.rows - 1) * found.columns +
                clamped((atom.x - found.x0) / found.cell, found.columns - 1)));
        },
        found.atom_start, found.atoms);
    fill_cells(
        found, molecule.bonds,
        [&](const Bond& bond, auto&& put) {
            if (found.is_long[static_cast<std::size_t>(bond.index)] != 0) {
                visit_cells_near(found, at(*bond.atom1), at(*bond.atom2), 0, put);
            }
        },
        found.bond_start, found.bonds);
    return found;
}

// The turns weighed in one drawing at most: a long bridge over many rows is weighed against
// every atom along it, and a drawing with many such bridges, nothing to be cleared on them, would
// cost much more than the rest of its layout.
constexpr int kMostWeighings = 300;

bool within_budget(const Surroundings& around) {
    return around.weighings < kMostWeighings;
}

// The moved atoms read beside the cells at most; beyond them the cells are filled again.
constexpr std::size_t kMostMoved = 256;

// Notes the atoms of a turn kept, and their bonds, as moved, or fills the cells again where
// many are, the turns weighed so far kept.
void note_moved(Surroundings& around, const Molecule& molecule, const std::vector<Atom*>& atoms) {
    for (const Atom* atom : atoms) {
        char& moved = around.moved_atom[static_cast<std::size_t>(atom->index)];
        if (moved == 0) {
            moved = 1;
            around.moved_atoms.push_back(atom);
        }
        for (const Bond* bond : atom->bonds) {
            char& bond_moved = around.moved_bond[static_cast<std::size_t>(bond->index)];
            if (bond_moved == 0) {
                bond_moved = 1;
                around.moved_bonds.push_back(bond);
            }
        }
    }
    if (around.moved_atoms.size() > kMostMoved) {
        const int weighings = around.weighings;
        around = surroundings_of(molecule);
        around.weighings = weighings;
    }
}

// Marks the atoms of a turn as turned while it is weighed.
class TurnMarks {
  public:
    TurnMarks(const Surroundings& around, const std::vector<Atom*>& atoms)
        : around_(around), atoms_(atoms) {
        mark(1);
    }
    ~TurnMarks() { mark(0); }
    TurnMarks(const TurnMarks&) = delete;
    TurnMarks& operator=(const TurnMarks&) = delete;

  private:
    void mark(char value) {
        for (const Atom* atom : atoms_) {
            around_.turned[static_cast<std::size_t>(atom->index)] = value;
        }
    }
    const Surroundings& around_;
    const std::vector<Atom*>& atoms_;
};

// Each atom, but for turned ones, and each bond, once, but for those of turned atoms, that may
// come within `reach` of the segment from p to q: the atoms as they stood when the cells were
// filled, or where a kept turn moved them; a long bond that passes through a cell near the
// segment, a short one whose first atom stands in a cell near it.
template <class VisitAtom, class VisitBond>
void visit_near(const Surroundings& around, const std::vector<char>& turned, const Point& p,
                const Point& q, double reach, VisitAtom&& visit_atom, VisitBond&& visit_bond) {
    auto stays = [&](const Bond& bond) {
        return !touches(bond, turned) &&
               around.moved_bond[static_cast<std::size_t>(bond.index)] == 0;
    };
    visit_cells_near(around, p, q, reach + kShortBond, [&](std::size_t cell) {
        for (int i = around.atom_start[cell]; i < around.atom_start[cell + 1]; ++i) {
            const Atom& atom = *around.atoms[static_cast<std::size_t>(i)];
            const auto k = static_cast<std::size_t>(atom.index);
            if (turned[k] != 0 || around.moved_atom[k] != 0) {
                // Its bonds are left out, or read with the moved ones.
                continue;
            }
            visit_atom(atom);
            for (const Bond* bond : atom.bonds) {
                if (bond->atom1 == &atom &&
                    around.is_long[static_cast<std::size_t>(bond->index)] == 0 && stays(*bond)) {
                    visit_bond(*bond);
                }
            }
        }
        for (int i = around.bond_start[cell]; i < around.bond_start[cell + 1]; ++i) {
            const Bond& bond = *around.bonds[static_cast<std::size_t>(i)];
            int& seen = around.bond_seen[static_cast<std::size_t>(bond.index)];
            if (seen != around.look && stays(bond)) {
                seen = around.look;
                visit_bond(bond);
            }
        }
    });
    for (const Atom* atom : around.moved_atoms) {
        if (turned[static_cast<std::size_t>(atom->index)] == 0) {
            visit_atom(*atom);
        }
    }
    for (const Bond* bond : around.moved_bonds) {
        if (!touches(*bond, turned)) {
            visit_bond(*bond);
        }
    }
}

// Whether the angle between two bonds is clearly wider than bonds along each other make, told
// without their lengths, which most bonds near a long one are told by.
bool clearly_across(const Bond& a, const Bond& b) {
    const double ax = a.atom2->x - a.atom1->x;
    const double ay = a.atom2->y - a.atom1->y;
    const double bx = b.atom2->x - b.atom1->x;
    const double by = b.atom2->y - b.atom1->y;
    const double cross = ax * by - ay * bx;
    constexpr double kMargin = 1.0001;
    return cross * cross >
           kMargin * kAlongSine * kAlongSine * (ax * ax + ay * ay) * (bx * bx + by * by);
}

bool along(const Bond& a, const Bond& b) {
    return boxes_near(a, b) && !clearly_across(a, b) &&
           (bonds_run_along(*a.atom1, *a.atom2, *b.atom1, *b.atom2, kAlongSine, kAlongClearance) ||
            bonds_run_along(*b.atom1, *b.atom2, *a.atom1, *a.atom2, kAlongSine, kAlongClearance));
}

// The bonds that a turned atom takes part in.
std::vector<const Bond*> turned_bonds(const std::vector<Atom*>& atoms) {
    std::vector<const Bond*> bonds;
    for (const Atom* atom : atoms) {
        for (const Bond* bond : atom->bonds) {
            if (std::find(bonds.begin(), bonds.end(), bond) == bonds.end()) {
                bonds.push_back(bond);
            }
        }
    }
    return bonds;
}

// What lies on the bonds where a turned atom or bond takes part: atoms on the turned bonds,
// turned atoms on the other bonds, and bonds along the turned bonds.
int on_bonds_of(const Surroundings& around, const std::vector<Atom*>& atoms,
                const std::vector<char>& turned) {
    ++around.weighings;
    const std::vector<const Bond*> bonds = turned_bonds(atoms);
    int count = 0;
    for (const Bond* bond : bonds) {
        const Atom& p = *bond->atom1;
        const Atom& q = *bond->atom2;
        // Atoms on the bond lie nearer than the bonds along it are looked for.
        static_assert(kOnReach <= kAlongClearance + kShortBond);
        visit_near(
            around, turned, at(p), at(q), kAlongClearance,
            [&](const Atom& atom) { count += lies_on(atom, p, q) ? 1 : 0; },
            [&](const Bond& other) { count += along(*bond, other) ? 1 : 0; });
        for (const Atom* atom : atoms) {
            count += lies_on(*atom, p, q) ? 1 : 0;
        }
        for (const Bond* other : bonds) {
            count += other->index > bond->index && along(*bond, *other) ? 1 : 0;
        }
    }
    for (const Atom* atom : atoms) {
        visit_near(
            around, turned, at(*atom), at(*atom), kOnReach, [](const Atom&) {},
            [&](const Bond& bond) { count += lies_on(*atom, *bond.atom1, *bond.atom2) ? 1 : 0; });
    }
    return count;
}

void turn_about(const TurnedSite& site, const std::vector<Point>& from, double angle) {
    const Atom& holder = *site.holder;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (std::size_t i = 0; i < site.turned.size(); ++i) {
        if (angle == 0) {
            // Put back exactly where it stood.
            site.turned[i]->x = from[i].x;
            site.turned[i]->y = from[i].y;
            continue;
        }
        const double dx = from[i].x - holder.x;
        const double dy = from[i].y - holder.y;
        site.turned[i]->x = holder.x + c * dx - s * dy;
        site.turned[i]->y = holder.y + s * dx + c * dy;
    }
}

// Turns the site about its circle by the least turn that leaves the fewest on the bonds where it
// takes part, where that is fewer than before. True when it turned.
bool turn_off_bonds(Molecule& molecule, const Surroundings& around, const TurnedSite& site) {
    const TurnMarks marks(around, site.turned);
    const std::vector<char>& turned = around.turned;
    std::vector<Point> from;
    for (const Atom* atom : site.turned) {
        from.push_back({atom->x, atom->y});
    }
    int fewest = on_bonds_of(around, site.turned, turned);
    if (fewest == 0) {
        return false;
    }
    double best = 0;
    for (int step = 1; step <= site.most_steps && fewest > 0 && within_budget(around); ++step) {
        for (const int way : {1, -1}) {
            const double angle = way * M_PI * step / kTurnSteps;
            turn_about(site, from, angle);
            const int on = on_bonds_of(around, site.turned, turned);
            if (on < fewest) {
                fewest = on;
                best = angle;
            }
        }
    }
    turn_about(site, from, best);
    if (best == 0) {
        return false;
    }
    refit_bounds(molecule, *site.layout);
    return true;
}

// Both ends of a crosslink are turned together by so many steps each at most.
constexpr int kPairSteps = 4;

// A crosslink whose two ends are both turned sites near what holds them: where something lies in
// the middle of a long bridge, turning one end alone moves the bond there too little.
struct TurnedPair {
    const TurnedSite* ends[2];
};

std::vector<TurnedPair> turned_pairs(const Molecule& molecule,
                                     const std::vector<TurnedSite>& sites) {
    std::vector<const TurnedSite*> site_of(molecule.atoms.size(), nullptr);
    for (const TurnedSite& site : sites) {
        for (const Atom* atom : site.turned) {
            site_of[static_cast<std::size_t>(atom->index)] = &site;
        }
    }
    std::vector<TurnedPair> pairs;
    for (const Bond* bond : molecule.bonds) {
        const TurnedSite* a = site_of[static_cast<std::size_t>(bond->atom1->index)];
        const TurnedSite* b = site_of[static_cast<std::size_t>(bond->atom2->index)];
        if (a != nullptr && b != nullptr && a->layout != b->layout &&
            near_holder(*bond->atom1, *a->holder) && near_holder(*bond->atom2, *b->holder)) {
            pairs.push_back({{a, b}});
        }
    }
    return pairs;
}

// Turns both ends of the crosslink together, by the least sum of turns that leaves the fewest on
// the bonds where either takes part, where that is fewer than before. True when they turned.
bool turn_pair_off_bonds(Molecule& molecule, const Surroundings& around, const TurnedPair& pair) {
    std::vector<Atom*> atoms;
    std::vector<Point> from[2];
    for (int e = 0; e < 2; ++e) {
        for (Atom* atom : pair.ends[e]->turned) {
            atoms.push_back(atom);
            from[e].push_back({atom->x, atom->y});
        }
    }
    const TurnMarks marks(around, atoms);
    const std::vector<char>& turned = around.turned;
    int fewest = on_bonds_of(around, atoms, turned);
    if (fewest == 0) {
        return false;
    }
    const int most[2] = {std::min(pair.ends[0]->most_steps, kPairSteps),
                         std::min(pair.ends[1]->most_steps, kPairSteps)};
    std::array<int, 2> best{0, 0};
    for (int sum = 2; sum <= most[0] + most[1] && fewest > 0 && within_budget(around); ++sum) {
        for (int i = std::max(1, sum - most[1]); i <= std::min(most[0], sum - 1); ++i) {
            for (const int way_a : {1, -1}) {
                for (const int way_b : {1, -1}) {
                    turn_about(*pair.ends[0], from[0], way_a * M_PI * i / kTurnSteps);
                    turn_about(*pair.ends[1], from[1], way_b * M_PI * (sum - i) / kTurnSteps);
                    const int on = on_bonds_of(around, atoms, turned);
                    if (on < fewest) {
                        fewest = on;
                        best = {way_a * i, way_b * (sum - i)};
                    }
                }
            }
        }
    }
    for (int e = 0; e < 2; ++e) {
        turn_about(*pair.ends[e], from[e], M_PI * best[static_cast<std::size_t>(e)] / kTurnSteps);
    }
    if (best[0] == 0) {
        return false;
    }
    refit_bounds(molecule, *pair.ends[0]->layout);
    refit_bounds(molecule, *pair.ends[1]->layout);
    return true;
}

}  // namespace

void turn_crosslink_sites_off_bonds(Molecule& molecule,
                                    const std::vector<std::unique_ptr<ChainLayout>>& chains) {
    bool moved = false;
    const std::vector<TurnedSite> sites = turned_sites(molecule, chains);
    if (sites.empty()) {
        return;
    }
    Surroundings around = surroundings_of(molecule);
    // Once the turns weighed reach the most, no turn is tried and the rest is left as it stands.
    for (const TurnedSite& site : sites) {
        if (!within_budget(around)) {
            break;
        }
        if (turn_off_bonds(molecule, around, site)) {
            moved = true;
            note_moved(around, molecule, site.turned);
        }
    }
    for (const TurnedPair& pair : turned_pairs(molecule, sites)) {
        if (!within_budget(around)) {
            break;
        }
        if (turn_pair_off_bonds(molecule, around, pair)) {
            moved = true;
            for (const TurnedSite* end : pair.ends) {
                note_moved(around, molecule, end->turned);
            }
        }
    }
    if (moved) {
        for (const auto& chain : chains) {
            fit_chain_bounds(*chain);
        }
    }
}

}  // namespace quorvane
