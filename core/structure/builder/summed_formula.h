#pragma once
// The sum formula of a protein's structure without building it: the formulas of its residues,
// residue modifications and chain ends added up, less the hydrogen each bridged chalcogen
// gives up. It is the formula of the condensed build (before residue pseudo-atoms are
// expanded) wherever every part joins its neighbours by single bonds in place of its
// attachment points or its R-group atom; where the build decides more than that, only the
// built structure tells.

#include <array>
#include <optional>

#include "core/molecule/formula/formula.h"
#include "core/protein/residues/residue_definitions.h"

namespace quorvane {

class Protein;

// The summed formula; nothing for a protein whose formula needs the built structure: one
// without chains or with an empty chain, with lactam or thioether cycles (they remove atoms),
// with modifications defined in the protein itself, with a modification structure that the
// builder would not join through exactly its two attachment points or its one singly bonded
// R-group atom, or with a bridge on a modified residue. A part whose formula fails leaves the
// answer, and the error, to the build as well.
std::optional<Formula> summed_formula(const Protein& protein);

// The formula of one linear chain of unmodified residues with plain ends, given how many
// residues of each kind (by residue number - 1) it holds: summed_formula of that protein,
// for callers that need no protein to know it.
Formula plain_chain_formula(const std::array<int, kResidueCount>& residue_counts);

}  // namespace quorvane
