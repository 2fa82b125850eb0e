/*
 * Maps one running 0-based residue position over the whole protein to a chain and a residue index.
 * The constructor lays out each chain's first and last position once, together with the total
 * lengths. A look-up then scans those ranges. Each derived map passes its own gap and
 * unexpressed-part setting to the constructor, and its own largest valid position to find_residue.
 */
#include "core/protein/index_maps/residue_index_map.h"

#include <cstddef>

#include "core/base/errors.h"
#include "core/protein/errors.h"
#include "core/protein/model/protein.h"

namespace quorvane {
namespace {

const std::string kNoExpressedChains =
    "Cannot do residue index mapping: No expressed chains in protein.";
const std::string kResidueIndex = " residue index";
const std::string kResidueNumber = " residue number (";
const std::string kNotInExpressedChain = ") is not within an expressed chain.";

const std::string kGpmaw = "GPMAW";
const std::string kUniprot = "UniProt";

}  // namespace

ResidueIndexMap::ResidueIndexMap(const Protein& protein, int gap, bool with_unexpressed)
    : protein_(&protein) {
    const auto& chains = protein.chains();
    first_positions_.reserve(chains.size());
    last_positions_.reserve(chains.size());
    // The trailing length of the previous chain: in UniProt numbering, this and the next chain's
    // leading length lie between the two chains' residues.
    int previous_trail = 0;
    for (std::size_t i = 0; i < chains.size(); ++i) {
        const Chain& chain = *chains[i];
        const int count = static_cast<int>(chain.residues().size());
        const int lead = static_cast<int>(chain.leading_sequence.size());
        const int trail = static_cast<int>(chain.trailing_sequence.size());
        // Example with A:ACD (lead "MK", trail "G") and B:EF. UniProt (gap 0): A first = 0 + 2 =
        // 2, last 4; B first = 4 + 1 + 0 + (1 + 0) = 6. GPMAW (gap 1, no unexpressed parts): B
        // first = 2 + 1 + 1 = 4.
        const int unexpressed_before = with_unexpressed ? previous_trail + lead : 0;
        const int first =
            i == 0 ? unexpressed_before : last_positions_.back() + 1 + gap + unexpressed_before;
        first_positions_.push_back(first);
        // A chain without residues gets last = first - 1, so no position falls in its range, and
        // the next chain starts right after its gap.
        last_positions_.push_back(first + count - 1);
        full_length_ += count + lead + trail;
        expressed_length_ += count;
        previous_trail = trail;
    }
}

int ResidueIndexMap::position_of(const Residue& residue) const {
    return first_positions_.at(static_cast<std::size_t>(residue.chain()->index())) +
           residue.index();
}

Residue* ResidueIndexMap::find_residue(int position, const std::string& format,
                                       int last_valid) const {
    // The check for no expressed residues comes first, so such a protein gets this message
    // whatever the position.
    throw_unless<ProteinError>(expressed_length_ > 0, kNoExpressedChains);
    // The range check, and the building of its message subject, run only for positions already
    // known to be out of range.
    if (position < 0 || position > last_valid) {
        // The subject is made only for the message: most look-ups are in range.
        check_range<ProteinError>(position, 0, last_valid, format + kResidueIndex);
    }
    for (std::size_t i = 0; i < first_positions_.size(); ++i) {
        if (first_positions_[i] <= position && position <= last_positions_[i]) {
            return protein_->chains()[i]->residue(position - first_positions_[i]);
        }
    }
    // The position is reported 1-based (position + 1): for example, 0-based 3 in the gap between
    // GPMAW chains is reported as 4.
    throw ProteinError(format + kResidueNumber + std::to_string(position + 1) +
                       kNotInExpressedChain);
}

GpmawIndexMap::GpmawIndexMap(const Protein& protein) : ResidueIndexMap(protein, 1, false) {}

Residue* GpmawIndexMap::residue_at(int position) const {
    const int chain_count = static_cast<int>(first_positions().size());
    // The largest position is expressed residues plus one gap per chain boundary, minus 1: 5
    // residues in 2 chains give 5 + 2 - 2 = 5.
    return find_residue(position, kGpmaw, expressed_length() + chain_count - 2);
}

UniprotIndexMap::UniprotIndexMap(const Protein& protein) : ResidueIndexMap(protein, 0, true) {}

Residue* UniprotIndexMap::residue_at(int position) const {
    // Every leading, expressed and trailing residue has a position, so the full length minus 1 is
    // the last position.
    return find_residue(position, kUniprot, full_length() - 1);
}

}  // namespace quorvane
