#pragma once
// The atoms of a drawing in strips of one width across an axis (columns across x, or rows
// across y), each strip cut into blocks along the other axis whose atoms are kept sorted along
// it: the atoms that may lie near a long bond running mostly along the strips' axis are found by
// a search or two in each strip it passes. So the atoms near the long bonds of a drawing
// (crosslinks across much of it), whose ends are tried in many places, are found without a list
// kept for each bond, and an atom that moves is moved in its block alone.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/molecule/model/molecule.h"
#include "core/structure/layout/line_geometry.h"

namespace quorvane {

class AtomStrips {
  public:
    AtomStrips() = default;
    // `columns`: strips across x, the atoms of each by y; else rows across y, by x.
    AtomStrips(const Molecule& molecule, bool columns, double width);

    // Takes the atom out where it lies now, or puts it in. Taking out an atom that is not there
    // leaves the strips as they were: no block is made where none was.
    void erase(const Atom& atom);
    void insert(const Atom& atom);

    // The blocks made so far, empty ones too: what the strips hold beside their atoms.
    std::size_t blocks() const { return blocks_.size(); }

    // Visits every atom that may lie within `reach` of the segment, and some beyond, strip by
    // strip along it, until `visit` returns false: its index and where it was put in (x, y), so
    // that the many atoms of a strip that lie beyond reach are told apart without reading them.
    template <class Visit>
    void visit_near(const LineSegment& segment, double reach, Visit&& visit) const;

  private:
    struct Entry {
        double along;   // y in a column, x in a row
        double across;  // the other
        int atom;
    };
    static bool before(const Entry& a, const Entry& b) {
        return a.along < b.along || (a.along == b.along && a.atom < b.atom);
    }
    static std::int64_t step_of(double value, double step) {
        return static_cast<std::int64_t>(std::floor(value / step));
    }
    static std::uint64_t key_of(std::int64_t strip, std::int64_t block) {
        return static_cast<std::uint64_t>(strip) << 32 ^ static_cast<std::uint32_t>(block);
    }
    std::uint64_t key_at(const Atom& atom) const;
    // Where the key's block lies among the blocks, -1 for none; or the block made for it.
    std::int32_t place_of(std::uint64_t key) const;
    std::vector<Entry>& block_for(std::uint64_t key);
    std::size_t slot_of(std::uint64_t key) const;
    Entry entry_of(const Atom& atom) const {
        return columns_ ? Entry{atom.y, atom.x, atom.index} : Entry{atom.x, atom.y, atom.index};
    }

    bool columns_ = true;
    double width_ = 1;
    double block_ = 1;  // the length of a block along the strip
    // The blocks, and their keys in the same order; a table of open slots (a power of two of
    // them, never more than half full) holds where each block is, -1 in a free slot. A walk along
    // a long bond looks up a block or two in every strip it passes.
    std::vector<std::vector<Entry>> blocks_;
    std::vector<std::uint64_t> keys_;
    std::vector<std::int32_t> slots_;
};

inline std::size_t AtomStrips::slot_of(std::uint64_t key) const {
    const std::size_t mask = slots_.size() - 1;
    // Fibonacci hashing: neighbouring strips and blocks spread over the table.
    std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
    while (slots_[slot] >= 0 && keys_[static_cast<std::size_t>(slots_[slot])] != key) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

inline std::int32_t AtomStrips::place_of(std::uint64_t key) const {
    return slots_.empty() ? -1 : slots_[slot_of(key)];
}

template <class Visit>
void AtomStrips::visit_near(const LineSegment& segment, double reach, Visit&& visit) const {
    const auto in_strip = [&](std::int64_t strip, double first, double last) {
        for (std::int64_t block = step_of(first, block_); block <= step_of(last, block_); ++block) {
            const std::int32_t place = place_of(key_of(strip, block));
            if (place < 0) {
                continue;
            }
            const std::vector<Entry>& entries = blocks_[static_cast<std::size_t>(place)];
            auto entry = std::lower_bound(
                entries.begin(), entries.end(), first,
                [](const Entry& held, double along) { return held.along < along; });
            for (; entry != entries.end() && entry->along <= last; ++entry) {
                const double x = columns_ ? entry->across : entry->along;
                const double y = columns_ ? entry->along : entry->across;
                if (!visit(entry->atom, x, y)) {
                    return false;
                }
            }
        }
        return true;
    };
    if (columns_) {
        visit_strips_near(segment.x1, segment.y1, segment.x2, segment.y2, reach, width_, in_strip);
    } else {
        visit_strips_near(segment.y1, segment.x1, segment.y2, segment.x2, reach, width_, in_strip);
    }
}

}  // namespace quorvane
