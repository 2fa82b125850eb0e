#pragma once
// Proteins written as plain HVK: "H-", one-letter codes, "-OH" and nothing more (a pasted
// text's leading blanks and byte-order mark aside). Their formula and masses need no protein
// model, only the count of each residue kind, so the formula and mass functions answer them in
// one pass over the text, as fast as the letters can be counted. Likewise the sequence of a
// FASTA record of residue letters is its letters: a client that reads a sequence file record
// by record gets each one without a protein being made.

#include <optional>
#include <string>
#include <string_view>

#include "core/molecule/formula/formula.h"

namespace quorvane {

// The formula of such a text, residue atoms expanded: the formula of the protein it reads as.
// Nothing for any other text, which the readers take as before.
std::optional<Formula> plain_hvk_formula(std::string_view text);

// The sequence of a text that reads as FASTA (after a pasted text's leading blanks and
// byte-order mark) and whose first record holds only one-letter codes and blanks: the record's
// letters, as the FASTA reader and the sequence function give them, put in `sequence`. False
// for any other text (a letter the reader refuses, no letters), which the readers take as
// before; `sequence` is then left in no particular state.
bool plain_fasta_sequence(std::string_view text, std::string& sequence);

}  // namespace quorvane
