#include "core/formats/kivrel/kivrel_alignment.h"

#include <cstddef>
#include <cstdlib>

namespace quorvane {

CommonRun longest_common_run(const std::vector<int>& query, int x0, int x1,
                             const std::vector<int>& reference, int y0, int y1) {
    CommonRun best;
    if (x0 > x1 || y0 > y1) {
        return best;
    }
    // run[y - y0]: the length of the equal run that starts at (x, y), filled from the end of
    // the query range backwards, so that run[y - y0 + 1] still holds the run at (x + 1, y + 1).
    const std::size_t width = static_cast<std::size_t>(y1 - y0 + 1);
    std::vector<int> run(width + 1, 0);
    int best_distance = 0;
    for (int x = x1; x >= x0; --x) {
        const int token = query[static_cast<std::size_t>(x)];
        // Rising y reads run[j + 1] before this row overwrites it.
        for (int y = y0; y <= y1; ++y) {
            const std::size_t j = static_cast<std::size_t>(y - y0);
            const int length = token == reference[static_cast<std::size_t>(y)] ? 1 + run[j + 1] : 0;
            run[j] = length;
            if (length == 0 || length < best.length) {
                continue;
            }
            const int distance = std::abs(x - y);
            // Rows come in falling x, so of two equal candidates the one of a later row, or
            // the first one within a row, is the earlier in (x, y) order.
            if (length > best.length || distance < best_distance ||
                (distance == best_distance && x < best.query_position)) {
                best = {length, x, y};
                best_distance = distance;
            }
        }
    }
    return best;
}

}  // namespace quorvane
