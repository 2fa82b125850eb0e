#pragma once
// The long bonds of a drawing (crosslinks that run across much of it) near a point. They are kept
// out of the clash grid's unit cells: a bond thousands of units long would be filed in thousands
// of cells, and moved in most of them whenever one of its ends turns. Here each is filed in the
// squares of kSide units that hold a point within clearance of it, a few hundred for the longest,
// and the bonds that may clash with an atom are those of the atom's square.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/structure/layout/line_geometry.h"

namespace quorvane {

class LongBondSquares {
  public:
    static constexpr double kSide = 16.0;

    // `clearance`: the farthest any atom may clash with a bond.
    explicit LongBondSquares(double clearance = 0) : clearance_(clearance) {}

    // Files the bond at `place` (its number among the long bonds) as it lies from `segment`, or
    // takes it out of the squares it was filed in.
    void file(std::int32_t place, const LineSegment& segment);
    void unfile(std::int32_t place);

    // Visits the places of the bonds filed in the square of the point, in the order filed.
    template <class Visit>
    void visit(double x, double y, Visit&& visit) const {
        const std::vector<std::int32_t>* places = square_at(x, y);
        if (places != nullptr) {
            for (const std::int32_t place : *places) {
                visit(place);
            }
        }
    }

  private:
    const std::vector<std::int32_t>* square_at(double x, double y) const;

    double clearance_;
    std::unordered_map<std::uint64_t, std::vector<std::int32_t>> squares_;
    // By place, the squares the bond is filed in.
    std::vector<std::vector<std::uint64_t>> filed_;
    // The square of the latest look-up and what it holds (null for none): the atoms of one
    // move mostly lie in one square. Squares are never erased, so what it points to stays.
    mutable std::uint64_t last_key_ = 0;
    mutable const std::vector<std::int32_t>* last_places_ = nullptr;
    mutable bool last_known_ = false;
};

}  // namespace quorvane
