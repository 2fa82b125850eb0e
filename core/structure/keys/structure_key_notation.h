#pragma once
// The structure-key notation: a protein written so that the same molecule always gives the same
// text, whatever names its modifications carry, in whatever order its chains were given and at
// whichever residue its rings were opened. Every modified residue is written as the structure
// key of its modification in its form, a chain end that carries a terminal modification as the
// structure key of the terminal group joined to its residue, plain residues by three-letter
// code ("d" before a D form):
//   Ala-dAla-[<key>].(cyclo)-Ala-Gly-(cyclo) SS(A2,B1) lactam(A1N,B3)
// Chains come in canonical order and rings start at their canonical residue (canonical_order.h,
// with these tokens as the chains' texts); crosslinks follow the chains, each as a blank, its
// kind ("SS", "lactam" or "thioether") and its two ends in parentheses: the chain letter and
// residue position (from 1) in the written order, with "N" or "C" after a terminal end, the
// smaller end first, the crosslinks sorted. Unmodified terminals, names, IDs, comments and
// unexpressed sequences do not appear.

#include <ostream>
#include <string>

namespace quorvane {

class ChainTerminal;
class ModificationTranslator;
class Protein;
class Residue;

std::string hvk_by_keys_string(const Protein& protein);
void write_hvk_by_keys(const Protein& protein, std::ostream& out);

// The structure key of the terminal group of `terminal` (which carries a terminal
// modification) joined to `residue` (its chain's first residue for the N-terminal, the last for
// the C-terminal), with the open end of the residue marked as an attachment point. Cached in
// the translator under the identities and structure keys of the records, never under their
// names alone. MoleculeBuilderError from placing the group, and the errors of the InChI library
// and the residue table; nothing is cached then.
std::string terminal_complex_key(ModificationTranslator& translator, const ChainTerminal& terminal,
                                 const Residue& residue);

// The same for the one residue of a chain whose two ends both carry a modification: the residue
// with both groups, no end left open.
std::string both_terminals_complex_key(ModificationTranslator& translator, const Residue& residue);

}  // namespace quorvane
