#pragma once
// The canonical forms of a protein: texts that do not depend on how the protein was written
// down (chain order, the residue at which a cyclic chain was opened, name and ID).
// canonical_key is the normalised plain sequence; canonicalize puts the protein itself into
// canonical order, so that the HVK writer then gives its canonical notation.

#include <string>
#include <vector>

namespace quorvane {

class Chain;
class Protein;
class Residue;

// The chains' one-letter sequences (modifications, D forms, terminals and crosslinks left
// out), each cyclic one normalised, sorted byte-wise and joined by "."; empty without chains.
std::string canonical_key(const Protein& protein);

// Puts the protein into canonical order in place: cyclic chains start at their canonical
// residue, chains are sorted, crosslinks normalised, name and ID emptied. Comments, inline
// definitions and unexpressed sequences stay. A failure leaves the protein unchanged.
void canonicalize(Protein& protein);

// The canonical text of a protein: canonicalize, then the HVK text with default options.
// Canonicalizes the protein in place; the writer's errors pass on.
std::string canonical_hvk_string(Protein& protein);

// The rotation of a cyclic chain's one-letter text that is smallest by residue numbers
// (characters outside the residue alphabet sort after every residue, by byte value).
// ProteinError for an empty text.
std::string normalize_cyclic_sequence(const std::string& text);

struct CyclicRotation {
    const Residue* start = nullptr;
    std::string text;
};

// Where a cyclic chain is opened: the rotation smallest by residue numbers (as
// normalize_cyclic_sequence, so both agree on the plain sequence), then by
// residue_range_text; of equal candidates the one nearest the chain's start. ProteinError for
// a chain without residues.
CyclicRotation choose_cyclic_rotation(const Chain& chain);

// The 0-based index with six digits ("000042"); "x" below 0. std::runtime_error above 999999.
std::string residue_index_key(int index);

// Residues first..last of the chain: per residue "{d}" for a D form, then "[" name "]" for a
// modified residue or else its one-letter code.
std::string residue_range_text(const Chain& chain, int first, int last);
// One residue's part of that text.
std::string residue_canonical_token(const Residue& residue);

// The pair key of a crosslink with ends p and q seen from the chain: both indexes, the smaller
// first, when both ends lie in the chain, else the index of the end in it and "x".
std::string crosslink_pair_key(const Chain& chain, const Residue& p, const Residue& q);

// "SS" + pair key for every bridge and "XL" + pair key for every lactam or thioether cycle
// with an end in the chain (a terminal end counts as the residue at that end), sorted
// byte-wise and concatenated.
std::string crosslink_markers(const Chain& chain);
// crosslink_markers of every chain of the protein, by the chain's index.
std::vector<std::string> crosslink_markers_by_chain(const Protein& protein);

}  // namespace quorvane
