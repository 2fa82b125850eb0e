/*
 * Files each atom into a block keyed by its strip across one axis and its block along the other,
 * each block's entries sorted by position along the strip, then atom index. A slot table with
 * linear probing finds a block by key. The constructor fills the blocks, then sorts each once;
 * insert and erase keep that order by binary search.
 */
#include "core/structure/layout/atom_strips.h"

#include <algorithm>
#include <bit>

namespace quorvane {
namespace {

// Blocks as long as this many strips are wide: a few hundred atoms at most.
constexpr double kBlockLength = 4.0;

}  // namespace

AtomStrips::AtomStrips(const Molecule& molecule, bool columns, double width)
    : columns_(columns), width_(width), block_(width * kBlockLength) {
    for (const Atom* atom : molecule.atoms) {
        block_for(key_at(*atom)).push_back(entry_of(*atom));
    }
    // Entries go in unsorted; the lower_bound searches in erase, insert and visit_near need every
    // block sorted by before().
    for (std::vector<Entry>& entries : blocks_) {
        std::sort(entries.begin(), entries.end(), before);
    }
}

std::uint64_t AtomStrips::key_at(const Atom& atom) const {
    const double across = columns_ ? atom.x : atom.y;
    const double along = columns_ ? atom.y : atom.x;
    return key_of(step_of(across, width_), step_of(along, block_));
}

std::vector<AtomStrips::Entry>& AtomStrips::block_for(std::uint64_t key) {
    if (2 * (blocks_.size() + 1) > slots_.size()) {
        // Regrown before it passes half full, to a power of two at least four times the blocks:
        // adding a 33rd block gives 2 * 33 = 66 > 64, so 256 slots.
        slots_.assign(std::max<std::size_t>(64, std::bit_ceil(4 * (blocks_.size() + 1))), -1);
        for (std::size_t block = 0; block < keys_.size(); ++block) {
            slots_[slot_of(keys_[block])] = static_cast<std::int32_t>(block);
        }
    }
    std::int32_t& slot = slots_[slot_of(key)];
    if (slot < 0) {
        slot = static_cast<std::int32_t>(blocks_.size());
        blocks_.emplace_back();
        keys_.push_back(key);
    }
    return blocks_[static_cast<std::size_t>(slot)];
}

void AtomStrips::erase(const Atom& atom) {
    const std::int32_t place = place_of(key_at(atom));
    // A lookup alone, unlike block_for, so a missing block is never made.
    if (place < 0) {
        return;
    }
    std::vector<Entry>& entries = blocks_[static_cast<std::size_t>(place)];
    const Entry held = entry_of(atom);
    const auto at = std::lower_bound(entries.begin(), entries.end(), held, before);
    // Only removes when the atom still lies where it was filed; coordinates changed since leave
    // its entry in place.
    if (at != entries.end() && at->atom == atom.index) {
        entries.erase(at);
    }
}

void AtomStrips::insert(const Atom& atom) {
    std::vector<Entry>& entries = block_for(key_at(atom));
    const Entry held = entry_of(atom);
    entries.insert(std::lower_bound(entries.begin(), entries.end(), held, before), held);
}

}  // namespace quorvane
