#pragma once
// The atoms near each long bond of a drawing (a crosslink that runs across much of it), so
// that a try of a move of one of the bond's ends looks at the few atoms that can come near the
// bond rather than at every cell along it: a long bond passes thousands of atoms, and the ends
// of the bridges of a large protein are tried thousands of times.
//
// The atoms are gathered along the bond as it lay, wide enough for either end to swing some
// way, each with where it lies from that line; they are kept in stretches along the line, by
// their distance across within a stretch, so that those near the bond's new course are found
// by a search in each stretch. An atom that moves afterwards is kept where it lies now instead,
// and the atoms near a bond are gathered again when an end moved far or many atoms moved.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/molecule/model/molecule.h"
#include "core/structure/layout/line_geometry.h"

namespace quorvane {

class LongBondNeighbours {
  public:
    // How far an end of a bond may move from where it lay when the atoms near the bond were
    // gathered, for them to hold every atom that may clash with it: a residue mirrored about
    // its backbone takes a cysteine's sulfur about four units across. The atoms within `reach`
    // (the largest clearance and the swing) are gathered.
    static constexpr double kSwing = 4.5;

    LongBondNeighbours() = default;
    // The atoms near each of the bonds, gathered from all the molecule's atoms. `clearance` is
    // the farthest any atom may clash with a bond.
    LongBondNeighbours(const Molecule& molecule, const std::vector<const Bond*>& bonds,
                       double clearance);

    double reach() const { return clearance_ + kSwing; }

    // Visits (by index) the atoms that may lie within clearance of the bond as it lies now
    // and that do not move (`moving`, by index), until `visit` returns false; false, visiting
    // none, when the bond is not one of these or an end of it lies more than kSwing from where
    // it lay when its atoms were gathered.
    template <class Visit>
    bool visit_near(const Bond& bond, const std::vector<char>& moving, Visit&& visit) const;

    // After the atoms moved (by index): the bonds (their places among these) whose atoms are
    // to be gathered again, through gather_again().
    std::vector<std::size_t> moved(const std::vector<int>& atoms);
    const Bond& bond(std::size_t place) const { return *neighbourhoods_[place].bond; }
    // The atoms near the bond as it lies now, out of `candidates` (by index), which hold every
    // atom within reach() of it.
    void gather_again(std::size_t place, const std::vector<int>& candidates);

  private:
    struct Placed {
        int atom;
        float along;   // the parameter of its foot on the line (0 and 1 at the ends)
        float across;  // its signed distance from the line
    };
    struct Neighbourhood {
        const Bond* bond = nullptr;
        LineSegment line{};  // where the bond lay when its atoms were gathered
        std::uint64_t gathered = 0;
        std::vector<Placed> atoms;
        std::vector<std::int32_t> stretches;  // where each stretch begins, then the end
        std::vector<Placed> moved;            // atoms near it that moved since, by index
    };

    // Where a bond runs from the line its atoms were placed from: its ends b1 and b2 across it,
    // how far the parameter of an atom within clearance of it may lie beyond an end
    // (`margin`), and how far across from the bond's course it may lie (`room`).
    struct Course {
        const Neighbourhood* near;
        double b1;
        double b2;
        double margin;
        double room;
    };
    bool course_of(const Bond& bond, Course& course) const;
    static Placed placed(const Atom& atom, const LineSegment& on);
    bool within_reach(const Atom& atom, const LineSegment& on) const;
    void start(Neighbourhood& near) const;
    void take(Neighbourhood& near, const Atom& atom) const;
    void arrange(Neighbourhood& near);

    const Molecule* molecule_ = nullptr;
    double clearance_ = 0;
    std::vector<Neighbourhood> neighbourhoods_;
    // By bond index, its place among neighbourhoods_; -1 for none.
    std::vector<std::int32_t> place_of_;
    // By atom index, the count of moves when it last moved; the count of moves so far.
    std::vector<std::uint64_t> moved_at_;
    std::uint64_t moves_ = 0;
    std::vector<std::uint32_t> stretch_scratch_;
    std::vector<Placed> placed_scratch_;
};

template <class Visit>
bool LongBondNeighbours::visit_near(const Bond& bond, const std::vector<char>& moving,
                                    Visit&& visit) const {
    Course course{};
    if (!course_of(bond, course)) {
        return false;
    }
    const Neighbourhood& near = *course.near;
    const double slope = course.b2 - course.b1;
    const auto may_clash = [&](const Placed& placed) {
        const double along = std::clamp(static_cast<double>(placed.along), 0.0, 1.0);
        return std::fabs(placed.along - along) <= course.margin &&
               std::fabs(placed.across - (course.b1 + slope * along)) <= course.room &&
               !moving[static_cast<std::size_t>(placed.atom)];
    };
    const std::size_t stretches = near.stretches.size() - 1;
    for (std::size_t k = 0; k < stretches; ++k) {
        // Those beyond the ends lie in the first and the last stretch.
        const double from =
            course.b1 + slope * static_cast<double>(k) / static_cast<double>(stretches);
        const double to =
            course.b1 + slope * static_cast<double>(k + 1) / static_cast<double>(stretches);
        const auto last = near.atoms.begin() + near.stretches[k + 1];
        auto placed = std::lower_bound(
            near.atoms.begin() + near.stretches[k], last, std::min(from, to) - course.room,
            [](const Placed& held, double across) { return held.across < across; });
        for (; placed != last && placed->across <= std::max(from, to) + course.room; ++placed) {
            if (may_clash(*placed) &&
                moved_at_[static_cast<std::size_t>(placed->atom)] <= near.gathered &&
                !visit(placed->atom)) {
                return true;
            }
        }
    }
    for (const Placed& placed : near.moved) {
        if (may_clash(placed) && !visit(placed.atom)) {
            return true;
        }
    }
    return true;
}

}  // namespace quorvane
