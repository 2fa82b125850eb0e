#pragma once
// Points and bounding boxes of two-dimensional molecule coordinates (y up).

#include <limits>

namespace quorvane {

struct Point {
    double x = 0;
    double y = 0;
};

// A default box is empty: its minima sit above any point and its maxima below,
// so the first extend_bounds makes it that point.
struct Bounds {
    double min_x = std::numeric_limits<double>::max();
    double max_x = std::numeric_limits<double>::lowest();
    double min_y = std::numeric_limits<double>::max();
    double max_y = std::numeric_limits<double>::lowest();
};

// Grows the box to include the point.
inline void extend_bounds(Bounds& bounds, double x, double y) {
    if (x < bounds.min_x) {
        bounds.min_x = x;
    }
    if (x > bounds.max_x) {
        bounds.max_x = x;
    }
    if (y < bounds.min_y) {
        bounds.min_y = y;
    }
    if (y > bounds.max_y) {
        bounds.max_y = y;
    }
}

}  // namespace quorvane
