#pragma once
// Where a drawing is hard to read: an atom lying on a bond it is not part of (a bond drawn
// through its label or residue circle), or two atoms that are not bonded lying on top of
// each other. A grid of unit cells finds these near a place in constant time, so that a
// drawing of thousands of residues is checked in linear time; atoms that move are moved in
// the grid too, and the clashes are looked for again only where something moved.

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "core/molecule/model/molecule.h"
#include "core/structure/layout/atom_strips.h"
#include "core/structure/layout/long_bond_squares.h"

namespace quorvane {

// How close a bond or another atom may come to an atom: the clash distance for a label or
// a line corner, and more for a residue circle, which is drawn with this clash distance as
// its radius.
constexpr double kClashDistance = 0.45;
constexpr double kResidueCircleClearance = 0.55;
// The room a reader wants between a residue circle and a bond not its own: the circle's radius
// and the room kept beside a label's corner.
constexpr double kCircleOnBondClearance = 0.75;

// A bond longer than this is a crosslink across the drawing: the bonds of a residue and those
// between neighbours are about a unit long, a bridge between residues five apart some twelve.
constexpr double kLongBond = 20.0;
bool is_long(const Bond& bond);

// The clearance an atom needs.
double clearance_of(const Atom& atom);

// The distance from a point to the segment between two atoms.
double distance_to_bond(double x, double y, const Bond& bond);

// A clashing pair by indexes: an atom and a bond, or (bond -1) two atoms.
struct Clash {
    int atom = -1;
    int bond = -1;
    int other_atom = -1;
};

class ClashGrid {
  public:
    // Indexes every atom and bond of the molecule as they are placed now, except the bonds
    // marked in `left_out` (by index), which never count as clashing.
    ClashGrid(const Molecule& molecule, std::vector<char> left_out);
    // The same with residue circles kept `circle_clearance` from bonds and atoms.
    ClashGrid(const Molecule& molecule, std::vector<char> left_out, double circle_clearance);
    ~ClashGrid();

    // Whether the first clashes() of such a grid would find any pair. Only the atoms are put
    // in a grid, and each bond looks for the atoms near it: most drawings have nothing to
    // clear, and the check then costs a fraction of a grid with every bond in its cells.
    static bool any_clash(const Molecule& molecule, std::vector<char> left_out);
    // Whether a residue circle lies nearer than `circle_clearance` to a bond it is not part of.
    static bool any_circle_on_bond(const Molecule& molecule, std::vector<char> left_out,
                                   double circle_clearance);
    // What any_clash() tells, and whether a residue circle lies nearer than `circle_clearance`
    // to a bond it is not part of, in one look; the latter is told in full only where no clash
    // is found.
    struct FirstLook {
        bool clash = false;
        bool circle_on_bond = false;
    };
    static FirstLook first_look(const Molecule& molecule, std::vector<char> left_out,
                                double circle_clearance);
    // The clearance the grid keeps around the atom.
    double clearance(const Atom& atom) const;
    ClashGrid(const ClashGrid&) = delete;
    ClashGrid& operator=(const ClashGrid&) = delete;

    // How badly the atoms clash, over every pair that has one of these atoms in it or one
    // of their bonds: each clash counts 1 and up to 1 more as the distance shrinks to 0.
    // `moving` marks the same atoms by index. The atoms may have moved since they were last
    // put in the grid. Along a long bond that moves, the figure may stop growing once it
    // reaches `enough`: the caller has no use for more.
    double penalty(std::span<const int> atoms, const std::vector<char>& moving,
                   double enough = std::numeric_limits<double>::infinity()) const;
    // The same of atoms that lie where they were put in the grid: the figure along a long bond
    // among their bonds is the one kept for the bond as it lies, figured again only after it or
    // an atom near it moved.
    double placed_penalty(std::span<const int> atoms, const std::vector<char>& moving);

    // Every clashing pair of the molecule, each once, by atom index; an atom's pairs with
    // bonds first, then with the atoms of higher index, each in the order the grid's cells
    // hold them. After the first call only the atoms near cells whose contents changed since
    // the last call are looked at again; the rest keep the pairs found then.
    std::vector<Clash> clashes();

    // Takes the atoms and their bonds out before they move and puts them back after.
    void remove(std::span<const int> atoms);
    void insert(std::span<const int> atoms);

    // The blocks of the strips of atoms kept for the long bonds: none in a drawing without any.
    std::size_t strip_blocks() const;

  private:
    // A cell of one drawing unit, by row (y) and column (x).
    struct Cell {
        std::int64_t row;
        std::int64_t column;
    };
    // A cell's atoms or bonds are a list in the grid's items, named by where its items begin:
    // the two items before them hold the room it may fill and how many it holds. Lists that
    // hold nothing and have no room of their own share the empty list at kEmptyList.
    static constexpr std::int32_t kEmptyList = 2;
    // kTileSide by kTileSide cells, found together by one look-up of the table: a bond, and
    // the neighbourhood of an atom, mostly lie within one or two tiles.
    static constexpr int kTileShift = 2;
    static constexpr int kTileSide = 1 << kTileShift;
    static constexpr int kTileCells = kTileSide * kTileSide;
    static constexpr int kSpans = 2 * kTileCells;
    struct Tile {
        std::int64_t row = 0;     // of its cells, shifted right by kTileShift
        std::int64_t column = 0;  // the same
        // The atoms of the tile's cell i (row by row) in span i, its bonds in span
        // kTileCells + i; bit s of `changed` for span s changed since the last look for
        // clashes.
        std::uint32_t changed = 0;
        std::int32_t spans[kSpans];
    };
    // The items of a list, and how many.
    struct List {
        const int* items;
        std::int32_t size;
    };
    // The grid's memory, kept by the thread for its next grid, so that a caller that lays out
    // one protein after another builds each grid in memory it holds already rather than in
    // pages fresh from the system. Only up to kKeptBytes, the atoms' grid (any_clash) of a
    // protein of some 38,000 residues, the whole grid of one of some 16,000 with a clash in
    // every few residues: the memory of a larger one is given back, so that the molfile
    // written after the layout can use it rather than add to the process's peak (clearing
    // that many clashes takes seconds, beside which fresh pages cost little).
    struct Memory {
        static constexpr std::size_t kKeptBytes = std::size_t{16} << 20;
        std::vector<std::int32_t> slots;
        std::vector<Tile> tiles;
        std::vector<int> items;
        // The tile and span of every span changed since the last look for clashes.
        std::vector<std::int32_t> changed;
        // The rooms that lists left, by size (where each begins; kPooledRooms - 1 for those
        // of that size or more), for lists that move later; bit s of `pooled` when holes[s]
        // has one.
        static constexpr int kPooledRooms = 64;
        std::vector<std::int32_t> holes[kPooledRooms];
        std::uint64_t pooled = 0;
        std::size_t bytes() const;
    };

    // With `file_bonds` false, only the atoms go into the grid: enough for finds_a_clash().
    ClashGrid(const Molecule& molecule, std::vector<char> left_out, bool file_bonds,
              double circle_clearance = kResidueCircleClearance);
    // With `circle_on_bond`, whether a circle lies within the grid's clearance of a bond is
    // noted there on the way.
    bool finds_a_clash(bool* circle_on_bond) const;
    bool finds_a_circle_on_bond() const;
    // Each atom near a bond, not its own, with its squared distance to the bond, until `visit`
    // returns true; whether it did.
    template <class Visit>
    bool visit_atom_bond_pairs(Visit&& visit) const;

    static Cell cell_of(double x, double y);
    // The cell's number within its tile.
    static int in_tile(Cell cell);
    template <class Visit>
    void visit_cells_of(const Bond& bond, Visit&& visit) const;
    std::vector<int> bonds_of(std::span<const int> atoms) const;

    // The tile of the cell (its index), null (-1) if no cell of it ever held anything; or made.
    std::int32_t tile_of(Cell cell) const;
    const Tile* find_tile(Cell cell) const;
    Tile& tile_for(Cell cell);
    std::size_t slot_of(std::int64_t row, std::int64_t column) const;
    void grow_table();
    // The items of a span, and changes of a span that mark it for the next look for clashes.
    List list_of(std::int32_t begin) const {
        const int* items = memory_.items.data() + begin;
        return {items, items[-1]};
    }
    void push(Tile& tile, int span, int item);
    void erase(Tile& tile, int span, int item);
    // Room for a list of `size` items, its size 0; and room a list left.
    std::int32_t take_room(std::int32_t size);
    void give_back_room(std::int32_t begin);
    void compact();
    void mark_changed(Tile& tile, int span);

    void insert_atom(int atom);
    void insert_bond(int bond);
    void erase_atom(int atom);
    void erase_bond(int bond);
    void move_in_strips(const Atom& atom, void (AtomStrips::*change)(const Atom&));
    // A long bond is kept out of the cells (long_squares_ holds where it passes), with the atoms
    // it clashes with and the sum of their shares (`total`), found again once it moved or an atom
    // came into or left its clearance (`stale`).
    struct LongBond {
        const Bond* bond = nullptr;
        std::vector<int> clashing;
        double total = 0;
        bool stale = true;
    };
    std::int32_t long_place(int bond) const;
    void note_long_bonds();
    void file_long_bond(std::int32_t place);
    void mark_long_bonds_near(const Atom& atom);
    const LongBond& refreshed(std::int32_t place);
    // The penalty without the pairs of the moving bonds with the atoms near them, and the moving
    // bonds (each once) in moving_bonds_.
    double penalty_of_atoms(std::span<const int> atoms, const std::vector<char>& moving) const;
    double add_bond_penalty(const Bond& bond, std::span<const int> atoms,
                            const std::vector<char>& moving, double total, double enough) const;
    // The pairs of atoms and long bonds, by atom and then by bond, each list found again when
    // stale.
    std::vector<Clash> long_bond_clashes();
    // The atoms that lie within the largest clearance of a long bond as it lies now, each judged
    // where it was put in the grid (a moving atom where it was), by index with its squared
    // distance to the bond, until `visit` returns false.
    template <class Visit>
    void visit_atoms_near_long_bond(const Bond& bond, Visit&& visit) const;
    double long_bond_share(const Bond& bond, int atom, double squared) const;
    // The clash of a pair as its share of the penalty; 0 for none.
    double atom_bond_clash(const Atom& atom, const Bond& bond) const;
    // The same with the bond's line figured already.
    double atom_bond_clash(const Atom& atom, const Bond& bond, const BondLine& line) const;
    double atom_atom_clash(const Atom& atom, const Atom& other) const;
    // The cell of an atom and the tiles of the nine cells around it (at most four), looked
    // up once for its bonds and its neighbours both.
    struct Around {
        Cell centre{};
        std::int64_t top = 0;   // the row of the upper tiles, as Tile::row
        std::int64_t left = 0;  // the column of the left tiles
        const Tile* tiles[2][2] = {};
        const Tile* tile_of(Cell cell) const {
            return tiles[(cell.row >> kTileShift) - top][(cell.column >> kTileShift) - left];
        }
    };
    Around around(const Atom& atom) const;
    template <class Visit>
    void visit_bonds_near(const Around& around, Visit&& visit) const;
    template <class Visit>
    void visit_atoms_near_bond(const Bond& bond, Visit&& visit) const;
    // The atoms by index: a caller that needs only some reads only those.
    template <class Visit>
    void visit_atoms_near(const Around& around, Visit&& visit) const;
    template <class Visit>
    void visit_atoms_in(Cell cell, Visit&& visit) const;
    // The atom's clashing pairs, appended in the order of clashes().
    void append_clashes_of(const Atom& atom, std::vector<Clash>& found) const;
    // The atoms whose pairs may have changed with the cells that changed, sorted.
    std::vector<int> atoms_near_changes() const;

    const Molecule& molecule_;
    std::vector<char> left_out_;
    // The clearance of a residue circle, the farthest any pair clashes.
    double circle_clearance_ = kResidueCircleClearance;
    Memory memory_;
    // The list of the spans of a tile that is made: counts while the grid is built.
    std::int32_t fresh_list_ = kEmptyList;
    // The tiles of the latest look-ups, one for each tile of a square of two by two (by the
    // parity of their row and column): the next look-up usually wants one of them, the
    // neighbourhood of an atom lying in up to four such tiles.
    mutable std::int32_t last_tiles_[4] = {-1, -1, -1, -1};
    // The bonds of the atoms whose penalty is figured, kept for the next figure.
    mutable std::vector<const Bond*> moving_bonds_;
    bool scanned_ = false;
    std::vector<Clash> last_clashes_;
    // The long bonds, the squares they pass and the atoms near them (all empty when there is
    // none); and what clashes() found without them, to which their pairs are added.
    std::vector<LongBond> long_bonds_;
    std::vector<std::int32_t> long_bond_of_;  // by bond index, its place; -1 for none
    LongBondSquares long_squares_;
    // The atoms in coarse and fine columns and rows (in that order), for the long bonds.
    std::array<AtomStrips, 4> strips_;
    // clearance_of() every atom, by index, for the many atoms met along the long bonds.
    std::vector<double> clearances_;
    mutable std::vector<int> near_scratch_;
};

}  // namespace quorvane
