#include "core/structure/layout/clash_grid.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/molecule/elements/element_numbers.h"

namespace quorvane {
namespace {

// Cells of one drawing unit: no clearance reaches beyond the neighbouring cells.
constexpr double kCellSize = 1.0;
constexpr std::int64_t kRowStride = 1LL << 32;

std::int64_t cell_index(double value) {
    return static_cast<std::int64_t>(std::floor(value / kCellSize));
}

// The share of a pair at a squared distance; the root only for the few that clash.
double share(double squared_distance, double clearance) {
    if (squared_distance >= clearance * clearance) {
        return 0.0;
    }
    return 1.0 + (clearance - std::sqrt(squared_distance)) / clearance;
}

bool bonded(const Atom& atom, const Atom& other) {
    return std::any_of(atom.bonds.begin(), atom.bonds.end(),
                       [&](const Bond* bond) { return bond->other_atom(&atom) == &other; });
}

void erase_value(std::pmr::vector<int>& values, int value) {
    const auto found = std::find(values.begin(), values.end(), value);
    if (found != values.end()) {
        *found = values.back();
        values.pop_back();
    }
}

// The table starts with room for this many cells and doubles when half full.
constexpr std::size_t kFirstSlots = 1024;

// Neighbouring cells spread over the table (Fibonacci hashing of the cell number).
std::uint64_t spread(std::int64_t cell) {
    return static_cast<std::uint64_t>(cell) * 0x9E3779B97F4A7C15ULL;
}

}  // namespace

CellLists::CellLists(std::pmr::memory_resource* lists_memory)
    : lists_memory_(lists_memory), cells_(kFirstSlots), lists_of_(kFirstSlots, -1) {}

std::size_t CellLists::slot_of(Cell cell) const {
    const std::size_t mask = cells_.size() - 1;
    std::size_t slot = static_cast<std::size_t>(spread(cell) >> 32) & mask;
    while (lists_of_[slot] >= 0 && cells_[slot] != cell) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

CellLists::List& CellLists::operator[](Cell cell) {
    std::size_t slot = slot_of(cell);
    if (lists_of_[slot] < 0) {
        if (2 * (lists_.size() + 1) > cells_.size()) {
            grow();
            slot = slot_of(cell);
        }
        cells_[slot] = cell;
        lists_of_[slot] = static_cast<int>(lists_.size());
        lists_.emplace_back(lists_memory_);
    }
    return lists_[static_cast<std::size_t>(lists_of_[slot])];
}

const CellLists::List* CellLists::find(Cell cell) const {
    const std::size_t slot = slot_of(cell);
    return lists_of_[slot] < 0 ? nullptr : &lists_[static_cast<std::size_t>(lists_of_[slot])];
}

void CellLists::grow() {
    std::vector<Cell> cells(2 * cells_.size());
    std::vector<int> lists_of(2 * cells_.size(), -1);
    std::swap(cells, cells_);
    std::swap(lists_of, lists_of_);
    for (std::size_t old = 0; old < cells.size(); ++old) {
        if (lists_of[old] >= 0) {
            const std::size_t slot = slot_of(cells[old]);
            cells_[slot] = cells[old];
            lists_of_[slot] = lists_of[old];
        }
    }
}

double clearance_of(const Atom& atom) {
    return is_residue_pseudo_atom(atom.element) ? kResidueCircleClearance : kClashDistance;
}

double squared_distance_to_bond(double x, double y, const Bond& bond) {
    const double ax = bond.atom1->x;
    const double ay = bond.atom1->y;
    const double dx = bond.atom2->x - ax;
    const double dy = bond.atom2->y - ay;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = x - (ax + t * dx);
    const double ey = y - (ay + t * dy);
    return ex * ex + ey * ey;
}

double distance_to_bond(double x, double y, const Bond& bond) {
    return std::sqrt(squared_distance_to_bond(x, y, bond));
}

ClashGrid::ClashGrid(const Molecule& molecule, std::vector<char> left_out)
    : molecule_(molecule), left_out_(std::move(left_out)) {
    for (const Atom* atom : molecule.atoms) {
        insert_atom(atom->index);
    }
    for (const Bond* bond : molecule.bonds) {
        insert_bond(bond->index);
    }
}

ClashGrid::Cell ClashGrid::cell_of(double x, double y) {
    return cell_index(y) * kRowStride + cell_index(x);
}

// Every cell that an atom within clearance of the bond can lie in: column by column along a
// flat bond (row by row along a steep one), the cells of the bond's span in that column
// widened by the clearance, so that a long slanted bond costs its length, not its box.
template <class Visit>
void ClashGrid::visit_cells_of(const Bond& bond, Visit&& visit) const {
    const double reach = kResidueCircleClearance;
    const double near = reach + kCellSize * M_SQRT1_2;
    const bool steep =
        std::fabs(bond.atom2->y - bond.atom1->y) > std::fabs(bond.atom2->x - bond.atom1->x);
    // Along the major axis u, across it v.
    const double u1 = steep ? bond.atom1->y : bond.atom1->x;
    const double v1 = steep ? bond.atom1->x : bond.atom1->y;
    const double u2 = steep ? bond.atom2->y : bond.atom2->x;
    const double v2 = steep ? bond.atom2->x : bond.atom2->y;
    const double low_u = std::min(u1, u2);
    const double high_u = std::max(u1, u2);
    auto v_at = [&](double u) {
        const double clamped = std::clamp(u, low_u, high_u);
        return u2 == u1 ? v1 : v1 + (v2 - v1) * (clamped - u1) / (u2 - u1);
    };
    for (std::int64_t column = cell_index(low_u - reach); column <= cell_index(high_u + reach);
         ++column) {
        const double left = static_cast<double>(column) * kCellSize;
        const double a = v_at(left);
        const double b = v_at(left + kCellSize);
        // Twice the clearance: the nearest point of the bond may lie in the next column,
        // at most one clearance further across (the slope is at most 1).
        const std::int64_t first = cell_index(std::min(a, b) - 2 * reach);
        const std::int64_t last = cell_index(std::max(a, b) + 2 * reach);
        for (std::int64_t across = first; across <= last; ++across) {
            // Only cells whose centre is near enough to the bond to hold a near atom.
            const double cu = (static_cast<double>(column) + 0.5) * kCellSize;
            const double cv = (static_cast<double>(across) + 0.5) * kCellSize;
            if (squared_distance_to_bond(steep ? cv : cu, steep ? cu : cv, bond) <= near * near) {
                visit(steep ? column * kRowStride + across : across * kRowStride + column);
            }
        }
    }
}

void ClashGrid::insert_atom(int atom) {
    const Atom& placed = *molecule_.atoms[static_cast<std::size_t>(atom)];
    atoms_[cell_of(placed.x, placed.y)].push_back(atom);
}

void ClashGrid::insert_bond(int bond) {
    if (left_out_[static_cast<std::size_t>(bond)]) {
        return;
    }
    visit_cells_of(*molecule_.bonds[static_cast<std::size_t>(bond)],
                   [&](Cell cell) { bonds_[cell].push_back(bond); });
}

void ClashGrid::erase_atom(int atom) {
    const Atom& placed = *molecule_.atoms[static_cast<std::size_t>(atom)];
    erase_value(atoms_[cell_of(placed.x, placed.y)], atom);
}

void ClashGrid::erase_bond(int bond) {
    if (left_out_[static_cast<std::size_t>(bond)]) {
        return;
    }
    visit_cells_of(*molecule_.bonds[static_cast<std::size_t>(bond)],
                   [&](Cell cell) { erase_value(bonds_[cell], bond); });
}

// The bonds of the atoms, each once.
std::vector<int> ClashGrid::bonds_of(const std::vector<int>& atoms) const {
    std::vector<int> bonds;
    for (const int atom : atoms) {
        for (const Bond* bond : molecule_.atoms[static_cast<std::size_t>(atom)]->bonds) {
            bonds.push_back(bond->index);
        }
    }
    std::sort(bonds.begin(), bonds.end());
    bonds.erase(std::unique(bonds.begin(), bonds.end()), bonds.end());
    return bonds;
}

void ClashGrid::remove(const std::vector<int>& atoms) {
    for (const int atom : atoms) {
        erase_atom(atom);
    }
    for (const int bond : bonds_of(atoms)) {
        erase_bond(bond);
    }
}

void ClashGrid::insert(const std::vector<int>& atoms) {
    for (const int atom : atoms) {
        insert_atom(atom);
    }
    for (const int bond : bonds_of(atoms)) {
        insert_bond(bond);
    }
}

double ClashGrid::atom_bond_clash(const Atom& atom, const Bond& bond) const {
    if (bond.atom1 == &atom || bond.atom2 == &atom) {
        return 0;
    }
    return share(squared_distance_to_bond(atom.x, atom.y, bond), clearance_of(atom));
}

double ClashGrid::atom_atom_clash(const Atom& atom, const Atom& other) const {
    if (&atom == &other || bonded(atom, other)) {
        return 0;
    }
    const double clearance = std::max(clearance_of(atom), clearance_of(other));
    const double dx = atom.x - other.x;
    const double dy = atom.y - other.y;
    return share(dx * dx + dy * dy, clearance);
}

template <class Visit>
void ClashGrid::visit_bonds_near(const Atom& atom, Visit&& visit) const {
    const CellLists::List* found = bonds_.find(cell_of(atom.x, atom.y));
    if (found == nullptr) {
        return;
    }
    for (const int bond : *found) {
        visit(*molecule_.bonds[static_cast<std::size_t>(bond)]);
    }
}

template <class Visit>
void ClashGrid::visit_atoms_near_bond(const Bond& bond, Visit&& visit) const {
    visit_cells_of(bond, [&](Cell cell) {
        const CellLists::List* found = atoms_.find(cell);
        if (found == nullptr) {
            return;
        }
        for (const int atom : *found) {
            visit(*molecule_.atoms[static_cast<std::size_t>(atom)]);
        }
    });
}

template <class Visit>
void ClashGrid::visit_atoms_near(const Atom& atom, Visit&& visit) const {
    const std::int64_t x = cell_index(atom.x);
    const std::int64_t y = cell_index(atom.y);
    for (std::int64_t row = y - 1; row <= y + 1; ++row) {
        for (std::int64_t column = x - 1; column <= x + 1; ++column) {
            const CellLists::List* found = atoms_.find(row * kRowStride + column);
            if (found == nullptr) {
                continue;
            }
            for (const int other : *found) {
                visit(*molecule_.atoms[static_cast<std::size_t>(other)]);
            }
        }
    }
}

// The grid still holds the moving atoms and their bonds where they were, so pairs with them
// come from the atoms and bonds themselves, and the grid gives only what stays.
double ClashGrid::penalty(const std::vector<int>& atoms, const std::vector<char>& moving) const {
    auto is_moving = [&](const Atom& atom) { return moving[static_cast<std::size_t>(atom.index)]; };
    auto bond_moves = [&](const Bond& bond) {
        return is_moving(*bond.atom1) || is_moving(*bond.atom2);
    };
    double total = 0;
    std::vector<const Bond*> moving_bonds;
    for (const int index : atoms) {
        const Atom& atom = *molecule_.atoms[static_cast<std::size_t>(index)];
        visit_bonds_near(atom, [&](const Bond& bond) {
            if (!bond_moves(bond)) {
                total += atom_bond_clash(atom, bond);
            }
        });
        visit_atoms_near(atom, [&](const Atom& other) {
            if (!is_moving(other)) {
                total += atom_atom_clash(atom, other);
            }
        });
        for (const int other : atoms) {
            if (other > index) {
                total += atom_atom_clash(atom, *molecule_.atoms[static_cast<std::size_t>(other)]);
            }
        }
        for (const Bond* bond : atom.bonds) {
            // A bond between two moving atoms is taken from its first atom only.
            const bool taken = is_moving(*bond->other_atom(&atom)) && bond->atom1 != &atom;
            if (!left_out_[static_cast<std::size_t>(bond->index)] && !taken) {
                moving_bonds.push_back(bond);
            }
        }
    }
    for (const Bond* bond : moving_bonds) {
        visit_atoms_near_bond(*bond, [&](const Atom& near) {
            if (!is_moving(near)) {
                total += atom_bond_clash(near, *bond);
            }
        });
        for (const int index : atoms) {
            total += atom_bond_clash(*molecule_.atoms[static_cast<std::size_t>(index)], *bond);
        }
    }
    return total;
}

std::vector<Clash> ClashGrid::clashes() const {
    std::vector<Clash> found;
    for (const Atom* atom : molecule_.atoms) {
        visit_bonds_near(*atom, [&](const Bond& bond) {
            if (atom_bond_clash(*atom, bond) > 0) {
                found.push_back({atom->index, bond.index, -1});
            }
        });
        visit_atoms_near(*atom, [&](const Atom& other) {
            if (other.index > atom->index && atom_atom_clash(*atom, other) > 0) {
                found.push_back({atom->index, -1, other.index});
            }
        });
    }
    return found;
}

}  // namespace quorvane
