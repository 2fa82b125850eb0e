#pragma once
// The in-chain sum formula of every residue, used to expand residue pseudo-atoms in formulas
// (Formula::expand_residue_atoms).

#include <array>
#include <vector>

#include "core/molecule/formula/formula.h"
#include "core/protein/residues/residue_definitions.h"

namespace quorvane {

// Indexed by residue number - 1: the formula of the normal residue structure with its
// attachment points taking the place of hydrogens, except that cysteine lacks "S H" and
// selenocysteine "Se H": the structure builder draws their chalcogen as a real atom beside
// the pseudo-atom, and the molecule's own formula counts it. Built on first call.
const std::vector<Formula>& residue_formulas();

// Indexed by residue number - 1: the periodic-table element whose symbol is the residue's
// three-letter code (Gln and Glu are not in residue-number order there).
const std::array<int, kResidueCount>& residue_pseudo_elements();

}  // namespace quorvane
