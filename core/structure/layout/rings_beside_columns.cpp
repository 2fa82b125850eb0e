// A folded ring bridged to a chain drawn as a column, one residue a line, is stacked above the
// column, and its bridges run down along the column to the residues they join: the steps after
// push the lower part of the column aside for them, and two such bridges run along each other.
// A ring drawn beside the column at the height of its bridged residues has short bridges across;
// the drawing is laid out that way too, the ring on either side, and kept where less lies on the
// bonds.

#include <algorithm>
#include <array>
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
// The ring's bridged residues stand at the height of the column's, or this far above or below:
// a bridge straight across would run along the ring's row.
constexpr std::array<double, 3> kHeightsAbove = {0, 1.5, -1.5};
// Beyond any drawing.
constexpr double kFar = 1e9;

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

// The extent of the atoms of a chain's residues and end groups, of those between the heights
// from low to high only.
Bounds atoms_between(const Molecule& molecule, const ChainLayout& chain, double low, double high) {
    Bounds box;
    auto add = [&](const Atom* first, const Atom* last) {
        if (first == nullptr) {
            return;
        }
        for (int i = first->index; i <= last->index; ++i) {
            const Atom& atom = *molecule.atoms[static_cast<std::size_t>(i)];
            if (atom.y >= low && atom.y <= high) {
                extend_bounds(box, atom.x, atom.y);
            }
        }
    };
    for (const ResidueLayout& layout : chain.residue_layouts) {
        add(layout.first_atom, layout.last_atom);
    }
    for (const int end : {ChainLayout::kN, ChainLayout::kC}) {
        add(chain.terminal_first_atom[end], chain.terminal_last_atom[end]);
    }
    return box;
}

// Moves the ring so that its bridged residues stand, on the whole, at the height given, beside
// the column on the right (side +1) or the left (-1).
void stand_beside(const Molecule& molecule, ChainLayout& ring, const ChainLayout& column,
                  double ring_height, double height, int side) {
    const double dy = height - ring_height;
    const Bounds own = atoms_between(molecule, ring, -kFar, kFar);
    const Bounds beside =
        atoms_between(molecule, column, own.min_y + dy - kBesideGap, own.max_y + dy + kBesideGap);
    if (is_empty(own) || is_empty(beside)) {
        return;
    }
    const double dx =
        side > 0 ? beside.max_x + kBesideGap - own.min_x : beside.min_x - kBesideGap - own.max_x;
    ring.translate(dx, dy);
}

}  // namespace

std::vector<std::function<void()>> rings_beside_columns(MoleculeBuilder& builder) {
    std::vector<std::function<void()>> moves;
    for (const RingOnColumn& pair : rings_on_columns(builder)) {
        const double ring_height = mean_of(pair.ring_heights);
        const double height = mean_of(pair.column_heights);
        for (const double above : kHeightsAbove) {
            for (const int side : {1, -1}) {
                moves.emplace_back([&builder, pair, ring_height, height, above, side] {
                    stand_beside(builder.molecule(), *pair.ring, *pair.column, ring_height,
                                 height + above, side);
                });
            }
        }
    }
    return moves;
}

}  // namespace quorvane
