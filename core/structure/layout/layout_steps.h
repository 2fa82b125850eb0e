#pragma once
// What the layout steps share: boxes of residues and rows, and a residue mirrored about its
// backbone.

#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "core/molecule/model/bounds.h"
#include "core/structure/builder/molecule_builder.h"

namespace quorvane {

// Space between rows, between chains and beside corner residues.
inline constexpr double kLayoutGap = 0.7;
// Half the height given to a box without height.
inline constexpr double kFlatBoxPadding = 0.25;

inline bool is_empty(const Bounds& bounds) {
    return bounds.min_x > bounds.max_x;
}

inline void unite(Bounds& bounds, const Bounds& other) {
    if (is_empty(other)) {
        return;
    }
    extend_bounds(bounds, other.min_x, other.min_y);
    extend_bounds(bounds, other.max_x, other.max_y);
}

inline void mirror_y(Bounds& bounds, double y0) {
    if (is_empty(bounds)) {
        return;
    }
    const double low = 2 * y0 - bounds.max_y;
    bounds.max_y = 2 * y0 - bounds.min_y;
    bounds.min_y = low;
}

inline Bounds union_of(const std::vector<ResidueLayout>& layouts, std::size_t from,
                       std::size_t to) {
    Bounds box;
    for (std::size_t i = from; i < to; ++i) {
        unite(box, layouts[i].bounds);
    }
    return box;
}

// The box of a wrapped row. A condensed residue is one point, but it is drawn as a circle: its
// point counts with the height a flat chain is given above and below, so that the circles of
// neighbouring rows stay apart (the left edge stays at the row's first residue).
inline Bounds row_box(const std::vector<ResidueLayout>& layouts, std::size_t from, std::size_t to) {
    Bounds box = union_of(layouts, from, to);
    for (std::size_t i = from; i < to; ++i) {
        const Atom* point = layouts[i].amino_atom;
        if (!layouts[i].expanded && point != nullptr) {
            extend_bounds(box, point->x, point->y - kFlatBoxPadding);
            extend_bounds(box, point->x, point->y + kFlatBoxPadding);
        }
    }
    return box;
}

// Mirrors an expanded residue about the line through its amino and acid atoms, its wedges
// negated so that its stereo centres keep their configuration; a condensed one (a pseudo-atom
// and its chalcogen) about its pseudo-atom's height. The bounds follow, the flag toggles.
void mirror_about_backbone(Molecule& molecule, ResidueLayout& layout);

// An expanded residue's atoms and box as they stood, and the residue put back so, to the last
// bit, after `mirror_about_backbone`.
struct ResiduePlaces {
    std::vector<Point> atoms;
    Bounds bounds;
};
ResiduePlaces residue_places(const Molecule& molecule, const ResidueLayout& layout);
void put_back_mirrored(Molecule& molecule, ResidueLayout& layout, const ResiduePlaces& places);

// A crosslink bond between residues of two rows of a wrapped chain: the residues by their order
// in the chain, and the atoms the bond joins. A bond to another chain has its one residue at
// both ends, the other chain's site second and that site's residue as `far`; it may pass any
// row of the chain.
struct RowLink {
    std::array<std::size_t, 2> ends{};
    std::array<const Atom*, 2> sites{};
    bool to_other_chain = false;
    const ResidueLayout* far = nullptr;
};

// Whether an atom of the chain other than a bond's own lies on one of the bonds (`rows`: the
// row of each residue).
bool any_row_link_blocked(const Molecule& molecule, const ChainLayout& chain,
                          const std::vector<int>& rows, const std::vector<RowLink>& links);

// The same for bonds short beside a row, as those that hold crosslink sites: only the residues
// that reach as far along the row as a bond are read.
bool any_short_bond_blocked(const Molecule& molecule, const ChainLayout& chain,
                            const std::vector<int>& rows, const std::vector<RowLink>& bonds);

// Opens the rows where the bonds pass through them: the residues beyond the bond move along
// their row away from it, the terminal groups with the row's ends. True when anything moved.
bool open_row_gaps(Molecule& molecule, ChainLayout& chain, const std::vector<int>& rows,
                   const std::vector<RowLink>& links);
// The same, each residue that moved before (`pushed`: +1 right, -1 left, 0 not) moving on that
// way; the residues moved now are marked in `pushed`.
bool open_row_gaps(Molecule& molecule, ChainLayout& chain, const std::vector<int>& rows,
                   const std::vector<RowLink>& links, std::vector<int>& pushed);

// Opens the top (0) and bottom (1) rows of a folded ring where bridges to or between other
// chains pass over its residues: the residues beyond the bond, with the corner at that end, move
// along their row away from it. True when anything moved.
bool open_ring_rows(const Molecule& molecule, ChainLayout& chain,
                    const std::vector<RowLink>& bridges);

// Moves the residues whose crosslink sites lie on a bond that joins one row to the next along
// their row, away from the bond, the rest of the row beyond them along. True when anything moved.
bool clear_row_joins(ChainLayout& chain, const std::vector<int>& rows,
                     const std::vector<RowLink>& links, std::vector<int>& pushed);

// Turns each bond that joins one row to the next off the crosslink sites of its two rows that
// lie on it, but for its own residues', by moving the other row along, the residues moved
// marked in `pushed`. True when anything moved.
bool turn_joins_off_sites(ChainLayout& chain, const std::vector<int>& rows,
                          const std::vector<RowLink>& links, std::vector<int>& pushed);

// The crosslink sites of the residues that lie on a bond that joins their row to the next or
// the row before.
int sites_on_joins(const ChainLayout& chain, const std::vector<int>& rows,
                   const std::vector<RowLink>& links);

// The atoms of the molecule that lie on the bonds of the links, each once a link.
int atoms_on_links(const Molecule& molecule, const std::vector<RowLink>& links);

// Moves the row of each bond to another chain along, the least either way, where an atom of
// either residue of the bond lies on it, so that the bond turns about the other chain's site.
// True when anything moved.
bool turn_from_far_residues(const Molecule& molecule, ChainLayout& chain,
                            const std::vector<int>& rows, const std::vector<RowLink>& others,
                            std::vector<int>& pushed);

// Whether the atom, neither p nor q, lies nearer to the segment from p to q than a drawing
// keeps atoms from bonds (a residue circle by its radius more).
bool lies_on(const Atom& atom, const Atom& p, const Atom& q);

// What lies on a link's bond and on the bond from `holder` to its site at end e, and what the
// site lies on: atoms of the chain and bonds of the molecule.
int atoms_on_link(const Molecule& molecule, const ChainLayout& chain, const RowLink& link,
                  std::size_t e, const Atom& holder);

// Turns the site of a residue drawn as a circle at an end of each bond about the circle, toward
// the bond's other site or any twelfth of a turn, where that leaves fewer atoms on the bond, on
// the site's own bond and under the site: a folded ring's corners point their sites away from
// the ring, and a bracket's site turned by the clearing of clashes turns back off its bracket.
void aim_ring_sites(Molecule& molecule, ChainLayout& chain, const std::vector<RowLink>& links);

// The atoms that move with a crosslink site when it is moved off its residue: those beyond the
// bond that leads from it toward the backbone; the site alone where they would take the
// backbone along.
std::vector<int> raised_atoms(const Molecule& molecule, const ResidueLayout& layout,
                              const Atom& site);

// The residue's bounds fitted to its atoms, and the chain's to its residues and terminal groups.
void refit_bounds(const Molecule& molecule, ResidueLayout& layout);
void fit_chain_bounds(ChainLayout& chain);

// The residues of one row of a chain, from `from` to `to`.
struct ChainRow {
    ChainLayout* chain = nullptr;
    std::size_t from = 0;
    std::size_t to = 0;
};

// A disulfide bridge between two chains and the rows of its two sites.
struct Bridge {
    const Bond* bond = nullptr;
    std::array<ChainRow, 2> rows{};
};

// Two bonds run along each other, as a reader of a drawing sees it, where the sine of the angle
// between them is at most this and one lies within kAlongClearance of the other for longer than
// that.
inline const double kAlongSine = std::sin(10 * M_PI / 180);
constexpr double kAlongClearance = 0.3;

// Whether the bonds p-q and s-t run along each other: nearly parallel (the sine of the angle
// between them at most `sine`), one nearer than `clearance` to the other's line, between that
// one's ends, over a stretch longer than `clearance`.
bool bonds_run_along(const Atom& p, const Atom& q, const Atom& s, const Atom& t, double sine,
                     double clearance);

// Moves the row of a site of one of two bridges that run along each other along, the least
// either way, where that parts them and leaves fewer bonds along the bridges and no more atoms
// on bonds. True when anything moved.
bool part_bridges_along(const Molecule& molecule,
                        const std::vector<std::unique_ptr<ChainLayout>>& chains,
                        const std::vector<Bridge>& bridges);

// Where atoms lie on the bridges of a linear chain drawn in one row, as where a site was turned
// away from its bridge's other end, turns such sites back, closes the gaps opened after them
// and moves the chain along, the least either way, where that leaves fewer atoms on its bridges
// and no more on any bond; the chain is put back otherwise. True when anything moved.
bool settle_one_row_chains_on_bridges(Molecule& molecule,
                                      const std::vector<std::unique_ptr<ChainLayout>>& chains,
                                      const std::vector<Bridge>& bridges);

// Where atoms lie on the bridges between a folded ring and other chains, moves the ring along,
// the least either way, to where fewer do, no more lie on any bond and no more bonds run along
// the bridges. True when anything moved.
bool slide_rings_along_bridges(const Molecule& molecule,
                               const std::vector<std::unique_ptr<ChainLayout>>& chains,
                               const std::vector<Bridge>& bridges);
// The same for the bridges of the builder's rings, run last: the drawing is put back where that
// leaves more on the bonds.
void slide_rings_along_bridges(MoleculeBuilder& builder);

// The moves that stand each folded ring bridged to a chain drawn as a column beside the column,
// either side, at the height of its bridged residues: where each is tried first.
std::vector<std::function<void()>> rings_beside_columns(MoleculeBuilder& builder);

// Runs the steps that open the rows for crosslinks, and runs them again from where the drawing
// stood: where the sites of bridges between chains stand on the side of their backbones away from
// the bridges' other ends (as where the clearing of clashes turned them) and turning them toward
// them leaves less on their residues' bonds, with all such sites turned, else with each of the
// first few alone; then, where two bridges between chains run along each other, with a row of one
// of their sites moved along first, by the least of a few steps either way. A drawing is kept
// only where less lies on the bonds where it differs from the one kept before.
void open_rows_keeping_bridges_apart(Molecule& molecule,
                                     const std::vector<std::unique_ptr<ChainLayout>>& chains,
                                     const std::vector<Bridge>& bridges,
                                     const std::function<void()>& steps);

// Runs a step that weighs only clashes at the usual clearances, and puts the drawing back as it
// stood before where the step left more on the bonds where it moved anything: atoms on
// crosslinks and on other bonds, crosslink sites on row joins, bonds along long bonds.
void keep_unless_more_on_bonds(Molecule& molecule,
                               const std::vector<std::unique_ptr<ChainLayout>>& chains,
                               const std::function<void()>& step);

// Turns the site of each crosslink, where anything lies on the bonds where it takes part (atoms
// on its bonds, it on other bonds, bonds along its bonds), by the least turn that leaves less
// there: on a residue circle about the circle, by up to a half turn; on a residue drawn with its
// atoms, with the atoms beyond it about the atom that holds it, by a little.
void turn_crosslink_sites_off_bonds(Molecule& molecule,
                                    const std::vector<std::unique_ptr<ChainLayout>>& chains);

// Runs `first`, and then, while `try_others` says so, each of `others` from where the drawing
// stood before `first`; a drawing is kept only where less lies on the bonds where it differs from
// the one kept before, as `keep_unless_more_on_bonds` weighs them.
void keep_best_drawing(Molecule& molecule, const std::vector<std::unique_ptr<ChainLayout>>& chains,
                       const std::function<void()>& first, const std::function<bool()>& try_others,
                       const std::vector<std::function<void()>>& others);

// Whether a linear chain with a few crosslinks has two between the same two wrapped rows, one
// within the other's span, or any one between rows, or two between the same two rows; whether such
// a chain has one within a row over a residue from which one between rows leaves; whether two
// crosslinks of such a chain run along each other or an atom lies on one.
bool any_nested_row_links(const Protein& protein,
                          const std::vector<std::unique_ptr<ChainLayout>>& chains);
bool any_row_links(const Protein& protein, const std::vector<std::unique_ptr<ChainLayout>>& chains);
bool any_paired_row_links(const Protein& protein,
                          const std::vector<std::unique_ptr<ChainLayout>>& chains);
bool any_bracket_over_row_links(const Protein& protein,
                                const std::vector<std::unique_ptr<ChainLayout>>& chains);
bool any_links_crowded(const Molecule& molecule, const Protein& protein,
                       const std::vector<std::unique_ptr<ChainLayout>>& chains);

// What lies on the bonds where the atom or the bond is one of `atoms` (flags by atom index), as
// `keep_unless_more_on_bonds` weighs it: atoms on bonds, crosslink sites on row joins, bonds along
// long bonds.
int overlaps_about(const Molecule& molecule,
                   const std::vector<std::unique_ptr<ChainLayout>>& chains,
                   const std::vector<char>& atoms);

// The bonds that join one wrapped row to the next, which run back across the row below (the
// C-terminal group's too where it is wrapped onto a row of its own), and the crosslink sites:
// atoms other than the backbone's ends bonded to another residue. Only a site on a join reads
// as on it.
struct Joins {
    std::vector<char> bonds;
    std::vector<char> sites;
};
Joins joins_of(const Molecule& molecule, const std::vector<std::unique_ptr<ChainLayout>>& chains);

// Atoms and bonds of the molecule near some: all that may lie on, or along, those bonds, or that
// those atoms may lie on (within a bond length and a clearance).
struct Nearby {
    std::vector<const Atom*> atoms;
    std::vector<const Bond*> bonds;
};

// The same as `overlaps_about` for a few atoms (`atoms`, flagged in `marked`) with the joins as
// they lie, read from those atoms and the bonds that hold them alone, with `nearby` for them.
int overlaps_about_few(const Molecule& molecule, const Joins& joins,
                       const std::vector<char>& marked, const std::vector<int>& atoms,
                       const Nearby& nearby);

// Turns the sites of the crosslinks within each folded cyclic chain about what holds them, takes
// them further out, and opens a ring with nothing below it, where something lies on the bonds
// about the ring and only where that leaves less there.
void settle_ring_links(Molecule& molecule, const std::vector<std::unique_ptr<ChainLayout>>& chains);
// Runs the steps, and where something then lies on the bonds, runs them again from the drawing as
// it stood with each start's move made first, keeping a result only where less lies on the bonds
// where it differs from the one kept before.
void keep_best_start(Molecule& molecule, const std::vector<std::unique_ptr<ChainLayout>>& chains,
                     const std::function<void()>& steps,
                     const std::vector<std::function<void()>>& starts);

// Whether two bonds cross each other; bonds that share an atom do not.
bool bonds_cross(const Bond& a, const Bond& b);

// Whether each residue of the chain stands on a line of its own below the one before.
bool is_column(const ChainLayout& chain);

// Where each atom of the molecule lies where a chain is drawn as a column, else nothing: what
// the gaps of such a column are closed back to.
std::vector<Point> places_if_columns(const Molecule& molecule,
                                     const std::vector<std::unique_ptr<ChainLayout>>& chains);

// Where each atom of the molecule lies, and every atom put back there.
std::vector<Point> atom_places(const Molecule& molecule);
void put_atoms_back(Molecule& molecule, const std::vector<Point>& places);

// The last residue of the top row of a cyclic chain when it is folded.
std::size_t top_row_end(const std::vector<ResidueLayout>& r);

}  // namespace quorvane
