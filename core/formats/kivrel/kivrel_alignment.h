#pragma once
// The search the Kivrel difference aligns chains with: the longest run of equal residues of
// two sequences, each residue given as a token that equals another exactly when the residues
// are equal.

#include <vector>

namespace quorvane {

struct CommonRun {
    int length = 0;
    int query_position = -1;
    int reference_position = -1;
};

// The longest common run within query[x0..x1] and reference[y0..y1] (inclusive ranges; an
// empty range finds nothing). Of equally long runs the one on the diagonal nearest the main
// one wins (smallest |x - y|), then the first in (x, y) order. Length 0 and positions -1 when
// the ranges share no token. Time (x1 - x0 + 1)(y1 - y0 + 1), memory y1 - y0 + 1.
CommonRun longest_common_run(const std::vector<int>& query, int x0, int x1,
                             const std::vector<int>& reference, int y0, int y1);

}  // namespace quorvane
