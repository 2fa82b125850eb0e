#pragma once
// The canonical arrangement of a protein: which of its chains comes first and at which residue
// each cyclic chain is opened, chosen only from what the protein is, never from how a text
// happened to write it down. Two spellings use it: the canonical HVK form (residues by name)
// and the structure-key form (residues by structure key).
//
// Order of the choices:
// - a cyclic chain starts where its sequence of residue numbers is smallest; among those
//   starts, where its sequence of residue tokens is smallest (tokens compared as byte
//   strings); among those, where the shape of its crosslinks is smallest;
// - chains sort by their text, then by their crosslink markers, then by their crosslink
//   shape (all byte strings);
// - choices still open (symmetric rings or equal chains with crosslinks to other chains; with
//   crosslinks inside the chain only, every choice gives the same text) are decided by trying
//   them and taking the one whose crosslinks come out smallest in the new positions. Up to
//   kMaxTiedArrangements are tried; beyond that the first is kept.

#include <functional>
#include <string>
#include <vector>

namespace quorvane {

class Chain;
class ChainTerminal;
class Protein;
class Residue;

// Residues that may come first in a ring of n residues: start, start + step, ... (count of
// them, step * count = n). Every one gives the same sequence of what was compared so far.
struct RotationCandidates {
    int start = 0;
    int step = 1;
    int count = 1;
};

// Narrows the candidates to those whose rotation of `ranks` (one value per residue of the
// ring) is smallest. The candidates must come from a ring of ranks.size() residues.
RotationCandidates least_rotations(const std::vector<int>& ranks, RotationCandidates candidates);

// The rotations of a ring of n residues before anything was compared.
RotationCandidates all_rotations(int n);

// Ranks of texts in byte order: equal texts get equal ranks, 0 the smallest.
std::vector<int> text_ranks(const std::vector<std::string>& texts);

// The rank of a residue number in the ring order: its number; any other character sorts
// after every residue, by its byte value.
int residue_character_rank(char c);

// How chains are written for the ordering.
struct ChainSpelling {
    // The token of one residue; a chain's text is its tokens joined by `separator`.
    std::function<std::string(const Residue&)> residue_token;
    // A linear chain's text is the N-terminal's text, "-", its tokens, "-" and the
    // C-terminal's text.
    std::function<std::string(const ChainTerminal&)> terminal_text;
    std::string separator;
};

// The rotations of a cyclic chain with the given tokens (one per residue) that are smallest by
// residue numbers, then by tokens. ProteinError for a chain without residues.
RotationCandidates cyclic_chain_rotations(const Chain& chain,
                                          const std::vector<std::string>& tokens);

// The sort record of one chain.
struct CanonicalChainEntry {
    const Chain* chain = nullptr;
    // For a cyclic chain the residue that is to come first; null for a linear chain.
    const Residue* start = nullptr;
    // The chain's text in the spelling, a cyclic chain from `start`.
    std::string text;
    // crosslink_markers of a linear chain; empty for a cyclic chain.
    std::string markers;
    // The crosslinks at each residue from `start` on, with their partners told by position
    // within the chain or, in another chain, by the rank of its text.
    std::string shape;
    // Every start of a cyclic chain with the same text and shape.
    RotationCandidates rotations;
    // A crosslink joins the chain to another chain: only then can the choice among equal
    // entries or equal starts change the protein's text.
    bool joined_to_other_chains = false;
};

bool operator<(const CanonicalChainEntry& a, const CanonicalChainEntry& b);

struct CanonicalArrangement {
    // The entries in canonical order; each entry's start is the chosen one.
    std::vector<CanonicalChainEntry> entries;
    // The first residue's index in each chain, by the chain's present index (0 for a linear
    // chain).
    std::vector<int> first_residue;
    // new_chain_index[i]: the canonical position of the chain now at index i.
    std::vector<int> new_chain_index;
    // The position that a residue takes in the arrangement.
    int new_residue_index(const Residue& residue) const;
};

inline constexpr long long kMaxTiedArrangements = 5040;

// Computes the arrangement without changing the protein. ProteinError for a cyclic chain
// without residues; std::runtime_error for a residue index beyond the markers' six digits.
CanonicalArrangement canonical_arrangement(const Protein& protein, const ChainSpelling& spelling);

}  // namespace quorvane
