/*
 * Files each long bond in the squares near it and finds the bonds of a point's square. file()
 * records every square key both in squares_ and, by place, in filed_, so that unfile() can take
 * the place out of just those squares again.
 */
#include "core/structure/layout/long_bond_squares.h"

#include <algorithm>
#include <cmath>

namespace quorvane {
namespace {

// The row fills the high 32 bits and the column the low 32. For example, row 1 and column -1 give
// 0x1FFFFFFFF.
std::uint64_t key_of(std::int64_t row, std::int64_t column) {
    return static_cast<std::uint64_t>(row) << 32 ^ static_cast<std::uint32_t>(column);
}

}  // namespace

void LongBondSquares::file(std::int32_t place, const LineSegment& segment) {
    if (filed_.size() <= static_cast<std::size_t>(place)) {
        filed_.resize(static_cast<std::size_t>(place) + 1);
    }
    std::vector<std::uint64_t>& keys = filed_[static_cast<std::size_t>(place)];
    visit_squares_near(segment, clearance_, kSide, [&](std::int64_t row, std::int64_t column) {
        const std::uint64_t key = key_of(row, column);
        squares_[key].push_back(place);
        keys.push_back(key);
    });
    // squares_[key] may have made a square the cached look-up had found absent, so the cache is
    // dropped.
    last_known_ = false;
}

void LongBondSquares::unfile(std::int32_t place) {
    if (filed_.size() <= static_cast<std::size_t>(place)) {
        return;
    }
    std::vector<std::uint64_t>& keys = filed_[static_cast<std::size_t>(place)];
    for (const std::uint64_t key : keys) {
        std::vector<std::int32_t>& places = squares_[key];
        places.erase(std::find(places.begin(), places.end(), place));
    }
    keys.clear();
}

const std::vector<std::int32_t>* LongBondSquares::square_at(double x, double y) const {
    if (squares_.empty()) {
        return nullptr;
    }
    // floor keeps negative coordinates in their own squares: y = -0.5 gives row -1, not 0.
    const std::uint64_t key = key_of(static_cast<std::int64_t>(std::floor(y / kSide)),
                                     static_cast<std::int64_t>(std::floor(x / kSide)));
    if (!last_known_ || key != last_key_) {
        const auto found = squares_.find(key);
        last_key_ = key;
        last_places_ = found == squares_.end() ? nullptr : &found->second;
        last_known_ = true;
    }
    return last_places_;
}

}  // namespace quorvane
