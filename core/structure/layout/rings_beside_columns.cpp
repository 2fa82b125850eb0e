// A folded ring bridged to a chain drawn as a column, one residue a line, is stacked above the
// column, and its bridges run down along the column to the residues they join: the steps after
// push the lower part of the column aside for them, and two such bridges run along each other.
// A ring drawn beside the column at the height of its bridged residues has short bridges across;
// the drawing is laid out that way too, the ring on either side, and kept where less lies on the
// bonds.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

#include "core/molecule/model/molecule.h"
#include "core/protein/model/protein.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/layout/layout_steps.h"

namespace quorvane {
namespace {

// The ring stands this far from the column's residues beside it.
constexpr double kBesideGap = 2 * kLayoutGap;

// A ring and the column it is bridged to: the heights of the bridged residues on either side.
struct RingOnColumn {
    ChainLayout* ring = nullptr;
    const ChainLayout* column = nullptr;
    std::vector<double> ring_heights;
    std::vector<double> column_heights;
};

// Each ring with the column that holds the most of its bridges' other ends.
std::vector<RingOnColumn> rings_on_columns(MoleculeBuilder& builder) {
    std::vector<RingOnColumn> found;
    for (const auto& ring : builder.chain_layouts()) {
        if (!ring->chain->cyclic()) {
            continue;
        }
        RingOnColumn best;
        for (const auto& column : builder.chain_layouts()) {
            if (!is_column(*column)) {
                continue;
            }
            RingOnColumn pair{ring.get(), column.get(), {}, {}};
            for (const auto& bridge : builder.protein().disulfide_bridges()) {
                for (const auto& [own, far] : {std::pair{bridge->from(), bridge->to()},
                                               std::pair{bridge->to(), bridge->from()}}) {
                    const ResidueLayout& own_layout = builder.residue_layout(*own);
                    const ResidueLayout& far_layout = builder.residue_layout(*far);
                    if (own->chain() == ring->chain && far->chain() == column->chain &&
                        own_layout.amino_atom != nullptr && far_layout.amino_atom != nullptr) {
                        pair.ring_heights.push_back(own_layout.amino_atom->y);
                        pair.column_heights.push_back(far_layout.amino_atom->y);
                    }
                }
            }
            if (pair.column_heights.size() > best.column_heights.size()) {
                best = pair;
            }
        }
        if (best.column != nullptr) {
            found.push_back(best);
        }
    }
    return found;
}

double mean_of(const std::vector<double>& values) {
    double sum = 0;
    for (const double value : values) {
        sum += value;
    }
    return sum / static_cast<double>(values.size());
}

// The column's extent across, of the residues and end groups beside the heights from low to high.
Bounds column_beside(const ChainLayout& column, double low, double high) {
    Bounds box;
    auto add = [&](const Bounds& bounds) {
        if (!is_empty(bounds) && bounds.max_y >= low && bounds.min_y <= high) {
            unite(box, bounds);
        }
    };
    for (const ResidueLayout& layout : column.residue_layouts) {
        add(layout.bounds);
    }
    add(column.terminal_bounds[ChainLayout::kN]);
    add(column.terminal_bounds[ChainLayout::kC]);
    return box;
}

// Moves the ring so that its bridged residues stand, on the whole, at the height given, beside
// the column on the right (side +1) or the left (-1).
void stand_beside(ChainLayout& ring, const ChainLayout& column, double ring_height, double height,
                  int side) {
    const double dy = height - ring_height;
    const Bounds beside = column_beside(column, ring.bounds.min_y + dy - kBesideGap,
                                        ring.bounds.max_y + dy + kBesideGap);
    if (is_empty(beside)) {
        return;
    }
    const double dx = side > 0 ? beside.max_x + kBesideGap - ring.bounds.min_x
                               : beside.min_x - kBesideGap - ring.bounds.max_x;
    ring.translate(dx, dy);
}

}  // namespace

std::vector<std::function<void()>> rings_beside_columns(MoleculeBuilder& builder) {
    std::vector<std::function<void()>> moves;
    for (const RingOnColumn& pair : rings_on_columns(builder)) {
        const double ring_height = mean_of(pair.ring_heights);
        const double height = mean_of(pair.column_heights);
        for (const int side : {1, -1}) {
            moves.emplace_back([pair, ring_height, height, side] {
                stand_beside(*pair.ring, *pair.column, ring_height, height, side);
            });
        }
    }
    return moves;
}

}  // namespace quorvane
