#include "core/structure/layout/atom_strips.h"

namespace quorvane {
namespace {

// Blocks as long as this many strips are wide: a few hundred atoms at most.
constexpr double kBlockLength = 4.0;

}  // namespace

AtomStrips::AtomStrips(const Molecule& molecule, bool columns, double width)
    : columns_(columns), width_(width), block_(width * kBlockLength) {
    for (const Atom* atom : molecule.atoms) {
        block_of(*atom).push_back(entry_of(*atom));
    }
    for (auto& [key, entries] : blocks_) {
        std::sort(entries.begin(), entries.end(), before);
    }
}

std::vector<AtomStrips::Entry>& AtomStrips::block_of(const Atom& atom) {
    const double across = columns_ ? atom.x : atom.y;
    const double along = columns_ ? atom.y : atom.x;
    return blocks_[key_of(step_of(across, width_), step_of(along, block_))];
}

void AtomStrips::erase(const Atom& atom) {
    std::vector<Entry>& entries = block_of(atom);
    const Entry held = entry_of(atom);
    const auto at = std::lower_bound(entries.begin(), entries.end(), held, before);
    if (at != entries.end() && at->atom == atom.index) {
        entries.erase(at);
    }
}

void AtomStrips::insert(const Atom& atom) {
    std::vector<Entry>& entries = block_of(atom);
    const Entry held = entry_of(atom);
    entries.insert(std::lower_bound(entries.begin(), entries.end(), held, before), held);
}

}  // namespace quorvane
