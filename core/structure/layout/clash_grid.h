#pragma once
// Where a drawing is hard to read: an atom lying on a bond it is not part of (a bond drawn
// through its label or residue circle), or two atoms that are not bonded lying on top of
// each other. A grid of unit cells finds these near a place in constant time, so that a
// drawing of thousands of residues is checked in linear time; atoms that move are moved in
// the grid too.

#include <cstdint>
#include <memory_resource>
#include <vector>

#include "core/molecule/model/molecule.h"

namespace quorvane {

// How close a bond or another atom may come to an atom: the clash distance for a label or
// a line corner, and more for a residue circle, which is drawn with this clash distance as
// its radius.
constexpr double kClashDistance = 0.45;
constexpr double kResidueCircleClearance = 0.55;

// The clearance an atom needs.
double clearance_of(const Atom& atom);

// The distance from a point to the segment between two atoms, and its square.
double distance_to_bond(double x, double y, const Bond& bond);
double squared_distance_to_bond(double x, double y, const Bond& bond);

// A clashing pair by indexes: an atom and a bond, or (bond -1) two atoms.
struct Clash {
    int atom = -1;
    int bond = -1;
    int other_atom = -1;
};

// The lists of the grid's cells that hold something, found by cell in an open-addressing
// table: a look-up touches the table once and the list, where a node-based map would touch a
// bucket, a node and the list, each far from the last in a drawing of thousands of residues.
class CellLists {
  public:
    using Cell = std::int64_t;
    using List = std::pmr::vector<int>;

    explicit CellLists(std::pmr::memory_resource* lists_memory);

    // The cell's list, made empty at first.
    List& operator[](Cell cell);
    // Null for a cell that never held anything.
    const List* find(Cell cell) const;

  private:
    std::size_t slot_of(Cell cell) const;
    void grow();

    std::pmr::memory_resource* lists_memory_;
    // Per slot: the cell and its list's index, -1 for a free slot. A power of two long.
    std::vector<Cell> cells_;
    std::vector<int> lists_of_;
    std::vector<List> lists_;
};

class ClashGrid {
  public:
    // Indexes every atom and bond of the molecule as they are placed now, except the bonds
    // marked in `left_out` (by index), which never count as clashing.
    ClashGrid(const Molecule& molecule, std::vector<char> left_out);

    // How badly the atoms clash, over every pair that has one of these atoms in it or one
    // of their bonds: each clash counts 1 and up to 1 more as the distance shrinks to 0.
    // `moving` marks the same atoms by index. The atoms may have moved since they were last
    // put in the grid.
    double penalty(const std::vector<int>& atoms, const std::vector<char>& moving) const;

    // Every clashing pair of the molecule, each once.
    std::vector<Clash> clashes() const;

    // Takes the atoms and their bonds out before they move and puts them back after.
    void remove(const std::vector<int>& atoms);
    void insert(const std::vector<int>& atoms);

  private:
    using Cell = std::int64_t;
    static Cell cell_of(double x, double y);
    template <class Visit>
    void visit_cells_of(const Bond& bond, Visit&& visit) const;
    std::vector<int> bonds_of(const std::vector<int>& atoms) const;
    void insert_atom(int atom);
    void insert_bond(int bond);
    void erase_atom(int atom);
    void erase_bond(int bond);
    // The clash of a pair as its share of the penalty; 0 for none.
    double atom_bond_clash(const Atom& atom, const Bond& bond) const;
    double atom_atom_clash(const Atom& atom, const Atom& other) const;
    template <class Visit>
    void visit_bonds_near(const Atom& atom, Visit&& visit) const;
    template <class Visit>
    void visit_atoms_near_bond(const Bond& bond, Visit&& visit) const;
    template <class Visit>
    void visit_atoms_near(const Atom& atom, Visit&& visit) const;

    const Molecule& molecule_;
    std::vector<char> left_out_;
    // The cells' lists are many and small, made and grown while the grid is built and freed
    // all together with it: they are taken from one arena rather than from the heap one by
    // one.
    std::pmr::monotonic_buffer_resource arena_;
    CellLists atoms_{&arena_};
    CellLists bonds_{&arena_};
};

}  // namespace quorvane
