#pragma once
// Plain texts and numbers taken straight from a protein: its sequences, its modification
// sites, the residue listing and the mass of its bare sequence.

#include <ostream>
#include <string>

namespace quorvane {

class Protein;

// Each chain's leading sequence, residue letters and trailing sequence, chains run together.
std::string full_sequence(const Protein& protein);

// The residue letters of each chain, a cyclic chain in parentheses, chains joined by ".".
std::string sequence_string(const Protein& protein);

// The average residue masses of every chain's leading sequence, residues and trailing
// sequence, plus one water (18.01524) for the whole protein. Modifications, D forms and
// crosslinks do not count. ResidueTableError for a letter outside the alphabet in a leading
// or trailing sequence.
double sequence_mass(const Protein& protein);

// One line per modified terminal ("AN\tAcetyl"), per modified or D-form residue
// ("A3\t{d}Foo", "A4\t{d}") and per modified C-terminal ("AC\tAmide").
void modification_sites(const Protein& protein, std::ostream& out);

// A tab-separated table with a header line, then per chain its N-terminal row, one row per
// residue and its C-terminal row, each with its crosslink labels. Assigns the label codes.
std::string residue_listing(Protein& protein);

}  // namespace quorvane
