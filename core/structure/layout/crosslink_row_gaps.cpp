// Crosslinks between residues of different rows of a wrapped chain: the bond runs from one row
// to another across whatever lies between, residue circles and side chains of the rows it
// passes and of its own rows. Where something lies on it, the row is opened there: the residues
// on the far side of the bond move along the row, away from it, so that the bond passes through
// a gap, as a chemist leaves room for a bridge line in a drawing by hand.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "core/molecule/elements/element_numbers.h"
#include "core/molecule/model/molecule.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/layout/layout_steps.h"
#include "core/structure/layout/line_geometry.h"

namespace quorvane {
namespace {

// What a gap leaves between a bond and an atom beside it, and more for a residue circle.
constexpr double kGapClearance = 0.4;
constexpr double kCircleRadius = 0.45;
// Nearer than this to a bond an atom reads as on it; a drawing with none keeps its rows.
constexpr double kOnBond = 0.3;
// Moving an atom along the row moves it off a steep bond about as far; off a flat bond less,
// so a flat bond is taken as this steep at least.
constexpr double kLeastSine = 0.25;
// The directions a site on a residue circle is tried in, all round.
constexpr int kAimTurns = 12;
// A site of a row join's own residue on the join moves its row by steps of this, up to the most.
constexpr double kRowShiftStep = 0.25;
constexpr double kMostRowShift = 6.0;
// The residues of a row stand at one height; those of a column, one residue a line, which the
// rows take for one row, a line apart and more.
constexpr double kLevelRow = 0.5;
// A link's bond runs along a row join where the sine of the angle between them is at most
// kJoinAlongSine and more than kAlongStretch of it lies within kOnBond of the join, measured at
// kAlongSamples and one points; it is moved until less than kClearStretch lies within
// kGapClearance at an angle of kClearSine.
constexpr double kJoinAlongSine = 0.17;
constexpr double kAlongStretch = 0.3;
constexpr int kAlongSamples = 16;
constexpr double kClearSine = 0.26;
constexpr double kClearStretch = 0.2;
// Each round opens the gaps that the last one's moves left on the bonds; the rounds stop when
// nothing moves.
constexpr int kRounds = 12;

double clearance_of(const Atom& atom, double clearance = kGapClearance) {
    return clearance + (is_residue_pseudo_atom(atom.element) ? kCircleRadius : 0.0);
}

double distance_to(Point a, Point p, Point q) {
    return std::sqrt(squared_distance_to(a.x, a.y, line_of(LineSegment{p.x, p.y, q.x, q.y})));
}

double distance_to(const Atom& atom, const Atom& p, const Atom& q) {
    return distance_to(Point{atom.x, atom.y}, Point{p.x, p.y}, Point{q.x, q.y});
}

// Whether the atom lies nearer than `limit` to the segment from p to q: most atoms are told
// apart by the segment's box, the rest by their squared distance.
inline bool near_segment(const Atom& atom, const Atom& p, const Atom& q, double limit) {
    if (atom.x < std::min(p.x, q.x) - limit || atom.x > std::max(p.x, q.x) + limit ||
        atom.y < std::min(p.y, q.y) - limit || atom.y > std::max(p.y, q.y) + limit) {
        return false;
    }
    return squared_distance_to(atom.x, atom.y, line_of(LineSegment{p.x, p.y, q.x, q.y})) <
           limit * limit;
}

// Whether an atom of the residue other than the bond's own lies within `clearance` of the bond.
bool blocks(const Molecule& molecule, const ResidueLayout& layout, const RowLink& link,
            double clearance) {
    if (layout.first_atom == nullptr) {
        return false;
    }
    const Atom& p = *link.sites[0];
    const Atom& q = *link.sites[1];
    for (int i = layout.first_atom->index; i <= layout.last_atom->index; ++i) {
        const Atom& atom = *molecule.atoms[static_cast<std::size_t>(i)];
        if (&atom != &p && &atom != &q && near_segment(atom, p, q, clearance_of(atom, clearance))) {
            return true;
        }
    }
    return false;
}

// The x of the bond's line at height y, y held between the bond's ends.
double line_x(const RowLink& link, double y) {
    const Atom& p = *link.sites[0];
    const Atom& q = *link.sites[1];
    if (p.y == q.y) {
        return (p.x + q.x) / 2;
    }
    const double t = std::clamp((y - p.y) / (q.y - p.y), 0.0, 1.0);
    return p.x + t * (q.x - p.x);
}

// How many atoms of residue a, moved along by dx, lie on the bonds within residue b, and atoms
// of b on the bonds within a so moved.
int atoms_on_each_other(const Molecule& molecule, const ResidueLayout& a, const ResidueLayout& b,
                        double dx) {
    int count = 0;
    auto count_on = [&](const ResidueLayout& atoms, double atoms_dx, const ResidueLayout& bonds,
                        double bonds_dx) {
        for (int i = bonds.first_atom->index; i <= bonds.last_atom->index; ++i) {
            const Atom& end = *molecule.atoms[static_cast<std::size_t>(i)];
            for (const Bond* bond : end.bonds) {
                const Atom& other = *bond->other_atom(&end);
                if (other.index <= i || other.index > bonds.last_atom->index) {
                    continue;
                }
                const Point p{end.x + bonds_dx, end.y};
                const Point q{other.x + bonds_dx, other.y};
                for (int j = atoms.first_atom->index; j <= atoms.last_atom->index; ++j) {
                    const Atom& atom = *molecule.atoms[static_cast<std::size_t>(j)];
                    count += distance_to(Point{atom.x + atoms_dx, atom.y}, p, q) <
                                     clearance_of(atom, kOnBond)
                                 ? 1
                                 : 0;
                }
            }
        }
    };
    count_on(a, dx, b, 0);
    count_on(b, 0, a, dx);
    return count;
}

// How many atoms lie on bonds between the residues from `from` to `to`, moved along by dx, and
// the residues of the rows above and below theirs, `near_range` with their own row: a side
// chain hanging from the row above onto one below. Those of their own row they move away from.
int crowding(const Molecule& molecule, const std::vector<int>& rows,
             const std::vector<ResidueLayout>& r, std::size_t from, std::size_t to,
             std::array<std::size_t, 2> near_range, double dx) {
    int count = 0;
    for (std::size_t m = from; m <= to; ++m) {
        if (r[m].first_atom == nullptr) {
            continue;
        }
        const Bounds& box = r[m].bounds;
        for (std::size_t o = near_range[0]; o <= near_range[1]; ++o) {
            const Bounds& near = r[o].bounds;
            if (rows[o] == rows[from] || r[o].first_atom == nullptr ||
                near.min_x > box.max_x + dx + kOnBond || near.max_x < box.min_x + dx - kOnBond ||
                near.min_y > box.max_y + kOnBond || near.max_y < box.min_y - kOnBond) {
                continue;
            }
            count += atoms_on_each_other(molecule, r[m], r[o], dx);
        }
    }
    return count;
}

// How far the atoms from `first` to `last` (by index) must move along the row, in the direction
// `side` (+1 right, -1 left), to lie clear of the bond; at least `shift`.
double atoms_shift_needed(const Molecule& molecule, int first, int last, const RowLink& link,
                          int side, double shift) {
    const Atom& p = *link.sites[0];
    const Atom& q = *link.sites[1];
    const double length = std::hypot(q.x - p.x, q.y - p.y);
    const double sine = std::max(kLeastSine, length == 0 ? 0 : std::fabs(q.y - p.y) / length);
    const double low = std::min(p.y, q.y);
    const double high = std::max(p.y, q.y);
    for (int i = first; i <= last; ++i) {
        const Atom& atom = *molecule.atoms[static_cast<std::size_t>(i)];
        const double reach = clearance_of(atom);
        if (&atom == &p || &atom == &q || atom.y < low - reach || atom.y > high + reach) {
            continue;
        }
        const double offset = side * (atom.x - line_x(link, atom.y));
        shift = std::max(shift, reach / sine - offset);
    }
    return shift;
}

// How far the residues from `from` to `to` (inclusive) must move along the row, in the
// direction `side` (+1 right, -1 left), to lie clear of the bond.
double shift_needed(const Molecule& molecule, const std::vector<ResidueLayout>& r, std::size_t from,
                    std::size_t to, const RowLink& link, int side) {
    double shift = 0;
    for (std::size_t k = from; k <= to; ++k) {
        if (r[k].first_atom != nullptr) {
            shift = atoms_shift_needed(molecule, r[k].first_atom->index, r[k].last_atom->index,
                                       link, side, shift);
        }
    }
    return shift;
}

void move_residues(ChainLayout& chain, std::size_t from, std::size_t to, double dx,
                   bool with_n_terminal, bool with_c_terminal) {
    for (std::size_t k = from; k <= to; ++k) {
        chain.residue_layouts[k].translate(dx, 0);
    }
    if (with_n_terminal) {
        translate_terminal(chain, ChainLayout::kN, dx, 0);
    }
    if (with_c_terminal) {
        translate_terminal(chain, ChainLayout::kC, dx, 0);
    }
}

// The residues of the row of residue m, as the first and the last.
std::array<std::size_t, 2> row_of(const std::vector<int>& rows, std::size_t m) {
    std::size_t from = m;
    std::size_t to = m;
    while (from > 0 && rows[from - 1] == rows[m]) {
        --from;
    }
    while (to + 1 < rows.size() && rows[to + 1] == rows[m]) {
        ++to;
    }
    return {from, to};
}

// Whether every residue of the chain is drawn with all its atoms: only then do side chains hang
// from one row onto the next.
bool every_residue_drawn(const std::vector<ResidueLayout>& r) {
    return std::all_of(r.begin(), r.end(),
                       [](const ResidueLayout& layout) { return layout.expanded; });
}

// Whether moving the residues from `from` to `to` (of one row) along by dx puts more atoms on
// the bonds of the residues of their row and the rows above and below than lie there now.
bool crowds(const Molecule& molecule, const std::vector<int>& rows,
            const std::vector<ResidueLayout>& r, std::size_t from, std::size_t to, double dx) {
    std::array<std::size_t, 2> near_range = {from, to};
    while (near_range[0] > 0 && rows[near_range[0] - 1] >= rows[from] - 1) {
        --near_range[0];
    }
    while (near_range[1] + 1 < r.size() && rows[near_range[1] + 1] <= rows[from] + 1) {
        ++near_range[1];
    }
    const int moved = crowding(molecule, rows, r, from, to, near_range, dx);
    return moved > 0 && moved > crowding(molecule, rows, r, from, to, near_range, 0);
}

// Opens the row of residue k where the bond passes it: the residues beyond k on the side of the
// bond that k lies on move away from it, k with them. Every residue moved keeps moving that
// way, past the next bond too, so that one between two close bonds does not go to and fro. In
// a column only k keeps its way, and the gap opens on its own side only: the residues beyond k
// there are the lines below or above it, not its row. No gap opens where the moved residues
// would come to lie on a side chain hanging from the row above or below, or theirs on those
// residues: that clash, made after the clashes were cleared, would stay. Where only the gap on
// k's side of the bond would, it opens on the other side, k moving across the bond. True when
// anything moved.
bool open_at(Molecule& molecule, ChainLayout& chain, const std::vector<int>& rows, std::size_t k,
             const RowLink& link, std::vector<int>& pushed) {
    std::vector<ResidueLayout>& r = chain.residue_layouts;
    const std::array<std::size_t, 2> span = row_of(rows, k);
    const std::size_t begin = span[0];
    const std::size_t end = span[1];
    const bool level = std::fabs(r[begin].amino_atom->y - r[end].amino_atom->y) < kLevelRow;
    const Atom& anchor = *r[k].amino_atom;
    int side = pushed[k] != 0 ? pushed[k] : anchor.x >= line_x(link, anchor.y) ? 1 : -1;
    // The bond's own residues stay: the gap opens beside them, on the far side of the bond
    // where the near side would take them along.
    auto takes_own = [&](int way) {
        const std::size_t from = way > 0 ? k : begin;
        const std::size_t to = way > 0 ? end : k;
        return std::any_of(link.ends.begin(), link.ends.end(),
                           [&](std::size_t own) { return own >= from && own <= to; });
    };
    if (level && takes_own(side) && pushed[k] == 0) {
        side = -side;
    }
    if (takes_own(side)) {
        return false;
    }
    // How far the residues beyond k the way `way` must move, and whether moved so far they
    // would come to lie under a hanging side chain.
    auto shift_of = [&](int way) {
        return shift_needed(molecule, r, way > 0 ? k : begin, way > 0 ? end : k, link, way) + 0.01;
    };
    auto crowded = [&](int way, double shift) {
        return level && every_residue_drawn(r) &&
               crowds(molecule, rows, r, way > 0 ? k : begin, way > 0 ? end : k, way * shift);
    };
    double shift = shift_of(side);
    if (shift <= 0.01) {
        return false;
    }
    if (crowded(side, shift)) {
        const double other = shift_of(-side);
        if (pushed[k] != 0 || takes_own(-side) || other <= 0.01 || crowded(-side, other)) {
            return false;
        }
        side = -side;
        shift = other;
    }
    const std::size_t from = side > 0 ? k : begin;
    const std::size_t to = side > 0 ? end : k;
    move_residues(chain, from, to, side * shift, side < 0 && from == 0,
                  side > 0 && to + 1 == r.size());
    for (std::size_t m = level ? from : k, last = level ? to : k; m <= last; ++m) {
        pushed[m] = side;
    }
    return true;
}

// The residues of the rows from the bond's first row to its last, the only ones it can pass
// over: its sites lie in the gaps between them.
std::array<std::size_t, 2> passed_residues(const std::vector<int>& rows, const RowLink& link) {
    if (link.to_other_chain) {
        return {0, rows.size() - 1};
    }
    return {row_of(rows, link.ends[0])[0], row_of(rows, link.ends[1])[1]};
}

// The atoms of the chain on the segment from p to q, but for p and q.
int atoms_on(const Molecule& molecule, const ChainLayout& chain, const Atom& p, const Atom& q) {
    int count = 0;
    for (const ResidueLayout& layout : chain.residue_layouts) {
        if (layout.first_atom == nullptr) {
            continue;
        }
        for (int i = layout.first_atom->index; i <= layout.last_atom->index; ++i) {
            const Atom& atom = *molecule.atoms[static_cast<std::size_t>(i)];
            count +=
                &atom != &p && &atom != &q && near_segment(atom, p, q, clearance_of(atom, kOnBond))
                    ? 1
                    : 0;
        }
    }
    return count;
}

// The bonds of the molecule that the atom lies on, its own aside.
int bonds_under(const Molecule& molecule, const Atom& atom) {
    int count = 0;
    for (const Bond* bond : molecule.bonds) {
        count += bond->atom1 != &atom && bond->atom2 != &atom &&
                         near_segment(atom, *bond->atom1, *bond->atom2, clearance_of(atom, kOnBond))
                     ? 1
                     : 0;
    }
    return count;
}

// The bonds from the last residue of each row of a wrapped chain back to the first of the next.
std::vector<RowLink> row_joins(const ChainLayout& chain, const std::vector<int>& rows) {
    std::vector<RowLink> joins;
    const std::vector<ResidueLayout>& r = chain.residue_layouts;
    for (std::size_t k = 1; k < r.size(); ++k) {
        if (rows[k] != rows[k - 1] && r[k - 1].acid_atom != nullptr && r[k].amino_atom != nullptr) {
            joins.push_back({{k - 1, k}, {r[k - 1].acid_atom, r[k].amino_atom}});
        }
    }
    return joins;
}

// How far the residue of a site must move along its row, the way `side`, for the site to lie
// clear of a row join.
double site_shift(const RowLink& join, const Atom& site, int side) {
    const Atom& p = *join.sites[0];
    const Atom& q = *join.sites[1];
    const double length = std::hypot(q.x - p.x, q.y - p.y);
    const double sine = std::max(kLeastSine, length == 0 ? 0 : std::fabs(q.y - p.y) / length);
    return clearance_of(site) / sine - side * (site.x - line_x(join, site.y));
}

// The least move along a row, by steps either way (only the way `way` where that is not 0) up
// to kMostRowShift, that `clears`; zero where none does.
template <typename Clears>
double least_row_shift(int way, Clears clears) {
    for (double step = kRowShiftStep; step <= kMostRowShift; step += kRowShiftStep) {
        for (const double d : {step, -step}) {
            if (d * way >= 0 && clears(d)) {
                return d;
            }
        }
    }
    return 0;
}

// Moves the residues from `from` to `to` along by dx, the terminal groups with the chain's
// ends, and marks them as moved that way.
void move_and_mark(ChainLayout& chain, std::size_t from, std::size_t to, double dx,
                   std::vector<int>& pushed) {
    move_residues(chain, from, to, dx, from == 0, to + 1 == chain.residue_layouts.size());
    for (std::size_t k = from; k <= to; ++k) {
        pushed[k] = dx > 0 ? 1 : -1;
    }
}

// The atom of the chain's group at end t (ChainLayout::kN or kC) nearer to the bond than
// `clearance`, the bond's sites aside; null where none is.
const Atom* end_group_atom_on(const Molecule& molecule, const ChainLayout& chain, int t,
                              const RowLink& link, double clearance) {
    const Atom* first = chain.terminal_first_atom[static_cast<std::size_t>(t)];
    if (first == nullptr) {
        return nullptr;
    }
    for (int i = first->index; i <= chain.terminal_last_atom[static_cast<std::size_t>(t)]->index;
         ++i) {
        const Atom& atom = *molecule.atoms[static_cast<std::size_t>(i)];
        if (&atom != link.sites[0] && &atom != link.sites[1] &&
            near_segment(atom, *link.sites[0], *link.sites[1], clearance_of(atom, clearance))) {
            return &atom;
        }
    }
    return nullptr;
}

// The residue at the chain's end t, whose group the rows carry along with it.
std::size_t end_residue(const ChainLayout& chain, int t) {
    return t == ChainLayout::kN ? 0 : chain.residue_layouts.size() - 1;
}

// Opens the row of the chain's end residue where the bond passes over the group at that end:
// the group moves with its residue and the residues beyond it away from the bond, as the
// residues of a row move for a residue on it. True when anything moved.
bool open_at_end_group(const Molecule& molecule, ChainLayout& chain, const std::vector<int>& rows,
                       const RowLink& link, int t, std::vector<int>& pushed) {
    const Atom* on = end_group_atom_on(molecule, chain, t, link, kGapClearance);
    if (on == nullptr) {
        return false;
    }
    const std::size_t k = end_residue(chain, t);
    const auto [begin, end] = row_of(rows, k);
    const int side = pushed[k] != 0 ? pushed[k] : on->x >= line_x(link, on->y) ? 1 : -1;
    const std::size_t from = side > 0 ? k : begin;
    const std::size_t to = side > 0 ? end : k;
    if (std::any_of(link.ends.begin(), link.ends.end(),
                    [&](std::size_t own) { return own >= from && own <= to; })) {
        return false;
    }
    const double shift =
        atoms_shift_needed(molecule, chain.terminal_first_atom[static_cast<std::size_t>(t)]->index,
                           chain.terminal_last_atom[static_cast<std::size_t>(t)]->index, link, side,
                           shift_needed(molecule, chain.residue_layouts, from, to, link, side)) +
        0.01;
    if (shift <= 0.01) {
        return false;
    }
    move_and_mark(chain, from, to, side * shift, pushed);
    return true;
}

// Whether the bond is a bridge between two other chains, drawn across the chain, that passes
// over the group at the chain's end t. The chain's own links and bridges are left to the gaps
// opened for its residues, which take their groups along: opened for these too, they trade one
// atom on a bond for others.
bool passes_end_group(const Molecule& molecule, const ChainLayout& chain, const RowLink& link,
                      int t, double clearance) {
    return link.ends[0] >= chain.residue_layouts.size() &&
           end_group_atom_on(molecule, chain, t, link, clearance) != nullptr;
}

// How far the row of the join's end e must move along, the least either way, for a site of the
// join's own residue there to lie clear of the join: the join turns about its other end. Zero
// where no move up to kMostRowShift clears it; only the way `way` where that is not 0.
double own_row_shift(const RowLink& join, std::size_t e, const Atom& site, int way) {
    const Atom& moving = *join.sites[e];
    const Point fixed{join.sites[1 - e]->x, join.sites[1 - e]->y};
    return least_row_shift(way, [&](double d) {
        return distance_to(Point{site.x + d, site.y}, Point{moving.x + d, moving.y}, fixed) >=
               clearance_of(site);
    });
}

// Moves the residue of a crosslink site off a row join it lies on, with the rest of its row
// away from the join's own residue: leftward in the row the join leaves, rightward in the row it
// enters. A site of the join's own residue moves with its whole row, turning the join away from
// it, the way its residue moved before if it did (`pushed`). True when anything moved.
bool clear_join(ChainLayout& chain, const std::vector<int>& rows, const RowLink& join,
                std::size_t m, const Atom& site, std::vector<int>& pushed) {
    if (distance_to(site, *join.sites[0], *join.sites[1]) >= clearance_of(site, kOnBond)) {
        return false;
    }
    const auto [begin, end] = row_of(rows, m);
    double shift = 0;
    std::size_t from = m;
    std::size_t to = m;
    if (m == join.ends[0] || m == join.ends[1]) {
        shift = own_row_shift(join, m == join.ends[0] ? 0 : 1, site, pushed[m]);
        from = begin;
        to = end;
    } else if (rows[m] == rows[join.ends[0]]) {
        shift = -std::max(0.0, site_shift(join, site, -1) + 0.01);
        from = begin;
    } else if (rows[m] == rows[join.ends[1]]) {
        shift = std::max(0.0, site_shift(join, site, 1) + 0.01);
        to = end;
    }
    if (std::fabs(shift) <= 0.01) {
        return false;
    }
    move_and_mark(chain, from, to, shift, pushed);
    return true;
}

// Turns a row join off a crosslink site of its rows that lies on it, but for the join's own
// residues': the other row moves along, the least by steps, toward the site's side, the join
// turning about its end in the site's row. Where clear_join moves the site's residue instead, a
// gap opened for the site's own bond in the other row may draw the join after it again. True when
// anything moved.
bool turn_join_off_site(ChainLayout& chain, const std::vector<int>& rows, const RowLink& join,
                        std::size_t m, const Atom& site, std::vector<int>& pushed) {
    const bool leaving = rows[m] == rows[join.ends[0]];
    if (m == join.ends[0] || m == join.ends[1] || (!leaving && rows[m] != rows[join.ends[1]]) ||
        !lies_on(site, *join.sites[0], *join.sites[1])) {
        return false;
    }
    const std::size_t e = leaving ? 1 : 0;
    const Point fixed{join.sites[1 - e]->x, join.sites[1 - e]->y};
    const Atom& moving = *join.sites[e];
    const double shift = least_row_shift(leaving ? 1 : -1, [&](double d) {
        return distance_to(Point{site.x, site.y}, Point{moving.x + d, moving.y}, fixed) >=
               clearance_of(site);
    });
    if (shift == 0) {
        return false;
    }
    const auto [begin, end] = row_of(rows, join.ends[e]);
    move_and_mark(chain, begin, end, shift, pushed);
    return true;
}

// How much of the bond from a to b runs along the join: nearly parallel to it (the sine of the
// angle between them at most `sine`) and nearer to it than `clearance`, as a length.
double stretch_along(const RowLink& join, Point a, Point b, double sine, double clearance) {
    const Point p{join.sites[0]->x, join.sites[0]->y};
    const Point q{join.sites[1]->x, join.sites[1]->y};
    const double jx = q.x - p.x;
    const double jy = q.y - p.y;
    const double bx = b.x - a.x;
    const double by = b.y - a.y;
    const double join_length = std::hypot(jx, jy);
    const double length = std::hypot(bx, by);
    if (join_length == 0 || length == 0 ||
        std::fabs(jx * by - jy * bx) / (join_length * length) > sine) {
        return 0;
    }
    int near = 0;
    for (int i = 0; i <= kAlongSamples; ++i) {
        const double t = static_cast<double>(i) / kAlongSamples;
        near += distance_to(Point{a.x + t * bx, a.y + t * by}, p, q) < clearance ? 1 : 0;
    }
    return length * near / (kAlongSamples + 1);
}

// Moves the residue of a link's end e along its row, with the rest of its row away from the
// join, where the link's bond runs along a row join without its site lying on it: the join
// leaves its row's last residue and enters the next row's first, and a link from near one end
// to beyond the other runs beside it. The least move by steps that leaves the bond clear of
// the join with a margin. True when anything moved.
bool clear_along_join(ChainLayout& chain, const std::vector<int>& rows, const RowLink& join,
                      const RowLink& link, std::size_t e, std::vector<int>& pushed) {
    const std::size_t m = link.ends[e];
    const Atom& site = *link.sites[e];
    const Atom& other = *link.sites[1 - e];
    const bool leaving = rows[m] == rows[join.ends[0]];
    if (m == join.ends[0] || m == join.ends[1] || (!leaving && rows[m] != rows[join.ends[1]]) ||
        stretch_along(join, {site.x, site.y}, {other.x, other.y}, kJoinAlongSine, kOnBond) <=
            kAlongStretch) {
        return false;
    }
    const auto [begin, end] = row_of(rows, m);
    const std::size_t from = leaving ? begin : m;
    const std::size_t to = leaving ? m : end;
    const std::size_t far = link.ends[1 - e];
    const bool together = !link.to_other_chain && far >= from && far <= to;
    const int way = leaving ? -1 : 1;
    for (double step = kRowShiftStep; step <= kMostRowShift; step += kRowShiftStep) {
        const double d = way * step;
        const Point a{site.x + d, site.y};
        const Point b{other.x + (together ? d : 0), other.y};
        if (stretch_along(join, a, b, kClearSine, kGapClearance) < kClearStretch &&
            distance_to(a, Point{join.sites[0]->x, join.sites[0]->y},
                        Point{join.sites[1]->x, join.sites[1]->y}) >= clearance_of(site)) {
            move_and_mark(chain, from, to, d, pushed);
            return true;
        }
    }
    return false;
}

// Whether an atom of either residue of a bond to another chain, but the sites, lies on the bond
// when the near residue (`near`) is moved along by d.
bool end_residues_on(const Molecule& molecule, const RowLink& link, const ResidueLayout& near,
                     double d) {
    const Atom& near_site = *link.sites[0];
    const Atom& far_site = *link.sites[1];
    const Point p{near_site.x + d, near_site.y};
    const Point q{far_site.x, far_site.y};
    for (const auto& [layout, dx] : {std::pair{link.far, 0.0}, std::pair{&near, d}}) {
        for (int i = layout->first_atom->index; i <= layout->last_atom->index; ++i) {
            const Atom& atom = *molecule.atoms[static_cast<std::size_t>(i)];
            if (&atom != &near_site && &atom != &far_site &&
                distance_to(Point{atom.x + dx, atom.y}, p, q) < clearance_of(atom, kOnBond)) {
                return true;
            }
        }
    }
    return false;
}

// How far the near residue's row must move along, the least either way (only the way `way`
// where that is not 0), for no atom of the bond's residues to lie on it; zero where none up to
// kMostRowShift clears them.
double far_row_shift(const Molecule& molecule, const RowLink& link, const ResidueLayout& near,
                     int way) {
    return least_row_shift(way,
                           [&](double d) { return !end_residues_on(molecule, link, near, d); });
}

}  // namespace

bool turn_from_far_residues(const Molecule& molecule, ChainLayout& chain,
                            const std::vector<int>& rows, const std::vector<RowLink>& others,
                            std::vector<int>& pushed) {
    bool moved = false;
    for (const RowLink& link : others) {
        const std::size_t k = link.ends[0];
        const ResidueLayout& near = chain.residue_layouts[k];
        if (link.far == nullptr || link.far->first_atom == nullptr ||
            !end_residues_on(molecule, link, near, 0)) {
            continue;
        }
        const double shift = far_row_shift(molecule, link, near, pushed[k]);
        if (shift == 0) {
            continue;
        }
        const auto [begin, end] = row_of(rows, k);
        move_and_mark(chain, begin, end, shift, pushed);
        moved = true;
    }
    return moved;
}

bool lies_on(const Atom& atom, const Atom& p, const Atom& q) {
    return &atom != &p && &atom != &q && near_segment(atom, p, q, clearance_of(atom, kOnBond));
}

int atoms_on_link(const Molecule& molecule, const ChainLayout& chain, const RowLink& link,
                  std::size_t e, const Atom& holder) {
    return atoms_on(molecule, chain, *link.sites[0], *link.sites[1]) +
           atoms_on(molecule, chain, holder, *link.sites[e]) +
           bonds_under(molecule, *link.sites[e]);
}

void aim_ring_sites(Molecule& molecule, ChainLayout& chain, const std::vector<RowLink>& links) {
    for (const RowLink& link : links) {
        for (std::size_t e = 0; e < 2; ++e) {
            const ResidueLayout& layout = chain.residue_layouts[link.ends[e]];
            if (layout.expanded || layout.amino_atom == nullptr) {
                continue;
            }
            const Atom& holder = *layout.amino_atom;
            Atom& site = *molecule.atoms[static_cast<std::size_t>(link.sites[e]->index)];
            const Atom& other = *link.sites[1 - e];
            int fewest = atoms_on_link(molecule, chain, link, e, holder);
            const double reach = std::hypot(site.x - holder.x, site.y - holder.y);
            if (fewest == 0 || reach == 0) {
                continue;
            }
            // Toward the other site first, then all round; the first that does best is kept.
            Point best{site.x, site.y};
            const double toward = std::atan2(other.y - holder.y, other.x - holder.x);
            for (int turn = 0; turn <= kAimTurns; ++turn) {
                const double angle = toward + 2 * M_PI * turn / kAimTurns;
                site.x = holder.x + reach * std::cos(angle);
                site.y = holder.y + reach * std::sin(angle);
                const int on = atoms_on_link(molecule, chain, link, e, holder);
                if (on < fewest) {
                    fewest = on;
                    best = {site.x, site.y};
                }
            }
            site.x = best.x;
            site.y = best.y;
        }
    }
}

bool any_row_link_blocked(const Molecule& molecule, const ChainLayout& chain,
                          const std::vector<int>& rows, const std::vector<RowLink>& links) {
    for (const RowLink& link : links) {
        const auto [from, to] = passed_residues(rows, link);
        for (std::size_t k = from; k <= to; ++k) {
            if (blocks(molecule, chain.residue_layouts[k], link, kOnBond)) {
                return true;
            }
        }
        for (const int t : {ChainLayout::kN, ChainLayout::kC}) {
            if (passes_end_group(molecule, chain, link, t, kOnBond)) {
                return true;
            }
        }
    }
    return false;
}

bool any_short_bond_blocked(const Molecule& molecule, const ChainLayout& chain,
                            const std::vector<int>& rows, const std::vector<RowLink>& bonds) {
    // How far along its row an atom of a residue lies from the residue's amino atom, at most:
    // the residues whose amino atom lies farther than that and the clearance beyond a bond's
    // ends are not read.
    double reach = 0;
    for (const ResidueLayout& layout : chain.residue_layouts) {
        if (layout.first_atom != nullptr) {
            for (int i = layout.first_atom->index; i <= layout.last_atom->index; ++i) {
                reach = std::max(reach, std::fabs(molecule.atoms[static_cast<std::size_t>(i)]->x -
                                                  layout.amino_atom->x));
            }
        }
    }
    reach += kOnBond + kCircleRadius;
    for (const RowLink& bond : bonds) {
        const auto [from, to] = passed_residues(rows, bond);
        const double low = std::min(bond.sites[0]->x, bond.sites[1]->x) - reach;
        const double high = std::max(bond.sites[0]->x, bond.sites[1]->x) + reach;
        for (std::size_t k = from; k <= to; ++k) {
            const ResidueLayout& layout = chain.residue_layouts[k];
            if (layout.first_atom != nullptr && layout.amino_atom->x >= low &&
                layout.amino_atom->x <= high && blocks(molecule, layout, bond, kOnBond)) {
                return true;
            }
        }
    }
    return false;
}

namespace {

// The links at each residue, by their end there: a join is tried against the sites of its own
// two rows only.
std::vector<std::vector<std::pair<const RowLink*, std::size_t>>> sites_by_residue(
    std::size_t residues, const std::vector<RowLink>& links) {
    std::vector<std::vector<std::pair<const RowLink*, std::size_t>>> sites(residues);
    for (const RowLink& link : links) {
        for (std::size_t e = 0; e < (link.to_other_chain ? 1U : 2U); ++e) {
            sites[link.ends[e]].emplace_back(&link, e);
        }
    }
    return sites;
}

// The sum of what `act` gives for each row join and each crosslink site of the join's two rows,
// called as act(join, m, link, e) for the site at end e of the link at residue m, the joins
// where they lie then.
template <typename Act>
int sum_over_join_sites(const ChainLayout& chain, const std::vector<int>& rows,
                        const std::vector<RowLink>& links, Act act) {
    const auto sites = sites_by_residue(rows.size(), links);
    int sum = 0;
    for (const RowLink& join : row_joins(chain, rows)) {
        const std::size_t from = row_of(rows, join.ends[0])[0];
        const std::size_t to = row_of(rows, join.ends[1])[1];
        for (std::size_t m = from; m <= to; ++m) {
            for (const auto& [link, e] : sites[m]) {
                sum += act(join, m, *link, e);
            }
        }
    }
    return sum;
}

}  // namespace

int sites_on_joins(const ChainLayout& chain, const std::vector<int>& rows,
                   const std::vector<RowLink>& links) {
    return sum_over_join_sites(
        chain, rows, links,
        [](const RowLink& join, std::size_t, const RowLink& link, std::size_t e) {
            return lies_on(*link.sites[e], *join.sites[0], *join.sites[1]) ? 1 : 0;
        });
}

int atoms_on_links(const Molecule& molecule, const std::vector<RowLink>& links) {
    int count = 0;
    for (const RowLink& link : links) {
        for (const Atom* atom : molecule.atoms) {
            count += lies_on(*atom, *link.sites[0], *link.sites[1]) ? 1 : 0;
        }
    }
    return count;
}

bool clear_row_joins(ChainLayout& chain, const std::vector<int>& rows,
                     const std::vector<RowLink>& links, std::vector<int>& pushed) {
    return sum_over_join_sites(
               chain, rows, links,
               [&](const RowLink& join, std::size_t m, const RowLink& link, std::size_t e) {
                   const bool cleared = clear_join(chain, rows, join, m, *link.sites[e], pushed);
                   return (clear_along_join(chain, rows, join, link, e, pushed) || cleared) ? 1 : 0;
               }) > 0;
}

bool turn_joins_off_sites(ChainLayout& chain, const std::vector<int>& rows,
                          const std::vector<RowLink>& links, std::vector<int>& pushed) {
    return sum_over_join_sites(
               chain, rows, links,
               [&](const RowLink& join, std::size_t m, const RowLink& link, std::size_t e) {
                   return turn_join_off_site(chain, rows, join, m, *link.sites[e], pushed) ? 1 : 0;
               }) > 0;
}

bool open_row_gaps(Molecule& molecule, ChainLayout& chain, const std::vector<int>& rows,
                   const std::vector<RowLink>& links) {
    std::vector<int> pushed(chain.residue_layouts.size(), 0);
    return open_row_gaps(molecule, chain, rows, links, pushed);
}

bool open_row_gaps(Molecule& molecule, ChainLayout& chain, const std::vector<int>& rows,
                   const std::vector<RowLink>& links, std::vector<int>& pushed) {
    std::vector<ResidueLayout>& r = chain.residue_layouts;
    bool opened = false;
    for (int round = 0; round < kRounds; ++round) {
        bool moved = false;
        for (const RowLink& link : links) {
            const auto [from, to] = passed_residues(rows, link);
            for (std::size_t k = from; k <= to; ++k) {
                if (k != link.ends[0] && k != link.ends[1] &&
                    blocks(molecule, r[k], link, kGapClearance)) {
                    moved = open_at(molecule, chain, rows, k, link, pushed) || moved;
                }
            }
            for (const int t : {ChainLayout::kN, ChainLayout::kC}) {
                moved = (passes_end_group(molecule, chain, link, t, kGapClearance) &&
                         open_at_end_group(molecule, chain, rows, link, t, pushed)) ||
                        moved;
            }
        }
        if (!moved) {
            break;
        }
        opened = true;
    }
    return opened;
}

}  // namespace quorvane

namespace quorvane {
namespace {

// The residues of a folded ring that move with residue k when its row opens the way `side`
// (+1 right, -1 left): those of its row level with k or beyond it that way, and the corner at
// that end. The bottom row runs backwards, so they are found by where they stand.
std::vector<std::size_t> ring_residues_beyond(const std::vector<ResidueLayout>& r,
                                              const std::vector<int>& rows, std::size_t k,
                                              int side) {
    std::vector<std::size_t> beyond;
    const double x = r[k].amino_atom->x;
    for (std::size_t m = 0; m < r.size(); ++m) {
        if (r[m].first_atom == nullptr) {
            continue;
        }
        const double ahead = side * (r[m].amino_atom->x - x);
        if ((rows[m] == rows[k] && ahead >= 0) || (rows[m] < 0 && ahead > 0)) {
            beyond.push_back(m);
        }
    }
    return beyond;
}

// Opens the ring's row at residue k where the bond passes it: the residues beyond k, on the side
// of the bond k lies on, move away from it with the corner at that end, the other side where
// that would take the bond's own residue along. True when anything moved.
bool open_ring_at(const Molecule& molecule, ChainLayout& chain, const std::vector<int>& rows,
                  std::size_t k, const RowLink& link) {
    std::vector<ResidueLayout>& r = chain.residue_layouts;
    const Atom& anchor = *r[k].amino_atom;
    const int near_side = anchor.x >= line_x(link, anchor.y) ? 1 : -1;
    for (const int side : {near_side, -near_side}) {
        const std::vector<std::size_t> beyond = ring_residues_beyond(r, rows, k, side);
        const bool takes_own = std::any_of(beyond.begin(), beyond.end(), [&](std::size_t m) {
            return m == link.ends[0] || m == link.ends[1];
        });
        if (takes_own) {
            continue;
        }
        double shift = 0;
        for (const std::size_t m : beyond) {
            shift = std::max(shift, shift_needed(molecule, r, m, m, link, side));
        }
        if (shift <= 0) {
            return false;
        }
        for (const std::size_t m : beyond) {
            r[m].translate(side * (shift + 0.01), 0);
        }
        return true;
    }
    return false;
}

// The row of every residue of a folded ring as it is drawn: the top row (0) up to the first
// residue below it, the bottom row (1) after, and its corners (-1).
std::vector<int> folded_ring_rows(const std::vector<ResidueLayout>& r) {
    std::vector<int> rows(r.size(), 0);
    int row = 0;
    for (std::size_t k = 0; k < r.size(); ++k) {
        if (r[k].corner_mark != 0 || r[k].amino_atom == nullptr) {
            rows[k] = -1;
            continue;
        }
        if (r[k].amino_atom->y < r[0].amino_atom->y - kLevelRow) {
            row = 1;
        }
        rows[k] = row;
    }
    return rows;
}

}  // namespace

bool open_ring_rows(const Molecule& molecule, ChainLayout& chain,
                    const std::vector<RowLink>& bridges) {
    const std::vector<int> rows = folded_ring_rows(chain.residue_layouts);
    bool opened = false;
    for (int round = 0; round < kRounds; ++round) {
        bool moved = false;
        for (const RowLink& link : bridges) {
            for (std::size_t k = 0; k < rows.size(); ++k) {
                if (rows[k] >= 0 && k != link.ends[0] && k != link.ends[1] &&
                    blocks(molecule, chain.residue_layouts[k], link, kGapClearance)) {
                    moved = open_ring_at(molecule, chain, rows, k, link) || moved;
                }
            }
        }
        if (!moved) {
            break;
        }
        opened = true;
    }
    return opened;
}

}  // namespace quorvane
