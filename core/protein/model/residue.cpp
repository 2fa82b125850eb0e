/*
 * Holds the rules for a residue's D form and for chain terminals. A residue keeps its D form only
 * where a mirror image exists: its modification decides if it has one, otherwise its residue
 * definition does. Setting a modification also takes over that modification's residue number. A
 * terminal looks up its chain's first or last residue on each call, so it follows insertions and
 * removals. Attaching a terminal modification makes the protein drop crosslinks that no longer
 * hold.
 */
#include <cstddef>
#include <utility>

#include "core/protein/model/protein.h"
#include "core/protein/residues/residue_definitions.h"

namespace quorvane {

void Residue::set_modification(ResidueModificationPtr modification) {
    // Removing the modification leaves the residue number and D form unchanged, so the residue
    // keeps the base of the modification it had.
    if (!modification) {
        modification_.reset();
        return;
    }
    // Asked first: computing the keys may fail, and then nothing has changed.
    const bool keep_dform = dform_ && modification->is_chiral();
    residue_number_ = modification->residue_number;
    modification_ = std::move(modification);
    dform_ = keep_dform;
}

void Residue::set_dform(bool dform) {
    if (!dform) {
        dform_ = false;
    } else if (modification_) {
        dform_ = modification_->is_chiral();
    } else {
        dform_ = residue_definition(residue_number_).has_d_form();
    }
}

// Chain index decides first, then position: any residue of chain A precedes residue 1 of chain B.
bool Residue::precedes(const Residue& other) const {
    const int chain_index = chain_->index();
    const int other_chain_index = other.chain_->index();
    return chain_index < other_chain_index ||
           (chain_index == other_chain_index && index_ < other.index_);
}

ChainTerminal::ChainTerminal(Chain* chain, int terminal_index)
    : chain_(chain), terminal_index_(terminal_index) {}

void ChainTerminal::set_modification(TerminalModificationPtr modification) {
    modification_ = std::move(modification);
    if (modification_) {
        chain_->protein()->drop_invalid_crosslinks();
    }
}

Residue* ChainTerminal::residue() const {
    const auto& residues = chain_->residues();
    if (residues.empty()) {
        return nullptr;
    }
    // kN gives the first residue; any other terminal index gives the last one.
    return terminal_index_ == kN ? residues.front().get() : residues.back().get();
}

}  // namespace quorvane
