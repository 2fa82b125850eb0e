#include "core/structure/layout/clash_grid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <tuple>
#include <utility>

#include "core/base/block_store.h"
#include "core/molecule/elements/element_numbers.h"
#include "core/structure/layout/line_geometry.h"

namespace quorvane {

namespace {

// Cells of one drawing unit: no clearance reaches beyond the neighbouring cells.
constexpr double kCellSize = 1.0;
// The widths of the strips of atoms for the long bonds.
constexpr double kCoarseStrip = 16.0;
constexpr double kFineStrip = 2.0;

// std::floor by a truncation corrected below zero: the same cell, without a call to the
// library for every one of the millions of cells a large drawing looks at.
std::int64_t cell_index(double value) {
    const double scaled = value / kCellSize;
    const auto truncated = static_cast<std::int64_t>(scaled);
    return scaled < static_cast<double>(truncated) ? truncated - 1 : truncated;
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

// The least room of a list that moves: most get an item or two.
constexpr std::int32_t kLeastRoom = 2;

// The table of tiles is never more than half full.
constexpr std::size_t kFewestSlots = 64;

// Tiles spread over the table (Fibonacci hashing of both coordinates).
std::uint64_t spread(std::int64_t row, std::int64_t column) {
    const std::uint64_t h = static_cast<std::uint64_t>(row) * 0x9E3779B97F4A7C15ULL ^
                            static_cast<std::uint64_t>(column) * 0xC2B2AE3D27D4EB4FULL;
    return h ^ (h >> 29);
}

}  // namespace

std::size_t ClashGrid::Memory::bytes() const {
    std::size_t held = slots.capacity() * sizeof(std::int32_t) + tiles.capacity() * sizeof(Tile) +
                       items.capacity() * sizeof(int) + changed.capacity() * sizeof(std::int32_t);
    for (const std::vector<std::int32_t>& pool : holes) {
        held += pool.capacity() * sizeof(std::int32_t);
    }
    return held;
}

std::size_t ClashGrid::slot_of(std::int64_t row, std::int64_t column) const {
    const std::vector<std::int32_t>& slots = memory_.slots;
    const std::size_t mask = slots.size() - 1;
    std::size_t slot = static_cast<std::size_t>(spread(row, column)) & mask;
    for (;;) {
        const std::int32_t tile = slots[slot];
        if (tile < 0) {
            return slot;
        }
        const Tile& held = memory_.tiles[static_cast<std::size_t>(tile)];
        if (held.row == row && held.column == column) {
            return slot;
        }
        slot = (slot + 1) & mask;
    }
}

std::int32_t ClashGrid::tile_of(Cell cell) const {
    const std::int64_t row = cell.row >> kTileShift;
    const std::int64_t column = cell.column >> kTileShift;
    std::int32_t& last = last_tiles_[((row & 1) << 1) | (column & 1)];
    if (last >= 0) {
        const Tile& held = memory_.tiles[static_cast<std::size_t>(last)];
        if (held.row == row && held.column == column) {
            return last;
        }
    }
    const std::int32_t tile = memory_.slots[slot_of(row, column)];
    if (tile >= 0) {
        last = tile;
    }
    return tile;
}

const ClashGrid::Tile* ClashGrid::find_tile(Cell cell) const {
    const std::int32_t tile = tile_of(cell);
    return tile < 0 ? nullptr : &memory_.tiles[static_cast<std::size_t>(tile)];
}

ClashGrid::Tile& ClashGrid::tile_for(Cell cell) {
    if (const std::int32_t found = tile_of(cell); found >= 0) {
        return memory_.tiles[static_cast<std::size_t>(found)];
    }
    if (2 * (memory_.tiles.size() + 1) > memory_.slots.size()) {
        grow_table();
    }
    const std::int64_t row = cell.row >> kTileShift;
    const std::int64_t column = cell.column >> kTileShift;
    const auto made_tile = static_cast<std::int32_t>(memory_.tiles.size());
    last_tiles_[((row & 1) << 1) | (column & 1)] = made_tile;
    memory_.slots[slot_of(row, column)] = made_tile;
    Tile& made = memory_.tiles.emplace_back();
    made.row = row;
    made.column = column;
    std::fill(std::begin(made.spans), std::end(made.spans), fresh_list_);
    return made;
}

// Only a drawing whose bonds cross much empty room has more tiles than its atoms suggest.
void ClashGrid::grow_table() {
    std::vector<std::int32_t>& slots = memory_.slots;
    slots.assign(2 * slots.size(), -1);
    for (std::size_t tile = 0; tile < memory_.tiles.size(); ++tile) {
        const Tile& held = memory_.tiles[tile];
        slots[slot_of(held.row, held.column)] = static_cast<std::int32_t>(tile);
    }
}

void ClashGrid::mark_changed(Tile& tile, int span) {
    const std::uint32_t bit = 1u << span;
    if ((tile.changed & bit) == 0) {
        tile.changed |= bit;
        const auto index = static_cast<std::int32_t>(&tile - memory_.tiles.data());
        memory_.changed.push_back(index * kSpans + span);
    }
}

// At the end of its list, as a vector's push_back; a full list moves to room for half as
// many items more (at least kLeastRoom), and the room it leaves is kept for another list.
void ClashGrid::push(Tile& tile, int span, int item) {
    std::int32_t& begin = tile.spans[span];
    std::vector<int>& items = memory_.items;
    const auto header = static_cast<std::size_t>(begin);
    const std::int32_t size = items[header - 1];
    if (size == items[header - 2]) {
        const std::int32_t moved = take_room(std::max(kLeastRoom, size + std::max(2, size / 2)));
        std::copy_n(items.begin() + begin, size, items.begin() + moved);
        give_back_room(begin);
        begin = moved;
    }
    items[static_cast<std::size_t>(begin + size)] = item;
    items[static_cast<std::size_t>(begin - 1)] = size + 1;
    mark_changed(tile, span);
}

// The list's last item takes the place of the one erased, as it did in a vector; a list left
// empty gives its room back.
void ClashGrid::erase(Tile& tile, int span, int item) {
    std::int32_t& begin = tile.spans[span];
    int* first = memory_.items.data() + begin;
    int* last = first + first[-1];
    int* found = std::find(first, last, item);
    if (found == last) {
        return;
    }
    *found = *(last - 1);
    if (--first[-1] == 0) {
        give_back_room(begin);
        begin = kEmptyList;
    }
    mark_changed(tile, span);
}

// The smallest room a list left that fits (the rest of it kept as room of its own), else new
// room at the end of the items. Moves take atoms and bonds out of some cells and put them into
// others: without the rooms they left, the items would grow by the lists of every cell that
// something entered.
std::int32_t ClashGrid::take_room(std::int32_t size) {
    std::vector<int>& items = memory_.items;
    const std::uint64_t fitting =
        size < Memory::kPooledRooms ? memory_.pooled & (~std::uint64_t{0} << size) : 0;
    if (fitting == 0) {
        const std::size_t needed = 2 + static_cast<std::size_t>(size);
        if (items.size() + needed > items.capacity()) {
            compact();
            // Grown only when the lists themselves fill most of it.
            if (items.size() + needed > items.capacity() - items.capacity() / 8) {
                items.reserve(items.capacity() + items.capacity() / 4 + needed);
            }
        }
        items.push_back(size);
        items.push_back(0);
        items.resize(items.size() + static_cast<std::size_t>(size));
        return static_cast<std::int32_t>(items.size()) - size;
    }
    const int pool = std::countr_zero(fitting);
    std::vector<std::int32_t>& holes = memory_.holes[pool];
    const std::int32_t begin = holes.back();
    holes.pop_back();
    if (holes.empty()) {
        memory_.pooled &= ~(std::uint64_t{1} << pool);
    }
    const auto header = static_cast<std::size_t>(begin);
    const std::int32_t room = items[header - 2];
    if (room - size > 2) {
        items[header - 2] = size;
        const std::int32_t rest = begin + size + 2;
        items[static_cast<std::size_t>(rest - 2)] = room - size - 2;
        give_back_room(rest);
    }
    items[header - 1] = 0;
    return begin;
}

void ClashGrid::give_back_room(std::int32_t begin) {
    const std::int32_t room = memory_.items[static_cast<std::size_t>(begin - 2)];
    memory_.items[static_cast<std::size_t>(begin - 1)] = 0;
    if (room > 0) {
        const int pool = std::min(room, Memory::kPooledRooms - 1);
        memory_.holes[static_cast<std::size_t>(pool)].push_back(begin);
        memory_.pooled |= std::uint64_t{1} << pool;
    }
}

// The lists moved down over the rooms that lists left, in the order they lie, each with room
// for its items alone (never more than it had, so that none reaches a list not moved yet).
// The items are a row of rooms, each after its room and size: while they move, a list's size
// is replaced by the mark of its span, and the span keeps the size.
void ClashGrid::compact() {
    std::vector<int>& items = memory_.items;
    for (std::size_t tile = 0; tile < memory_.tiles.size(); ++tile) {
        for (int span = 0; span < kSpans; ++span) {
            std::int32_t& list = memory_.tiles[tile].spans[span];
            if (list != kEmptyList) {
                int& size = items[static_cast<std::size_t>(list - 1)];
                list = std::exchange(size, -1 - static_cast<int>(tile) * kSpans - span);
            }
        }
    }
    std::size_t to = kEmptyList;
    for (std::size_t from = kEmptyList; from < items.size();) {
        const std::int32_t room = items[from];
        const std::int32_t mark = items[from + 1];
        if (mark < 0) {
            const std::int32_t owner = -1 - mark;
            std::int32_t& list =
                memory_.tiles[static_cast<std::size_t>(owner / kSpans)].spans[owner % kSpans];
            const std::int32_t size = list;
            std::copy_n(items.begin() + static_cast<std::ptrdiff_t>(from + 2), size,
                        items.begin() + static_cast<std::ptrdiff_t>(to + 2));
            items[to] = size;
            items[to + 1] = size;
            list = static_cast<std::int32_t>(to + 2);
            to += 2 + static_cast<std::size_t>(size);
        }
        from += 2 + static_cast<std::size_t>(room);
    }
    items.resize(to);
    for (std::vector<std::int32_t>& holes : memory_.holes) {
        holes.clear();
    }
    memory_.pooled = 0;
}

double clearance_of(const Atom& atom) {
    return is_residue_pseudo_atom(atom.element) ? kResidueCircleClearance : kClashDistance;
}

double ClashGrid::clearance(const Atom& atom) const {
    return is_residue_pseudo_atom(atom.element) ? circle_clearance_ : kClashDistance;
}

bool is_long(const Bond& bond) {
    return line_of(bond).length2 > kLongBond * kLongBond;
}

double distance_to_bond(double x, double y, const Bond& bond) {
    return std::sqrt(squared_distance_to(x, y, line_of(bond)));
}

// The grid is built in two passes over the atoms and bonds: the first counts what each cell
// holds, so that every list gets its room in one array of items at once, and the second fills
// them in, each list in the order of the atoms' and bonds' indexes. Both passes figure a
// bond's cells: a note of each of them would take more memory than the grid's items.
ClashGrid::ClashGrid(const Molecule& molecule, std::vector<char> left_out)
    : ClashGrid(molecule, std::move(left_out), true) {}

ClashGrid::ClashGrid(const Molecule& molecule, std::vector<char> left_out, double circle_clearance)
    : ClashGrid(molecule, std::move(left_out), true, circle_clearance) {}

ClashGrid::ClashGrid(const Molecule& molecule, std::vector<char> left_out, bool file_bonds,
                     double circle_clearance)
    : molecule_(molecule), left_out_(std::move(left_out)), circle_clearance_(circle_clearance) {
    if (Memory* spare = thread_spare<Memory>()) {
        std::swap(memory_, *spare);
    }
    // Drawings take a tile for every few atoms; bonds across empty room may take more.
    const std::size_t expected_tiles = molecule.atoms.size() / 4 + 1;
    memory_.slots.assign(std::max(kFewestSlots, std::bit_ceil(2 * expected_tiles)), -1);
    memory_.tiles.clear();
    memory_.tiles.reserve(expected_tiles);
    memory_.changed.clear();
    for (std::vector<std::int32_t>& holes : memory_.holes) {
        holes.clear();
    }
    memory_.pooled = 0;
    if (file_bonds) {
        note_long_bonds();
    }
    const auto each_bond_cell = [&](auto&& visit) {
        if (!file_bonds) {
            return;
        }
        for (const Bond* bond : molecule.bonds) {
            if (!left_out_[static_cast<std::size_t>(bond->index)] && long_place(bond->index) < 0) {
                visit_cells_of(*bond, [&](Cell cell) { visit(bond->index, cell); });
            }
        }
    };
    // First pass: how much every list holds, counted where its place will be.
    fresh_list_ = 0;
    for (const Atom* atom : molecule.atoms) {
        const Cell cell = cell_of(atom->x, atom->y);
        ++tile_for(cell).spans[in_tile(cell)];
    }
    each_bond_cell([&](int, Cell cell) { ++tile_for(cell).spans[kTileCells + in_tile(cell)]; });
    fresh_list_ = kEmptyList;
    // Every list in its room, after its room and its size; the empty list first.
    std::size_t room = kEmptyList;
    for (const Tile& tile : memory_.tiles) {
        for (const std::int32_t count : tile.spans) {
            room += count > 0 ? 2 + static_cast<std::size_t>(count) : 0;
        }
    }
    std::vector<int>& items = memory_.items;
    // Room for the lists that moves make longer, so that the items seldom grow.
    if (file_bonds) {
        items.reserve(room + room / 4);
    }
    items.resize(room);
    items[0] = 0;
    items[1] = 0;
    std::int32_t next = kEmptyList + 2;
    for (Tile& tile : memory_.tiles) {
        for (std::int32_t& span : tile.spans) {
            if (span > 0) {
                const std::int32_t count = span;
                items[static_cast<std::size_t>(next - 2)] = count;
                items[static_cast<std::size_t>(next - 1)] = 0;
                span = next;
                next += count + 2;
            } else {
                span = kEmptyList;
            }
        }
    }
    // Second pass: the atoms and bonds into their lists.
    const auto file = [&](Cell cell, int span_number, int item) {
        const std::int32_t tile = tile_of(cell);
        const std::int32_t begin = memory_.tiles[static_cast<std::size_t>(tile)].spans[span_number];
        int& size = items[static_cast<std::size_t>(begin - 1)];
        items[static_cast<std::size_t>(begin + size++)] = item;
        return tile;
    };
    for (const Atom* atom : molecule.atoms) {
        const Cell cell = cell_of(atom->x, atom->y);
        file(cell, in_tile(cell), atom->index);
    }
    each_bond_cell([&](int bond, Cell cell) { file(cell, kTileCells + in_tile(cell), bond); });
    if (!long_bonds_.empty()) {
        for (std::size_t place = 0; place < long_bonds_.size(); ++place) {
            file_long_bond(static_cast<std::int32_t>(place));
        }
        for (std::size_t k = 0; k < strips_.size(); ++k) {
            strips_[k] = AtomStrips(molecule, k % 2 == 0, k < 2 ? kCoarseStrip : kFineStrip);
        }
        clearances_.reserve(molecule.atoms.size());
        for (const Atom* atom : molecule.atoms) {
            clearances_.push_back(clearance(*atom));
        }
    }
}

// Coarse strips for a long bond that runs almost along an axis, where it passes few units
// across a strip; fine ones for a slanted bond. Its course over a strip widened by the reach
// spans at most the strip's width times its slope across.
template <class Visit>
void ClashGrid::visit_atoms_near_long_bond(const Bond& bond, Visit&& visit) const {
    const double dx = std::fabs(bond.atom2->x - bond.atom1->x);
    const double dy = std::fabs(bond.atom2->y - bond.atom1->y);
    const bool columns = dx >= dy;
    const double slope = columns ? dy / std::max(dx, 1e-12) : dx / std::max(dy, 1e-12);
    const bool coarse = slope * kCoarseStrip <= kCellSize;
    // Most atoms of the strips lie beyond every clearance: told so by where they were put,
    // without reading the atoms themselves.
    const BondLine line = line_of(bond);
    const double reach2 = circle_clearance_ * circle_clearance_;
    strips_[(coarse ? 0 : 2) + (columns ? 0 : 1)].visit_near(
        segment_of(bond), circle_clearance_, [&](int atom, double x, double y) {
            const double squared = squared_distance_to(x, y, line);
            return squared >= reach2 || visit(atom, squared);
        });
}

// The same as atom_bond_clash() of an atom near a long bond, from the squared distance at which
// visit_atoms_near_long_bond() gave it.
inline double ClashGrid::long_bond_share(const Bond& bond, int atom, double squared) const {
    if (bond.atom1->index == atom || bond.atom2->index == atom) {
        return 0;
    }
    return share(squared, clearances_[static_cast<std::size_t>(atom)]);
}

void ClashGrid::note_long_bonds() {
    for (const Bond* bond : molecule_.bonds) {
        if (!left_out_[static_cast<std::size_t>(bond->index)] && is_long(*bond)) {
            long_bond_of_.resize(molecule_.bonds.size(), -1);
            long_bond_of_[static_cast<std::size_t>(bond->index)] =
                static_cast<std::int32_t>(long_bonds_.size());
            long_bonds_.push_back({bond, {}, true});
        }
    }
    if (!long_bonds_.empty()) {
        long_squares_ = LongBondSquares(circle_clearance_);
    }
}

std::int32_t ClashGrid::long_place(int bond) const {
    return long_bond_of_.empty() ? -1 : long_bond_of_[static_cast<std::size_t>(bond)];
}

void ClashGrid::file_long_bond(std::int32_t place) {
    LongBond& held = long_bonds_[static_cast<std::size_t>(place)];
    long_squares_.file(place, segment_of(*held.bond));
    held.stale = true;
}

// The long bonds whose clearance an atom leaves or enters.
void ClashGrid::mark_long_bonds_near(const Atom& atom) {
    long_squares_.visit(atom.x, atom.y, [&](std::int32_t place) {
        LongBond& held = long_bonds_[static_cast<std::size_t>(place)];
        if (!held.stale && atom_bond_clash(atom, *held.bond) > 0) {
            held.stale = true;
        }
    });
}

// The atoms near the bond, each once, as the bond lies now.
const ClashGrid::LongBond& ClashGrid::refreshed(std::int32_t place) {
    LongBond& held = long_bonds_[static_cast<std::size_t>(place)];
    if (held.stale) {
        const Bond& bond = *held.bond;
        held.clashing.clear();
        held.total = 0;
        visit_atoms_near_long_bond(bond, [&](int near, double squared) {
            const double clash = long_bond_share(bond, near, squared);
            if (clash > 0) {
                held.total += clash;
                held.clashing.push_back(near);
            }
            return true;
        });
        std::sort(held.clashing.begin(), held.clashing.end());
        held.stale = false;
    }
    return held;
}

ClashGrid::~ClashGrid() {
    Memory* spare = thread_spare<Memory>();
    if (spare != nullptr && memory_.bytes() <= Memory::kKeptBytes &&
        memory_.bytes() >= spare->bytes()) {
        std::swap(memory_, *spare);
    }
}

ClashGrid::Cell ClashGrid::cell_of(double x, double y) {
    return Cell{cell_index(y), cell_index(x)};
}

int ClashGrid::in_tile(Cell cell) {
    return static_cast<int>((cell.row & (kTileSide - 1)) * kTileSide +
                            (cell.column & (kTileSide - 1)));
}

// Every cell that an atom within clearance of the bond can lie in: column by column along a
// flat bond (row by row along a steep one), the cells of the bond's span in that column
// widened by the clearance, so that a long slanted bond costs its length, not its box.
template <class Visit>
void ClashGrid::visit_cells_of(const Bond& bond, Visit&& visit) const {
    const double reach = circle_clearance_;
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
    const BondLine line = line_of(bond);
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
            if (squared_distance_to(steep ? cv : cu, steep ? cu : cv, line) <= near * near) {
                visit(steep ? Cell{column, across} : Cell{across, column});
            }
        }
    }
}

// The strips serve the long bonds alone: a drawing without any keeps none.
void ClashGrid::move_in_strips(const Atom& atom, void (AtomStrips::*change)(const Atom&)) {
    if (long_bonds_.empty()) {
        return;
    }
    for (AtomStrips& strips : strips_) {
        (strips.*change)(atom);
    }
}

void ClashGrid::insert_atom(int atom) {
    const Atom& placed = *molecule_.atoms[static_cast<std::size_t>(atom)];
    const Cell cell = cell_of(placed.x, placed.y);
    push(tile_for(cell), in_tile(cell), atom);
    mark_long_bonds_near(placed);
    move_in_strips(placed, &AtomStrips::insert);
}

void ClashGrid::insert_bond(int bond) {
    if (left_out_[static_cast<std::size_t>(bond)]) {
        return;
    }
    if (const std::int32_t place = long_place(bond); place >= 0) {
        file_long_bond(place);
        return;
    }
    visit_cells_of(*molecule_.bonds[static_cast<std::size_t>(bond)],
                   [&](Cell cell) { push(tile_for(cell), kTileCells + in_tile(cell), bond); });
}

void ClashGrid::erase_atom(int atom) {
    const Atom& placed = *molecule_.atoms[static_cast<std::size_t>(atom)];
    const Cell cell = cell_of(placed.x, placed.y);
    if (const std::int32_t tile = tile_of(cell); tile >= 0) {
        erase(memory_.tiles[static_cast<std::size_t>(tile)], in_tile(cell), atom);
    }
    mark_long_bonds_near(placed);
    move_in_strips(placed, &AtomStrips::erase);
}

void ClashGrid::erase_bond(int bond) {
    if (left_out_[static_cast<std::size_t>(bond)]) {
        return;
    }
    if (const std::int32_t place = long_place(bond); place >= 0) {
        long_squares_.unfile(place);
        long_bonds_[static_cast<std::size_t>(place)].stale = true;
        return;
    }
    visit_cells_of(*molecule_.bonds[static_cast<std::size_t>(bond)], [&](Cell cell) {
        if (const std::int32_t tile = tile_of(cell); tile >= 0) {
            erase(memory_.tiles[static_cast<std::size_t>(tile)], kTileCells + in_tile(cell), bond);
        }
    });
}

std::size_t ClashGrid::strip_blocks() const {
    std::size_t blocks = 0;
    for (const AtomStrips& strips : strips_) {
        blocks += strips.blocks();
    }
    return blocks;
}

// The bonds of the atoms, each once.
std::vector<int> ClashGrid::bonds_of(std::span<const int> atoms) const {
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

void ClashGrid::remove(std::span<const int> atoms) {
    for (const int atom : atoms) {
        erase_atom(atom);
    }
    for (const int bond : bonds_of(atoms)) {
        erase_bond(bond);
    }
}

void ClashGrid::insert(std::span<const int> atoms) {
    for (const int atom : atoms) {
        insert_atom(atom);
    }
    for (const int bond : bonds_of(atoms)) {
        insert_bond(bond);
    }
}

double ClashGrid::atom_bond_clash(const Atom& atom, const Bond& bond) const {
    return atom_bond_clash(atom, bond, line_of(bond));
}

double ClashGrid::atom_bond_clash(const Atom& atom, const Bond& bond, const BondLine& line) const {
    if (bond.atom1 == &atom || bond.atom2 == &atom) {
        return 0;
    }
    return share(squared_distance_to(atom.x, atom.y, line), clearance(atom));
}

// Bonded atoms are asked for only when they are near enough to count otherwise.
double ClashGrid::atom_atom_clash(const Atom& atom, const Atom& other) const {
    if (&atom == &other) {
        return 0;
    }
    const double reach = std::max(clearance(atom), clearance(other));
    const double dx = atom.x - other.x;
    const double dy = atom.y - other.y;
    const double clash = share(dx * dx + dy * dy, reach);
    return clash == 0 || bonded(atom, other) ? 0 : clash;
}

ClashGrid::Around ClashGrid::around(const Atom& atom) const {
    Around around;
    around.centre = cell_of(atom.x, atom.y);
    around.top = (around.centre.row - 1) >> kTileShift;
    around.left = (around.centre.column - 1) >> kTileShift;
    const bool two_rows = ((around.centre.row + 1) >> kTileShift) != around.top;
    const bool two_columns = ((around.centre.column + 1) >> kTileShift) != around.left;
    for (int r = 0; r <= (two_rows ? 1 : 0); ++r) {
        for (int c = 0; c <= (two_columns ? 1 : 0); ++c) {
            around.tiles[r][c] =
                find_tile(Cell{(around.top + r) * kTileSide, (around.left + c) * kTileSide});
        }
    }
    return around;
}

template <class Visit>
void ClashGrid::visit_bonds_near(const Around& around, Visit&& visit) const {
    const Tile* tile = around.tile_of(around.centre);
    if (tile == nullptr) {
        return;
    }
    const List bonds = list_of(tile->spans[kTileCells + in_tile(around.centre)]);
    for (std::int32_t k = 0; k < bonds.size; ++k) {
        visit(*molecule_.bonds[static_cast<std::size_t>(bonds.items[k])]);
    }
}

template <class Visit>
void ClashGrid::visit_atoms_in(Cell cell, Visit&& visit) const {
    const Tile* tile = find_tile(cell);
    if (tile == nullptr) {
        return;
    }
    const List atoms = list_of(tile->spans[in_tile(cell)]);
    for (std::int32_t k = 0; k < atoms.size; ++k) {
        visit(*molecule_.atoms[static_cast<std::size_t>(atoms.items[k])]);
    }
}

template <class Visit>
void ClashGrid::visit_atoms_near_bond(const Bond& bond, Visit&& visit) const {
    visit_cells_of(bond, [&](Cell cell) { visit_atoms_in(cell, visit); });
}

// The nine cells around the atom's, row by row.
template <class Visit>
void ClashGrid::visit_atoms_near(const Around& around, Visit&& visit) const {
    const Cell centre = around.centre;
    for (std::int64_t row = centre.row - 1; row <= centre.row + 1; ++row) {
        for (std::int64_t column = centre.column - 1; column <= centre.column + 1; ++column) {
            const Tile* tile = around.tile_of(Cell{row, column});
            if (tile == nullptr) {
                continue;
            }
            const List atoms = list_of(tile->spans[in_tile(Cell{row, column})]);
            for (std::int32_t k = 0; k < atoms.size; ++k) {
                visit(atoms.items[k]);
            }
        }
    }
}

// The grid still holds the moving atoms and their bonds where they were, so pairs with them
// come from the atoms and bonds themselves, and the grid gives only what stays.
double ClashGrid::penalty_of_atoms(std::span<const int> atoms,
                                   const std::vector<char>& moving) const {
    auto is_moving = [&](const Atom& atom) { return moving[static_cast<std::size_t>(atom.index)]; };
    auto bond_moves = [&](const Bond& bond) {
        return is_moving(*bond.atom1) || is_moving(*bond.atom2);
    };
    double total = 0;
    std::vector<const Bond*>& moving_bonds = moving_bonds_;
    moving_bonds.clear();
    for (const int index : atoms) {
        const Atom& atom = *molecule_.atoms[static_cast<std::size_t>(index)];
        const Around near = around(atom);
        visit_bonds_near(near, [&](const Bond& bond) {
            if (!bond_moves(bond)) {
                total += atom_bond_clash(atom, bond);
            }
        });
        long_squares_.visit(atom.x, atom.y, [&](std::int32_t place) {
            const Bond& bond = *long_bonds_[static_cast<std::size_t>(place)].bond;
            if (!bond_moves(bond)) {
                total += atom_bond_clash(atom, bond);
            }
        });
        visit_atoms_near(near, [&](int other) {
            if (!moving[static_cast<std::size_t>(other)]) {
                total += atom_atom_clash(atom, *molecule_.atoms[static_cast<std::size_t>(other)]);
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
    return total;
}

// The moving bond's pairs with the atoms, moving or not, added to `total`; with the atoms near
// it known, the figure may stop growing once it reaches `enough`.
double ClashGrid::add_bond_penalty(const Bond& bond, std::span<const int> atoms,
                                   const std::vector<char>& moving, double total,
                                   double enough) const {
    const BondLine line = line_of(bond);
    if (long_place(bond.index) >= 0) {
        visit_atoms_near_long_bond(bond, [&](int near, double squared) {
            if (moving[static_cast<std::size_t>(near)]) {
                return true;
            }
            total += long_bond_share(bond, near, squared);
            return total < enough;
        });
    } else {
        visit_atoms_near_bond(bond, [&](const Atom& near) {
            if (!moving[static_cast<std::size_t>(near.index)]) {
                total += atom_bond_clash(near, bond, line);
            }
        });
    }
    for (const int index : atoms) {
        total += atom_bond_clash(*molecule_.atoms[static_cast<std::size_t>(index)], bond, line);
    }
    return total;
}

double ClashGrid::penalty(std::span<const int> atoms, const std::vector<char>& moving,
                          double enough) const {
    double total = penalty_of_atoms(atoms, moving);
    for (const Bond* bond : moving_bonds_) {
        total = add_bond_penalty(*bond, atoms, moving, total, enough);
    }
    return total;
}

// A long bond's pairs with every atom, moving or not, are those kept for it.
double ClashGrid::placed_penalty(std::span<const int> atoms, const std::vector<char>& moving) {
    double total = penalty_of_atoms(atoms, moving);
    for (const Bond* bond : moving_bonds_) {
        const std::int32_t place = long_place(bond->index);
        total = place >= 0 ? total + refreshed(place).total
                           : add_bond_penalty(*bond, atoms, moving, total,
                                              std::numeric_limits<double>::infinity());
    }
    return total;
}

void ClashGrid::append_clashes_of(const Atom& atom, std::vector<Clash>& found) const {
    const Around near = around(atom);
    visit_bonds_near(near, [&](const Bond& bond) {
        if (atom_bond_clash(atom, bond) > 0) {
            found.push_back({atom.index, bond.index, -1});
        }
    });
    // Each pair once: only the atoms of higher index, known before they are read.
    visit_atoms_near(near, [&](int other) {
        if (other > atom.index &&
            atom_atom_clash(atom, *molecule_.atoms[static_cast<std::size_t>(other)]) > 0) {
            found.push_back({atom.index, -1, other});
        }
    });
}

// An atom's pairs come from the bonds of its own cell and the atoms of the nine cells around
// it: the atoms of a cell whose bonds changed, and of the cells around one whose atoms
// changed, are all whose pairs may differ. A moved atom is among them: its new cell changed.
std::vector<int> ClashGrid::atoms_near_changes() const {
    std::vector<int> atoms;
    // Each atom once as it is found: a round that moved many atoms changes the cells around
    // each of them, and most atoms lie around several.
    std::vector<char> found(molecule_.atoms.size(), 0);
    const auto collect = [&](const Atom& atom) {
        char& seen = found[static_cast<std::size_t>(atom.index)];
        if (seen == 0) {
            seen = 1;
            atoms.push_back(atom.index);
        }
    };
    for (const std::int32_t change : memory_.changed) {
        const Tile& tile = memory_.tiles[static_cast<std::size_t>(change / kSpans)];
        const int span = change % kSpans;
        const int cell_number = span % kTileCells;
        const Cell cell{tile.row * kTileSide + cell_number / kTileSide,
                        tile.column * kTileSide + cell_number % kTileSide};
        if (span >= kTileCells) {
            visit_atoms_in(cell, collect);
            continue;
        }
        for (std::int64_t row = cell.row - 1; row <= cell.row + 1; ++row) {
            for (std::int64_t column = cell.column - 1; column <= cell.column + 1; ++column) {
                visit_atoms_in(Cell{row, column}, collect);
            }
        }
    }
    std::sort(atoms.begin(), atoms.end());
    return atoms;
}

bool ClashGrid::any_clash(const Molecule& molecule, std::vector<char> left_out) {
    return ClashGrid(molecule, std::move(left_out), false).finds_a_clash(nullptr);
}

bool ClashGrid::any_circle_on_bond(const Molecule& molecule, std::vector<char> left_out,
                                   double circle_clearance) {
    return ClashGrid(molecule, std::move(left_out), false, circle_clearance)
        .finds_a_circle_on_bond();
}

ClashGrid::FirstLook ClashGrid::first_look(const Molecule& molecule, std::vector<char> left_out,
                                           double circle_clearance) {
    FirstLook look;
    look.clash = ClashGrid(molecule, std::move(left_out), false, circle_clearance)
                     .finds_a_clash(&look.circle_on_bond);
    return look;
}

// The pairs of the first clashes() from the other side: a bond is in the cell of every atom
// that visit_cells_of() gives it, so the atoms of those cells are the atoms it is checked
// against there.
template <class Visit>
bool ClashGrid::visit_atom_bond_pairs(Visit&& visit) const {
    for (const Bond* bond : molecule_.bonds) {
        if (left_out_[static_cast<std::size_t>(bond->index)]) {
            continue;
        }
        const BondLine line = line_of(*bond);
        bool found = false;
        visit_atoms_near_bond(*bond, [&](const Atom& atom) {
            found = found || (bond->atom1 != &atom && bond->atom2 != &atom &&
                              visit(atom, squared_distance_to(atom.x, atom.y, line)));
        });
        if (found) {
            return true;
        }
    }
    return false;
}

bool ClashGrid::finds_a_circle_on_bond() const {
    return visit_atom_bond_pairs([&](const Atom& atom, double squared) {
        return is_residue_pseudo_atom(atom.element) && share(squared, circle_clearance_) > 0;
    });
}

// At the usual clearances, whatever the grid keeps around circles.
bool ClashGrid::finds_a_clash(bool* circle_on_bond) const {
    const bool on_bond = visit_atom_bond_pairs([&](const Atom& atom, double squared) {
        if (circle_on_bond != nullptr && is_residue_pseudo_atom(atom.element) &&
            share(squared, circle_clearance_) > 0) {
            *circle_on_bond = true;
        }
        return share(squared, clearance_of(atom)) > 0;
    });
    if (on_bond) {
        return true;
    }
    for (const Atom* atom : molecule_.atoms) {
        bool found = false;
        visit_atoms_near(around(*atom), [&](int index) {
            const Atom& other = *molecule_.atoms[static_cast<std::size_t>(index)];
            const double reach = std::max(clearance_of(*atom), clearance_of(other));
            const double dx = atom->x - other.x;
            const double dy = atom->y - other.y;
            found = found || (index > atom->index && share(dx * dx + dy * dy, reach) > 0 &&
                              !bonded(*atom, other));
        });
        if (found) {
            return true;
        }
    }
    return false;
}

std::vector<Clash> ClashGrid::clashes() {
    std::vector<Clash> found;
    if (!scanned_) {
        for (const Atom* atom : molecule_.atoms) {
            append_clashes_of(*atom, found);
        }
    } else {
        // The pairs found last time, by atom in index order, with those of the atoms looked
        // at again in their place.
        std::size_t kept = 0;
        for (const int atom : atoms_near_changes()) {
            while (kept < last_clashes_.size() && last_clashes_[kept].atom < atom) {
                found.push_back(last_clashes_[kept++]);
            }
            while (kept < last_clashes_.size() && last_clashes_[kept].atom == atom) {
                ++kept;
            }
            append_clashes_of(*molecule_.atoms[static_cast<std::size_t>(atom)], found);
        }
        found.insert(found.end(), last_clashes_.begin() + static_cast<std::ptrdiff_t>(kept),
                     last_clashes_.end());
    }
    for (const std::int32_t change : memory_.changed) {
        memory_.tiles[static_cast<std::size_t>(change / kSpans)].changed = 0;
    }
    memory_.changed.clear();
    scanned_ = true;
    if (long_bonds_.empty()) {
        last_clashes_ = found;
        return found;
    }
    last_clashes_.swap(found);
    // Each atom's pairs with long bonds after those with the bonds of its cell.
    const std::vector<Clash> long_pairs = long_bond_clashes();
    std::vector<Clash> merged;
    merged.reserve(last_clashes_.size() + long_pairs.size());
    auto pair = long_pairs.begin();
    for (const Clash& clash : last_clashes_) {
        while (pair != long_pairs.end() &&
               (pair->atom < clash.atom ||
                (pair->atom == clash.atom && (clash.bond < 0 || pair->bond < clash.bond)))) {
            merged.push_back(*pair++);
        }
        merged.push_back(clash);
    }
    merged.insert(merged.end(), pair, long_pairs.end());
    return merged;
}

std::vector<Clash> ClashGrid::long_bond_clashes() {
    std::vector<Clash> pairs;
    for (std::size_t place = 0; place < long_bonds_.size(); ++place) {
        const LongBond& held = refreshed(static_cast<std::int32_t>(place));
        for (const int atom : held.clashing) {
            pairs.push_back({atom, held.bond->index, -1});
        }
    }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Clash& a, const Clash& b) { return a.atom < b.atom; });
    return pairs;
}

}  // namespace quorvane
