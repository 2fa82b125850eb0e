// Arranging the built molecule: rows, folded cyclic chains, turned cysteines, stacked chains,
// and clashes cleared last.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/errors.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/model/protein.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/errors.h"
#include "core/structure/layout/clash_grid.h"
#include "core/structure/layout/clash_removal.h"
#include "core/structure/layout/layout_steps.h"

namespace quorvane {
namespace {

const std::string kAlreadyLaidOut = "Molecule already layed out.";
const std::string kResiduesPerLine = "'residues-per-line' must be >= 1.";

// A chain closer than this to its stacked place stays where it is.
constexpr double kStackTolerance = 0.1;
constexpr double kUnitsPerCoordinate = 100.0;

Bounds moved(Bounds bounds, double dx, double dy) {
    if (!is_empty(bounds)) {
        bounds.min_x += dx;
        bounds.max_x += dx;
        bounds.min_y += dy;
        bounds.max_y += dy;
    }
    return bounds;
}

void mirror_x(Bounds& bounds, double x0) {
    if (is_empty(bounds)) {
        return;
    }
    const double low = 2 * x0 - bounds.max_x;
    bounds.max_x = 2 * x0 - bounds.min_x;
    bounds.min_x = low;
}

// A box without height gets some on all four sides.
void pad_if_flat(Bounds& bounds) {
    if (!is_empty(bounds) && bounds.max_y - bounds.min_y == 0) {
        bounds.min_x -= kFlatBoxPadding;
        bounds.max_x += kFlatBoxPadding;
        bounds.min_y -= kFlatBoxPadding;
        bounds.max_y += kFlatBoxPadding;
    }
}

double height(const Bounds& bounds) {
    return bounds.max_y - bounds.min_y;
}

// The lowest and highest residue circle centres of the residues from `from` to `to`, if any.
std::optional<std::array<double, 2>> circle_heights(const std::vector<ResidueLayout>& layouts,
                                                    std::size_t from, std::size_t to) {
    std::optional<std::array<double, 2>> heights;
    for (std::size_t i = from; i < to; ++i) {
        const Atom* point = layouts[i].amino_atom;
        if (!layouts[i].expanded && point != nullptr) {
            const std::array<double, 2> low_high =
                heights.value_or(std::array<double, 2>{point->y, point->y});
            heights = {std::min(low_high[0], point->y), std::max(low_high[1], point->y)};
        }
    }
    return heights;
}

// How far down the bottom row of a folded ring moves (`e`, negative, from the rows' boxes). Where
// the top row's sites stand up and the bottom row's are turned down toward a later chain, both
// boxes have height and leave the circles out: the rows came so near that the circles of each lay
// on the bonds of the other. The rows then keep the distance the rows of a flat ring have, their
// circles counted in their boxes; other rings keep theirs.
double bottom_row_off_top_bonds(const std::vector<ResidueLayout>& r, std::size_t p, std::size_t s,
                                std::size_t bottom_end, double e) {
    const auto top_circles = circle_heights(r, 0, p + 1);
    const auto bottom_circles = circle_heights(r, s, bottom_end + 1);
    if (!top_circles || !bottom_circles ||
        (*top_circles)[0] - ((*bottom_circles)[1] + e) >= kCircleOnBondClearance) {
        return e;
    }
    const double circles_apart = (*top_circles)[0] - (*bottom_circles)[1] - 2 * kFlatBoxPadding;
    return std::min(e, circles_apart - kLayoutGap);
}

// The bonds that join the residues of a folded ring, the one that closes it included.
std::vector<const Bond*> ring_joins(const std::vector<ResidueLayout>& r) {
    std::vector<const Bond*> joins;
    for (std::size_t k = 0; k < r.size(); ++k) {
        const Atom* acid = r[k].acid_atom;
        const Atom* amino = r[(k + 1) % r.size()].amino_atom;
        if (acid == nullptr || amino == nullptr) {
            continue;
        }
        for (const Bond* bond : acid->bonds) {
            if (bond->other_atom(acid) == amino) {
                joins.push_back(bond);
            }
        }
    }
    return joins;
}

int crossings(const Molecule& molecule, const ResidueLayout& layout,
              const std::vector<const Bond*>& joins) {
    int count = 0;
    for (int i = layout.first_bond->index; i <= layout.last_bond->index; ++i) {
        for (const Bond* join : joins) {
            count += bonds_cross(*molecule.bonds[static_cast<std::size_t>(i)], *join) ? 1 : 0;
        }
    }
    return count;
}

// The bonds that join the rows of a folded ring run across its middle; a residue whose side
// chain reaches into their way is drawn mirrored about its backbone where that crosses fewer
// of them. The box of the ring grows by what moved.
void clear_ring_joins(Molecule& molecule, std::vector<ResidueLayout>& r, Bounds& box) {
    const std::vector<const Bond*> joins = ring_joins(r);
    for (ResidueLayout& layout : r) {
        if (!layout.expanded || layout.first_bond == nullptr || layout.amino_atom == nullptr ||
            layout.acid_atom == nullptr || layout.amino_atom == layout.acid_atom) {
            continue;
        }
        const int before = crossings(molecule, layout, joins);
        if (before == 0) {
            continue;
        }
        const ResiduePlaces places = residue_places(molecule, layout);
        mirror_about_backbone(molecule, layout);
        if (crossings(molecule, layout, joins) < before) {
            unite(box, layout.bounds);
            continue;
        }
        put_back_mirrored(molecule, layout, places);
    }
}

// A digest of where the atoms lie, which changes when any moves.
std::uint64_t places_digest(const Molecule& molecule) {
    std::uint64_t digest = 0;
    for (const Atom* atom : molecule.atoms) {
        digest = (digest ^ std::bit_cast<std::uint64_t>(atom->x)) * 0x9E3779B97F4A7C15ULL;
        digest = (digest ^ std::bit_cast<std::uint64_t>(atom->y)) * 0xC2B2AE3D27D4EB4FULL;
    }
    return digest;
}

}  // namespace

bool bonds_cross(const Bond& a, const Bond& b) {
    if (a.atom1 == b.atom1 || a.atom1 == b.atom2 || a.atom2 == b.atom1 || a.atom2 == b.atom2) {
        return false;
    }
    auto side = [](const Atom* from, const Atom* to, const Atom* point) {
        return (to->x - from->x) * (point->y - from->y) - (to->y - from->y) * (point->x - from->x);
    };
    const double a1 = side(a.atom1, a.atom2, b.atom1);
    const double a2 = side(a.atom1, a.atom2, b.atom2);
    const double b1 = side(b.atom1, b.atom2, a.atom1);
    const double b2 = side(b.atom1, b.atom2, a.atom2);
    return a1 * a2 < 0 && b1 * b2 < 0;
}

void mirror_about_backbone(Molecule& molecule, ResidueLayout& layout) {
    const Atom& a = *layout.amino_atom;
    const Atom& b = *layout.acid_atom;
    if (&a == &b) {
        molecule.flip_atoms_y(a.y, layout.first_atom->index, layout.last_atom->index);
        mirror_y(layout.bounds, a.y);
        layout.flipped = !layout.flipped;
        return;
    }
    const double ux = b.x - a.x;
    const double uy = b.y - a.y;
    const double length2 = ux * ux + uy * uy;
    const double ax = a.x;
    const double ay = a.y;
    Bounds box;
    for (int i = layout.first_atom->index; i <= layout.last_atom->index; ++i) {
        Atom& moved = *molecule.atoms[static_cast<std::size_t>(i)];
        const double t = ((moved.x - ax) * ux + (moved.y - ay) * uy) / length2;
        moved.x = 2 * (ax + t * ux) - moved.x;
        moved.y = 2 * (ay + t * uy) - moved.y;
        extend_bounds(box, moved.x, moved.y);
    }
    molecule.flip_bonds(layout.first_bond->index, layout.last_bond->index);
    layout.bounds = box;
    layout.flipped = !layout.flipped;
}

ResiduePlaces residue_places(const Molecule& molecule, const ResidueLayout& layout) {
    ResiduePlaces places{{}, layout.bounds};
    for (int i = layout.first_atom->index; i <= layout.last_atom->index; ++i) {
        places.atoms.push_back({molecule.atoms[static_cast<std::size_t>(i)]->x,
                                molecule.atoms[static_cast<std::size_t>(i)]->y});
    }
    return places;
}

void put_back_mirrored(Molecule& molecule, ResidueLayout& layout, const ResiduePlaces& places) {
    for (std::size_t i = 0; i < places.atoms.size(); ++i) {
        Atom& atom = *molecule.atoms[static_cast<std::size_t>(layout.first_atom->index) + i];
        atom.x = places.atoms[i].x;
        atom.y = places.atoms[i].y;
    }
    molecule.flip_bonds(layout.first_bond->index, layout.last_bond->index);
    layout.bounds = places.bounds;
    layout.flipped = !layout.flipped;
}

// The top row runs to the residue nearest the middle of the long row.
std::size_t top_row_end(const std::vector<ResidueLayout>& r) {
    const std::size_t last = r.size() - 1;
    const double mid = r[last].acid_atom->x * 0.5 - 0.02;
    std::size_t p = r.size() / 2;
    while (r[p].acid_atom->x < mid && p != last) {
        ++p;
    }
    while (r[p].acid_atom->x > mid && p != 0) {
        --p;
    }
    return p;
}

void MoleculeBuilder::layout(int residues_per_line, int max_x_coordinate) {
    throw_unless<MoleculeBuilderError>(!laid_out_, kAlreadyLaidOut);
    if (!built_) {
        build();
    }
    if (chain_layouts_.empty()) {
        return;
    }
    if (residues_per_line != kNoLimit || max_x_coordinate != kNoLimit) {
        throw_unless<MoleculeBuilderError>(residues_per_line >= 1, kResiduesPerLine);
        wrap_rows(residues_per_line, max_x_coordinate);
    }
    if (mode_ != ExpansionMode::kAll) {
        turn_bridged_cysteines();
    }
    const bool nested = any_nested_row_links(*protein_, chain_layouts_);
    const bool paired = nested || any_paired_row_links(*protein_, chain_layouts_);
    const bool bracketed = any_bracket_over_row_links(*protein_, chain_layouts_);
    if (!any_row_links(*protein_, chain_layouts_)) {
        arrange_rows_and_crosslinks();
        laid_out_ = true;
        return;
    }
    // Crosslinks of a linear chain between the same two wrapped rows, one within the other's
    // span, from neighbouring sites meet at one point between the rows, where the rows opened for
    // them later may leave them along each other; a link within a row on the side toward which
    // a link between rows leaves a residue it spans crosses that link, and the clearing of
    // clashes may turn the site back over its own residue. Where the drawing leaves links along
    // each other or atoms on them, it is made again the other ways, each kept where it leaves less
    // on the bonds.
    auto drawn_as = [this](LinkDrawing way) {
        return [this, way] {
            link_drawing_ = way;
            arrange_rows_and_crosslinks();
            link_drawing_ = LinkDrawing{};
        };
    };
    std::vector<std::function<void()>> others;
    if (nested) {
        others.push_back(drawn_as({true, true, false}));
        others.push_back(drawn_as({true, false, false}));
    }
    if (paired) {
        others.push_back(drawn_as({false, true, false}));
    }
    if (bracketed) {
        others.push_back(drawn_as({nested, paired, true}));
    }
    others.push_back(drawn_as({false, false, false, true}));
    keep_best_drawing(
        molecule_, chain_layouts_, [this] { arrange_rows_and_crosslinks(); },
        [this] { return any_links_crowded(molecule_, *protein_, chain_layouts_); }, others);
    laid_out_ = true;
}

void MoleculeBuilder::arrange_rows_and_crosslinks() {
    separate_crosslinks();
    stack_chains();
    // A ring bridged to a column is laid out beside the column too
    // (layout/rings_beside_columns.cpp).
    keep_best_start(
        molecule_, chain_layouts_, [this] { clear_and_settle_crosslinks(); },
        rings_beside_columns(*this));
}

void MoleculeBuilder::clear_and_settle_crosslinks() {
    const bool circles_may_lie_on_bonds = remove_clashes(*this);
    // The crosslink steps may move residues onto side chains' bonds.
    const std::uint64_t placed = circles_may_lie_on_bonds ? 0 : places_digest(molecule_);
    const std::vector<Point> before_gaps = places_if_columns(molecule_, chain_layouts_);
    reopen_crosslink_rows();
    close_column_gaps(before_gaps);
    clear_column_peptide_bonds();
    turn_column_ring_residues();
    // The clearings of circles and of bridges weigh clashes alone, blind to the crosslinks and row
    // joins the steps before laid out.
    if (circles_may_lie_on_bonds || places_digest(molecule_) != placed) {
        keep_unless_more_on_bonds(molecule_, chain_layouts_,
                                  [this] { clear_circles_off_bonds(*this); });
    }
    keep_unless_more_on_bonds(molecule_, chain_layouts_,
                              [this] { clear_atoms_off_long_bridges(*this); });
    settle_ring_links(molecule_, chain_layouts_);
    slide_rings_along_bridges(*this);
    keep_unless_more_on_bonds(molecule_, chain_layouts_, [this] {
        turn_crosslink_sites_off_bonds(molecule_, chain_layouts_);
    });
}

void MoleculeBuilder::wrap_rows(int residues_per_line, int max_x_coordinate) {
    const bool count_limited = residues_per_line != kNoLimit;
    const bool width_limited = max_x_coordinate != kNoLimit;
    const double limit = max_x_coordinate / kUnitsPerCoordinate;
    const double x0 = chain_layouts_.front()->first_residue_layout->amino_atom->x;
    for (const auto& chain_layout : chain_layouts_) {
        if (chain_layout->chain->cyclic()) {
            continue;
        }
        ChainLayout& chain = *chain_layout;
        std::vector<ResidueLayout>& layouts = chain.residue_layouts;
        const std::size_t n = layouts.size();
        Bounds chain_box;
        double bottom = 0;
        bool any_moved = false;
        for (std::size_t q = 0; q < n;) {
            std::size_t end = n;
            if (count_limited) {
                end = q + std::min(static_cast<std::size_t>(residues_per_line), n - q);
            }
            if (width_limited) {
                const double offset = layouts[q].amino_atom->x - x0;
                for (std::size_t k = q + 1; k < end; ++k) {
                    if (layouts[k].bounds.max_x - offset > limit) {
                        end = k;
                        break;
                    }
                }
            }
            if (q == 0) {
                Bounds first_row = chain.terminal_bounds[ChainLayout::kN];
                unite(first_row, row_box(layouts, 0, end));
                chain_box = first_row;
                bottom = first_row.min_y;
                q = end;
                continue;
            }
            Bounds row = row_box(layouts, q, end);
            const bool last_row = end == n;
            bool terminal_apart = false;
            if (last_row) {
                const Bounds& terminal = chain.terminal_bounds[ChainLayout::kC];
                terminal_apart = width_limited && (x0 - row.min_x) + terminal.max_x > limit;
                if (!terminal_apart) {
                    unite(row, terminal);
                }
            }
            const double dx = x0 - row.min_x;
            const double dy = bottom - row.max_y - kLayoutGap;
            for (std::size_t k = q; k < end; ++k) {
                layouts[k].translate(dx, dy);
            }
            Bounds moved_row = moved(row, dx, dy);
            if (last_row) {
                if (terminal_apart) {
                    const Bounds& terminal = chain.terminal_bounds[ChainLayout::kC];
                    translate_terminal(chain, ChainLayout::kC, x0 - terminal.min_x,
                                       moved_row.min_y - terminal.max_y - kLayoutGap);
                    unite(moved_row, chain.terminal_bounds[ChainLayout::kC]);
                } else {
                    translate_terminal(chain, ChainLayout::kC, dx, dy);
                }
            }
            unite(chain_box, moved_row);
            bottom = moved_row.min_y;
            any_moved = true;
            q = end;
        }
        if (any_moved) {
            chain.bounds = chain_box;
        }
    }
}

void MoleculeBuilder::turn_bridged_cysteines() {
    for (const auto& bridge : protein_->disulfide_bridges()) {
        if (bridge->from()->chain()->index() >= bridge->to()->chain()->index()) {
            continue;
        }
        ResidueLayout& layout = residue_layout(*bridge->from());
        if (layout.expanded || layout.first_atom == nullptr) {
            continue;
        }
        // The chalcogen then points down, toward the later chain.
        const double y0 = layout.first_atom->y;
        molecule_.flip_atoms_y(y0, layout.first_atom->index, layout.last_atom->index);
        mirror_y(layout.bounds, y0);
        layout.flipped = true;
        ChainLayout& chain =
            *chain_layouts_[static_cast<std::size_t>(bridge->from()->chain()->index())];
        extend_bounds(chain.bounds, layout.last_atom->x, layout.last_atom->y);
    }
}

void MoleculeBuilder::stack_chains() {
    for (std::size_t i = 0; i < chain_layouts_.size(); ++i) {
        ChainLayout& chain = *chain_layouts_[i];
        if (chain.chain->cyclic()) {
            fold_cyclic_chain(chain);
        }
        if (!is_empty(chain.bounds) && height(chain.bounds) == 0) {
            chain.bounds.min_y -= kFlatBoxPadding;
            chain.bounds.max_y += kFlatBoxPadding;
        }
        if (i == 0) {
            continue;
        }
        const double dy = chain_layouts_[i - 1]->bounds.min_y - chain.bounds.max_y - kLayoutGap;
        if (std::fabs(dy) >= kStackTolerance) {
            chain.translate(0, dy);
        }
    }
}

void MoleculeBuilder::turn_residue(ResidueLayout& layout, bool flipped) {
    if (layout.first_atom == nullptr) {
        return;
    }
    const int first = layout.first_atom->index;
    const int last = layout.last_atom->index;
    const Point center{layout.amino_atom->x, layout.amino_atom->y};
    if (layout.flipped != flipped) {
        molecule_.flip_atoms_y(center.y, first, last);
        mirror_y(layout.bounds, center.y);
        if (layout.expanded && layout.first_bond != nullptr) {
            molecule_.flip_bonds(layout.first_bond->index, layout.last_bond->index);
        }
        layout.flipped = !layout.flipped;
    }
    molecule_.rotate(center, layout.bounds, first, last);
}

void MoleculeBuilder::fold_cyclic_chain(ChainLayout& chain) {
    std::vector<ResidueLayout>& r = chain.residue_layouts;
    const std::size_t n = r.size();
    if (n == 0) {
        return;
    }
    const std::size_t last = n - 1;
    const std::size_t p = top_row_end(r);
    if (p == last) {
        return;
    }
    // Right corner.
    ResidueLayout* right = nullptr;
    std::size_t s = p + 1;
    if (p + 1 != last) {
        right = &r[p + 1];
        turn_residue(*right, false);
        right->corner_mark = 'r';
        s = p + 2;
    }
    // The rest runs backwards below the top row.
    const double t = r[s].amino_atom->x;
    molecule_.flip_atoms_x(t, r[s].first_atom->index, r[last].last_atom->index);
    for (std::size_t k = s; k <= last; ++k) {
        mirror_x(r[k].bounds, t);
    }
    std::size_t e1 = s;
    while (e1 <= last && !(r[e1].expanded && r[e1].first_bond != nullptr)) {
        ++e1;
    }
    if (e1 <= last) {
        std::size_t e2 = last;
        while (e2 > e1 && !(r[e2].expanded && r[e2].last_bond != nullptr)) {
            --e2;
        }
        molecule_.flip_bonds(r[e1].first_bond->index, r[e2].last_bond->index);
    }
    // Left corner.
    ResidueLayout* left = nullptr;
    std::size_t bottom_end = last;  // inclusive
    if (s != last) {
        left = &r[last];
        turn_residue(*left, true);
        left->corner_mark = 'l';
        bottom_end = last - 1;
    }
    // Boxes and the distance between the rows.
    Bounds top = union_of(r, 0, p + 1);
    Bounds bottom = union_of(r, s, bottom_end + 1);
    pad_if_flat(top);
    pad_if_flat(bottom);
    double d = height(bottom) + height(top) + kLayoutGap;
    double e = bottom_row_off_top_bonds(r, p, s, bottom_end, top.min_y - bottom.max_y - kLayoutGap);
    // Tall corners push the bottom row further down.
    if (left != nullptr) {
        pad_if_flat(left->bounds);
        const double k = height(left->bounds) - d;
        if (k > 0) {
            d += k;
            e -= k;
        }
    }
    if (right != nullptr) {
        pad_if_flat(right->bounds);
        const double k = height(right->bounds) - d;
        if (k > 0) {
            e -= k;
        }
    }
    // The bottom row centred under the top row.
    const ResidueLayout& bottom_last = r[bottom_end];
    const double w = (r[0].amino_atom->x + r[p].acid_atom->x) * 0.5 -
                     (r[s].amino_atom->x + bottom_last.acid_atom->x) * 0.5;
    for (std::size_t k = s; k <= bottom_end; ++k) {
        r[k].translate(w, e);
    }
    bottom = moved(bottom, w, e);
    // The corners beside the rows, between their ends.
    if (left != nullptr) {
        const double dx = std::min(top.min_x, bottom.min_x) - left->bounds.max_x - kLayoutGap;
        const double dy = (r[0].amino_atom->y + bottom_last.acid_atom->y) * 0.5 -
                          (left->acid_atom->y + left->amino_atom->y) * 0.5;
        left->translate(dx, dy);
    }
    if (right != nullptr) {
        const double dx = std::max(top.max_x, bottom.max_x) - right->bounds.min_x + kLayoutGap;
        const double dy = (r[s].amino_atom->y + r[p].acid_atom->y) * 0.5 -
                          (right->acid_atom->y + right->amino_atom->y) * 0.5;
        right->translate(dx, dy);
    }
    Bounds box = top;
    unite(box, bottom);
    if (left != nullptr) {
        unite(box, left->bounds);
    }
    if (right != nullptr) {
        unite(box, right->bounds);
    }
    clear_ring_joins(molecule_, r, box);
    chain.bounds = box;
}

}  // namespace quorvane
