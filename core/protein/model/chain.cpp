#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>

#include "core/base/errors.h"
#include "core/base/text_utils.h"
#include "core/protein/errors.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification.h"
#include "core/protein/residues/residue_definitions.h"
#include "core/protein/residues/residue_table.h"

namespace quorvane {
namespace {

std::string residue_count_text(const Chain& chain) {
    return std::string(") out of range - chain ") + chain.locant() + " has " +
           to_string(chain.residues().size()) + " residues.";
}

// The residue list of a chain that went, kept for the thread's next chain up to this many
// entries (8 MB): a long list is otherwise a fresh mapping whose pages fault in anew for every
// protein read.
constexpr std::size_t kKeptResidueListCapacity = std::size_t{1} << 20;

// Asked before the residue changes: computing a modification's keys may fail.
void compute_keys_first(const ResidueModificationPtr& modification, bool dform,
                        const Residue* current) {
    if (modification && (dform || (current != nullptr && current->dform()))) {
        modification->is_chiral();
    }
}

}  // namespace

Chain::Chain(Protein* protein, int index, std::string name, std::size_t capacity)
    : name(std::move(name)), protein_(protein), index_(index), residue_store_(capacity) {
    if (std::vector<ResiduePtr>* spare = thread_spare<std::vector<ResiduePtr>>()) {
        residues_.swap(*spare);
    }
    residues_.reserve(capacity);
    terminals_[ChainTerminal::kN].reset(new ChainTerminal(this, ChainTerminal::kN));
    terminals_[ChainTerminal::kC].reset(new ChainTerminal(this, ChainTerminal::kC));
}

Chain::~Chain() {
    // The residues go first, before the store they were made in.
    residues_.clear();
    std::vector<ResiduePtr>* spare = thread_spare<std::vector<ResiduePtr>>();
    if (spare != nullptr && residues_.capacity() > spare->capacity() &&
        residues_.capacity() <= kKeptResidueListCapacity) {
        spare->swap(residues_);
    }
}

Residue* Chain::residue(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= residues_.size()) {
        throw std::out_of_range("Residue index (" + to_string(index) + residue_count_text(*this));
    }
    return residues_[static_cast<std::size_t>(index)].get();
}

ChainTerminal* Chain::terminal(int terminal_index) const {
    return terminals_.at(static_cast<std::size_t>(terminal_index)).get();
}

Residue* Chain::add_residue_letter(char letter) {
    return add_residue(letter2residue_number(letter));
}

void Chain::replace_residue(int index, int residue_number, ResidueModificationPtr modification,
                            bool dform) {
    if (index < 0 || static_cast<std::size_t>(index) >= residues_.size()) {
        throw ProteinError("Residue index (" + to_string(index) + residue_count_text(*this));
    }
    check_range<ProteinError>(residue_number, 1, kResidueCount, "New residue number");
    Residue& residue = *residues_[static_cast<std::size_t>(index)];
    compute_keys_first(modification, dform, &residue);
    residue.residue_number_ = residue_number;
    residue.set_modification(std::move(modification));
    residue.set_dform(dform);
}

Residue* Chain::insert_residue(int index, int residue_number, ResidueModificationPtr modification,
                               bool dform) {
    if (index < 0 || static_cast<std::size_t>(index) >= residues_.size()) {
        throw ProteinError("Residue insertion index (" + to_string(index) +
                           residue_count_text(*this));
    }
    check_range<ProteinError>(residue_number, 1, kResidueCount, "Residue number");
    // Made complete before it joins the chain, so a failure leaves the chain as it was.
    ResiduePtr residue(residue_store_.make(this, index, residue_number));
    residue->set_modification(std::move(modification));
    residue->set_dform(dform);
    Residue* inserted = residue.get();
    residues_.insert(residues_.begin() + index, std::move(residue));
    renumber_residues();
    return inserted;
}

void Chain::rotate_residues(int first) {
    if (!cyclic_) {
        throw ProteinError(std::string("Cannot rotate chain ") + locant() +
                           ": only a cyclic chain can start at another residue.");
    }
    residue(first);  // std::out_of_range outside the chain
    std::rotate(residues_.begin(), residues_.begin() + first, residues_.end());
    renumber_residues();
    // Bridges name their ends in position order, which the rotation may have turned round.
    protein_->normalize_crosslinks();
}

void Chain::renumber_residues() {
    for (std::size_t i = 0; i < residues_.size(); ++i) {
        residues_[i]->index_ = static_cast<int>(i);
    }
}

}  // namespace quorvane
