// Crosslinks of chains drawn as a column, one residue a line: a bond between two lines runs
// down beside the column, over the residue circles and side chains between its ends, and two
// such bonds run down one line. Each is given a lane of its own beside the column, as the
// brackets of a row are given heights of their own: its sites are taken straight out to the
// lane, beyond what lies between its ends and beyond the lanes of the links it spans or
// crosses on that side, the shortest links nearest the column.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "core/molecule/elements/element_numbers.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/model/protein.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/layout/layout_steps.h"

namespace quorvane {
namespace {

// Residues of one line lie closer than this in height; the lines of a column further apart.
constexpr double kLevelRow = 0.5;
// A residue circle's radius, and what a lane leaves between itself and what it passes, and
// between two lanes.
constexpr double kCircleRadius = 0.45;
constexpr double kLaneStep = 0.7;
// Two bonds run along each other where the sine of the angle between them is at most this and
// they come nearer than kOnBond over a stretch.
constexpr double kLaneAlongSine = 0.17;
constexpr double kOnBond = 0.3;

// A crosslink between two lines of a column: its bond, the residue and the moving atoms at
// each end, its span in height and the side and lane it is given.
struct ColumnLink {
    Bond* bond = nullptr;
    std::array<const ResidueLayout*, 2> ends{};
    std::array<std::vector<int>, 2> moving;
    // The heights its sites take in their lane.
    std::array<double, 2> heights{};
    double low = 0;
    double high = 0;
    int side = 0;
    double lane = 0;
};

}  // namespace

bool is_column(const ChainLayout& chain) {
    const std::vector<ResidueLayout>& r = chain.residue_layouts;
    if (chain.chain->cyclic() || r.size() < 2) {
        return false;
    }
    for (std::size_t k = 1; k < r.size(); ++k) {
        if (r[k].amino_atom == nullptr || r[k - 1].amino_atom == nullptr ||
            std::fabs(r[k].amino_atom->y - r[k - 1].amino_atom->y) < kLevelRow) {
            return false;
        }
    }
    return true;
}

namespace {

// The residue of each atom in a residue of a column chain; null for the rest.
std::vector<const ResidueLayout*> column_residues(
    const Molecule& molecule, const std::vector<std::unique_ptr<ChainLayout>>& chains) {
    std::vector<const ResidueLayout*> residue(molecule.atoms.size(), nullptr);
    for (const auto& chain : chains) {
        if (!is_column(*chain)) {
            continue;
        }
        for (const ResidueLayout& layout : chain->residue_layouts) {
            if (layout.first_atom != nullptr) {
                for (int i = layout.first_atom->index; i <= layout.last_atom->index; ++i) {
                    residue[static_cast<std::size_t>(i)] = &layout;
                }
            }
        }
    }
    return residue;
}

bool peptide_bond(const ResidueLayout& a, const ResidueLayout& b, const Bond& bond) {
    auto joins = [&](const Atom* p, const Atom* q) {
        return (bond.atom1 == p && bond.atom2 == q) || (bond.atom1 == q && bond.atom2 == p);
    };
    return joins(a.acid_atom, b.amino_atom) || joins(a.amino_atom, b.acid_atom);
}

// The height a site takes in its lane: that of the atom that holds it, a residue circle or the
// side chain's atom that stays, so that its bond leaves straight out, clear of the lines below
// and above.
double lane_height(const ResidueLayout& layout, const Atom& site, const std::vector<int>& moving) {
    for (const Bond* bond : site.bonds) {
        const Atom* other = bond->other_atom(&site);
        if (other->index >= layout.first_atom->index && other->index <= layout.last_atom->index &&
            std::find(moving.begin(), moving.end(), other->index) == moving.end()) {
            return other->y;
        }
    }
    return site.y;
}

// The crosslinks between residues on different lines of column chains, their sites to stand
// straight out from what holds them or at their own heights.
std::vector<ColumnLink> column_links(const Molecule& molecule,
                                     const std::vector<const ResidueLayout*>& residue,
                                     bool straight_out) {
    std::vector<ColumnLink> links;
    for (Bond* bond : molecule.bonds) {
        const ResidueLayout* a = residue[static_cast<std::size_t>(bond->atom1->index)];
        const ResidueLayout* b = residue[static_cast<std::size_t>(bond->atom2->index)];
        if (a == nullptr || b == nullptr || a == b || peptide_bond(*a, *b, *bond) ||
            std::fabs(a->amino_atom->y - b->amino_atom->y) < kLevelRow) {
            continue;
        }
        ColumnLink link;
        link.bond = bond;
        link.ends = {a, b};
        link.moving = {raised_atoms(molecule, *a, *bond->atom1),
                       raised_atoms(molecule, *b, *bond->atom2)};
        link.heights = {bond->atom1->y, bond->atom2->y};
        if (straight_out) {
            link.heights = {lane_height(*a, *bond->atom1, link.moving[0]),
                            lane_height(*b, *bond->atom2, link.moving[1])};
        }
        link.low = std::min(link.heights[0], link.heights[1]);
        link.high = std::max(link.heights[0], link.heights[1]);
        links.push_back(std::move(link));
    }
    return links;
}

bool overlap(const ColumnLink& a, const ColumnLink& b) {
    return std::max(a.low, b.low) <= std::min(a.high, b.high) + kLaneStep;
}

bool cross(const ColumnLink& a, const ColumnLink& b) {
    return overlap(a, b) && (a.low < b.low) == (a.high < b.high);
}

// How far out on `side` (+1 right, -1 left) the atoms between the link's ends reach, the moving
// atoms of every link aside: a residue circle by its radius.
double reach_between(const Molecule& molecule, const ColumnLink& link, int side,
                     const std::vector<char>& moving) {
    double reach = -1e9;
    for (const Atom* atom : molecule.atoms) {
        if (moving[static_cast<std::size_t>(atom->index)] || atom->y < link.low - kLaneStep ||
            atom->y > link.high + kLaneStep) {
            continue;
        }
        const double radius = is_residue_pseudo_atom(atom->element) ? kCircleRadius : 0;
        reach = std::max(reach, side * atom->x + radius);
    }
    return reach;
}

// Takes each link's sites out to its lane at their heights, with the atoms that move with them.
void move_to_lanes(Molecule& molecule, const std::vector<ColumnLink>& links) {
    for (const ColumnLink& link : links) {
        const std::array<const Atom*, 2> sites = {link.bond->atom1, link.bond->atom2};
        for (std::size_t e = 0; e < 2; ++e) {
            const double dx = link.side * link.lane - sites[e]->x;
            const double dy = link.heights[e] - sites[e]->y;
            for (const int index : link.moving[e]) {
                Atom& atom = *molecule.atoms[static_cast<std::size_t>(index)];
                atom.x += dx;
                atom.y += dy;
            }
        }
    }
}

bool runs_along(const Bond& a, const Bond& b) {
    return bonds_run_along(*a.atom1, *a.atom2, *b.atom1, *b.atom2, kLaneAlongSine, kOnBond);
}

// What lies on the bonds of the links' moving atoms, what those atoms lie on, and the bonds of
// theirs that run along another.
int crowding(const Molecule& molecule, const std::vector<ColumnLink>& links) {
    std::vector<char> moved_bond(molecule.bonds.size(), 0);
    std::vector<const Bond*> bonds;
    std::vector<const Atom*> moving;
    for (const ColumnLink& link : links) {
        for (const auto& atoms : link.moving) {
            for (const int index : atoms) {
                moving.push_back(molecule.atoms[static_cast<std::size_t>(index)]);
                for (const Bond* bond : moving.back()->bonds) {
                    if (!moved_bond[static_cast<std::size_t>(bond->index)]) {
                        moved_bond[static_cast<std::size_t>(bond->index)] = 1;
                        bonds.push_back(bond);
                    }
                }
            }
        }
    }
    int count = 0;
    for (const Bond* bond : bonds) {
        for (const Atom* atom : molecule.atoms) {
            count += lies_on(*atom, *bond->atom1, *bond->atom2) ? 1 : 0;
        }
        for (const Bond* other : molecule.bonds) {
            const bool both_moved = moved_bond[static_cast<std::size_t>(other->index)];
            count += other != bond && (!both_moved || other->index > bond->index) &&
                             runs_along(*bond, *other)
                         ? 1
                         : 0;
        }
    }
    for (const Atom* atom : moving) {
        for (const Bond* other : molecule.bonds) {
            count += !moved_bond[static_cast<std::size_t>(other->index)] &&
                             lies_on(*atom, *other->atom1, *other->atom2)
                         ? 1
                         : 0;
        }
    }
    return count;
}

}  // namespace

std::vector<Point> atom_places(const Molecule& molecule) {
    std::vector<Point> places;
    for (const Atom* atom : molecule.atoms) {
        places.push_back({atom->x, atom->y});
    }
    return places;
}

void put_atoms_back(Molecule& molecule, const std::vector<Point>& places) {
    for (Atom* atom : molecule.atoms) {
        atom->x = places[static_cast<std::size_t>(atom->index)].x;
        atom->y = places[static_cast<std::size_t>(atom->index)].y;
    }
}

namespace {

// What lies on the link's bonds and under its sites taken to its lane.
int crowding_there(Molecule& molecule, const ColumnLink& link) {
    const std::vector<Point> places = atom_places(molecule);
    move_to_lanes(molecule, {link});
    const int count = crowding(molecule, {link});
    put_atoms_back(molecule, places);
    return count;
}

// Each link's side and lane: the side where it crosses the fewest links placed before, then
// where the fewest atoms lie on its bonds or under its sites taken there, then where its lane
// lies nearest; the lane beyond what lies between its ends and beyond the lanes
// of the links it overlaps there. The shortest first.
void choose_lanes(Molecule& molecule, std::vector<ColumnLink>& links) {
    std::vector<char> moving(molecule.atoms.size(), 0);
    for (const ColumnLink& link : links) {
        for (const auto& atoms : link.moving) {
            for (const int index : atoms) {
                moving[static_cast<std::size_t>(index)] = 1;
            }
        }
    }
    std::stable_sort(links.begin(), links.end(), [](const ColumnLink& a, const ColumnLink& b) {
        return a.high - a.low < b.high - b.low;
    });
    for (std::size_t i = 0; i < links.size(); ++i) {
        ColumnLink& link = links[i];
        const double now = (link.bond->atom1->x + link.bond->atom2->x) -
                           (link.ends[0]->amino_atom->x + link.ends[1]->amino_atom->x);
        int best = 0;
        int fewest = 0;
        int least_crowded = 0;
        double nearest = 0;
        for (const int side : {now > 0 ? 1 : -1, now > 0 ? -1 : 1}) {
            double lane = reach_between(molecule, link, side, moving) + kLaneStep;
            int crossed = 0;
            for (std::size_t j = 0; j < i; ++j) {
                if (links[j].side == side && overlap(links[j], link)) {
                    lane = std::max(lane, links[j].lane + kLaneStep);
                    crossed += cross(links[j], link) ? 1 : 0;
                }
            }
            link.side = side;
            link.lane = lane;
            const int crowded = crowding_there(molecule, link);
            if (best == 0 || crossed < fewest ||
                (crossed == fewest &&
                 (crowded < least_crowded || (crowded == least_crowded && lane < nearest)))) {
                best = side;
                fewest = crossed;
                least_crowded = crowded;
                nearest = lane;
            }
        }
        link.side = best;
        link.lane = nearest;
    }
}

// Each link's sites taken to the heights of the other way (`other`: the same links with their
// sites at those heights), one link at a time, where that leaves less on the bonds: a site's
// bond straight out may pass over the C=O of the residue below where one at its own height
// does not, or the other way round.
void try_other_heights(Molecule& molecule, std::vector<ColumnLink>& links,
                       const std::vector<ColumnLink>& other) {
    int fewest = crowding(molecule, links);
    for (ColumnLink& link : links) {
        if (fewest == 0) {
            return;
        }
        const auto same = std::find_if(other.begin(), other.end(),
                                       [&](const ColumnLink& o) { return o.bond == link.bond; });
        if (same == other.end() || same->heights == link.heights) {
            continue;
        }
        const std::array<double, 2> heights = link.heights;
        link.heights = same->heights;
        move_to_lanes(molecule, {link});
        const int on = crowding(molecule, links);
        if (on < fewest) {
            fewest = on;
            continue;
        }
        link.heights = heights;
        move_to_lanes(molecule, {link});
    }
}

}  // namespace

void MoleculeBuilder::set_column_links_aside() {
    const std::vector<const ResidueLayout*> residue = column_residues(molecule_, chain_layouts_);
    int fewest = crowding(molecule_, column_links(molecule_, residue, false));
    if (fewest == 0) {
        return;
    }
    // Sites straight out from what holds them, else at their own heights: the first that
    // leaves less on the bonds than now, and than the other.
    const std::vector<Point> places = atom_places(molecule_);
    int best = -1;
    for (const int straight_out : {1, 0}) {
        std::vector<ColumnLink> links = column_links(molecule_, residue, straight_out == 1);
        choose_lanes(molecule_, links);
        move_to_lanes(molecule_, links);
        const int on = crowding(molecule_, links);
        put_atoms_back(molecule_, places);
        if (on < fewest) {
            fewest = on;
            best = straight_out;
        }
    }
    if (best < 0) {
        return;
    }
    std::vector<ColumnLink> links = column_links(molecule_, residue, best == 1);
    const std::vector<ColumnLink> other = column_links(molecule_, residue, best != 1);
    choose_lanes(molecule_, links);
    move_to_lanes(molecule_, links);
    try_other_heights(molecule_, links, other);
    for (const auto& chain : chain_layouts_) {
        if (!is_column(*chain)) {
            continue;
        }
        for (ResidueLayout& layout : chain->residue_layouts) {
            if (layout.first_atom != nullptr) {
                refit_bounds(molecule_, layout);
            }
        }
        fit_chain_bounds(*chain);
    }
}

}  // namespace quorvane
