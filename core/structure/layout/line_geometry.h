#pragma once
// Lines between two points as the clash grid measures them: the distance from a point to a
// bond, and the squares along a line that the points near it lie in.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/molecule/model/molecule.h"

namespace quorvane {

// A line from (x1, y1) to (x2, y2).
struct LineSegment {
    double x1;
    double y1;
    double x2;
    double y2;
};

// A line as the distance to it is figured, so that one line measured against many points is
// read once.
struct BondLine {
    double ax;
    double ay;
    double dx;
    double dy;
    double length2;
};

inline LineSegment segment_of(const Bond& bond) {
    return {bond.atom1->x, bond.atom1->y, bond.atom2->x, bond.atom2->y};
}

inline BondLine line_of(const LineSegment& segment) {
    const double dx = segment.x2 - segment.x1;
    const double dy = segment.y2 - segment.y1;
    return {segment.x1, segment.y1, dx, dy, dx * dx + dy * dy};
}

inline BondLine line_of(const Bond& bond) {
    return line_of(segment_of(bond));
}

// The squared distance from a point to the line's nearest point between its ends.
inline double squared_distance_to(double x, double y, const BondLine& line) {
    double t =
        line.length2 > 0 ? ((x - line.ax) * line.dx + (y - line.ay) * line.dy) / line.length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = x - (line.ax + t * line.dx);
    const double ey = y - (line.ay + t * line.dy);
    return ex * ex + ey * ey;
}

// Every square of `side` units (square k of a row or column from k side to (k + 1) side) that
// a point within `reach` of the segment can lie in, by row and column: column by column of
// squares along the segment's major axis, the squares across that hold the segment's course
// over the column widened by the reach on all sides, so that a long slanted segment costs its
// length.
template <class Visit>
void visit_squares_near(const LineSegment& segment, double reach, double side, Visit&& visit) {
    const bool steep = std::fabs(segment.y2 - segment.y1) > std::fabs(segment.x2 - segment.x1);
    const double u1 = steep ? segment.y1 : segment.x1;
    const double v1 = steep ? segment.x1 : segment.y1;
    const double u2 = steep ? segment.y2 : segment.x2;
    const double v2 = steep ? segment.x2 : segment.y2;
    const double low_u = std::min(u1, u2);
    const double high_u = std::max(u1, u2);
    const auto v_at = [&](double u) {
        const double clamped = std::clamp(u, low_u, high_u);
        return u2 == u1 ? v1 : v1 + (v2 - v1) * (clamped - u1) / (u2 - u1);
    };
    const auto square = [&](double value) {
        return static_cast<std::int64_t>(std::floor(value / side));
    };
    for (std::int64_t along = square(low_u - reach); along <= square(high_u + reach); ++along) {
        const double left = static_cast<double>(along) * side;
        const double a = v_at(left - reach);
        const double b = v_at(left + side + reach);
        for (std::int64_t across = square(std::min(a, b) - reach);
             across <= square(std::max(a, b) + reach); ++across) {
            if (steep) {
                visit(along, across);
            } else {
                visit(across, along);
            }
        }
    }
}

}  // namespace quorvane
