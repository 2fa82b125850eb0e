#include "core/structure/layout/long_bond_neighbours.h"

#include <unordered_map>

namespace quorvane {
namespace {

// The squares in which the atoms near every bond are gathered at first, all at once.
constexpr double kGatherSquare = 16.0;
// The length of the stretches the atoms near a bond are kept in.
constexpr double kStretch = 32.0;
// Atoms that moved near a bond are kept where they lie now; past this many and an eighth of
// the atoms near it (looking at them costs what gathering does, some eight looks on), the
// atoms near it are gathered again.
constexpr std::size_t kFewMoved = 64;

double squared_distance(double x1, double y1, double x2, double y2) {
    return (x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1);
}

std::uint64_t square_key(std::int64_t row, std::int64_t column) {
    return static_cast<std::uint64_t>(row) << 32 ^ static_cast<std::uint32_t>(column);
}

std::int64_t square_of(double value) {
    return static_cast<std::int64_t>(std::floor(value / kGatherSquare));
}

std::size_t stretch_count(const BondLine& line) {
    return static_cast<std::size_t>(std::ceil(std::sqrt(line.length2) / kStretch));
}

std::size_t stretch_of(double along, std::size_t stretches) {
    const double scaled = std::floor(along * static_cast<double>(stretches));
    return static_cast<std::size_t>(std::clamp(scaled, 0.0, static_cast<double>(stretches - 1)));
}

}  // namespace

// Each atom is looked at against the bonds that pass the square it lies in: many long bonds
// side by side would each walk the same atoms otherwise.
LongBondNeighbours::LongBondNeighbours(const Molecule& molecule,
                                       const std::vector<const Bond*>& bonds, double clearance)
    : molecule_(&molecule), clearance_(clearance) {
    if (bonds.empty()) {
        return;
    }
    place_of_.assign(molecule.bonds.size(), -1);
    moved_at_.assign(molecule.atoms.size(), 0);
    std::unordered_map<std::uint64_t, std::vector<std::int32_t>> passing;
    for (const Bond* bond : bonds) {
        const auto place = static_cast<std::int32_t>(neighbourhoods_.size());
        place_of_[static_cast<std::size_t>(bond->index)] = place;
        Neighbourhood& near = neighbourhoods_.emplace_back();
        near.bond = bond;
        start(near);
        visit_squares_near(near.line, reach(), kGatherSquare,
                           [&](std::int64_t row, std::int64_t column) {
                               passing[square_key(row, column)].push_back(place);
                           });
    }
    for (const Atom* atom : molecule.atoms) {
        const auto found = passing.find(square_key(square_of(atom->y), square_of(atom->x)));
        if (found != passing.end()) {
            for (const std::int32_t place : found->second) {
                take(neighbourhoods_[static_cast<std::size_t>(place)], *atom);
            }
        }
    }
    for (Neighbourhood& near : neighbourhoods_) {
        arrange(near);
    }
}

void LongBondNeighbours::start(Neighbourhood& near) const {
    near.line = segment_of(*near.bond);
    near.gathered = moves_;
    near.atoms.clear();
    near.moved.clear();
}

// Where an atom lies from the line: the parameter of its foot on the line drawn on beyond its
// ends, and its signed distance from it (left of the line positive).
LongBondNeighbours::Placed LongBondNeighbours::placed(const Atom& atom, const LineSegment& on) {
    const BondLine line = line_of(on);
    const double x = atom.x - line.ax;
    const double y = atom.y - line.ay;
    const double along = (x * line.dx + y * line.dy) / line.length2;
    const double across = (line.dx * y - line.dy * x) / std::sqrt(line.length2);
    return {atom.index, static_cast<float>(along), static_cast<float>(across)};
}

bool LongBondNeighbours::within_reach(const Atom& atom, const LineSegment& on) const {
    return squared_distance_to(atom.x, atom.y, line_of(on)) <= reach() * reach();
}

void LongBondNeighbours::take(Neighbourhood& near, const Atom& atom) const {
    if (within_reach(atom, near.line)) {
        near.atoms.push_back(placed(atom, near.line));
    }
}

// The atoms in stretches along the line (counted out), each by distance across.
void LongBondNeighbours::arrange(Neighbourhood& near) {
    const std::size_t stretches = stretch_count(line_of(near.line));
    near.stretches.assign(stretches + 1, 0);
    std::vector<std::uint32_t>& stretch = stretch_scratch_;
    stretch.clear();
    for (const Placed& placed : near.atoms) {
        stretch.push_back(static_cast<std::uint32_t>(stretch_of(placed.along, stretches)));
        ++near.stretches[stretch.back() + 1];
    }
    for (std::size_t k = 1; k <= stretches; ++k) {
        near.stretches[k] += near.stretches[k - 1];
    }
    std::vector<Placed>& sorted = placed_scratch_;
    sorted.resize(near.atoms.size());
    std::vector<std::int32_t> next(near.stretches.begin(), near.stretches.end() - 1);
    for (std::size_t i = 0; i < near.atoms.size(); ++i) {
        sorted[static_cast<std::size_t>(next[stretch[i]]++)] = near.atoms[i];
    }
    near.atoms.swap(sorted);
    for (std::size_t k = 0; k < stretches; ++k) {
        std::sort(near.atoms.begin() + near.stretches[k],
                  near.atoms.begin() + near.stretches[k + 1],
                  [](const Placed& a, const Placed& b) { return a.across < b.across; });
    }
}

// The bond's ends lie d1 and d2 from where they lay (at most kSwing), of which b1 and b2
// across the line they lay on: its point at parameter s lies (1 - s) b1 + s b2 across from
// that line. The point of it nearest to an atom within clearance c lies within (c + swing) /
// length of the atom's parameter, where it lies at most |b2 - b1| (c + swing) / length further
// across than at the atom's parameter. So an atom farther across from the bond's course than c
// and that cannot clash with it; the others are found by their distance across in each
// stretch.
bool LongBondNeighbours::course_of(const Bond& bond, Course& course) const {
    if (place_of_.empty() || place_of_[static_cast<std::size_t>(bond.index)] < 0) {
        return false;
    }
    const Neighbourhood& near =
        neighbourhoods_[static_cast<std::size_t>(place_of_[static_cast<std::size_t>(bond.index)])];
    const double dx1 = bond.atom1->x - near.line.x1;
    const double dy1 = bond.atom1->y - near.line.y1;
    const double dx2 = bond.atom2->x - near.line.x2;
    const double dy2 = bond.atom2->y - near.line.y2;
    const double swing2 = std::max(dx1 * dx1 + dy1 * dy1, dx2 * dx2 + dy2 * dy2);
    if (swing2 > kSwing * kSwing) {
        return false;
    }
    const BondLine was = line_of(near.line);
    const double length = std::sqrt(was.length2);
    const double nx = -was.dy / length;
    const double ny = was.dx / length;
    course.near = &near;
    course.b1 = dx1 * nx + dy1 * ny;
    course.b2 = dx2 * nx + dy2 * ny;
    // With room for the rounding of the placements, kept as floats.
    course.margin = (clearance_ + std::sqrt(swing2)) / length + 1e-6;
    course.room = clearance_ + std::fabs(course.b2 - course.b1) * course.margin + 1e-3;
    return true;
}

std::vector<std::size_t> LongBondNeighbours::moved(const std::vector<int>& atoms) {
    std::vector<std::size_t> again;
    if (neighbourhoods_.empty()) {
        return again;
    }
    ++moves_;
    for (const int index : atoms) {
        moved_at_[static_cast<std::size_t>(index)] = moves_;
    }
    const double drift2 = (kSwing / 2) * (kSwing / 2);
    for (std::size_t place = 0; place < neighbourhoods_.size(); ++place) {
        Neighbourhood& near = neighbourhoods_[place];
        for (const int index : atoms) {
            const Atom& atom = *molecule_->atoms[static_cast<std::size_t>(index)];
            const auto listed = std::lower_bound(
                near.moved.begin(), near.moved.end(), index,
                [](const Placed& placed, int atom_index) { return placed.atom < atom_index; });
            if (listed != near.moved.end() && listed->atom == index) {
                *listed = placed(atom, near.line);
            } else if (within_reach(atom, near.line)) {
                near.moved.insert(listed, placed(atom, near.line));
            }
        }
        const Bond& bond = *near.bond;
        // An end that moved half its swing, or many atoms that moved: gathered again.
        if (near.moved.size() > kFewMoved + near.atoms.size() / 8 ||
            squared_distance(bond.atom1->x, bond.atom1->y, near.line.x1, near.line.y1) > drift2 ||
            squared_distance(bond.atom2->x, bond.atom2->y, near.line.x2, near.line.y2) > drift2) {
            again.push_back(place);
        }
    }
    return again;
}

void LongBondNeighbours::gather_again(std::size_t place, const std::vector<int>& candidates) {
    Neighbourhood& near = neighbourhoods_[place];
    start(near);
    for (const int index : candidates) {
        take(near, *molecule_->atoms[static_cast<std::size_t>(index)]);
    }
    arrange(near);
}

}  // namespace quorvane
