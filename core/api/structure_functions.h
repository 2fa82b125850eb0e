#pragma once
// The protein functions that build the all-atom structure of a protein, or take a molfile
// argument's structure as it stands: formula, masses, molfile, molecule render info, InChI.

#include <string>

#include "core/molecule/formula/formula.h"

namespace quorvane {

class Protein;
struct ProteinInput;

// The sum formula of the whole structure: the molfile's molecule, or the protein built
// condensed (or its parts' formulas summed where that gives the same); residue pseudo-atoms
// expanded into their atoms.
Formula structure_formula(const ProteinInput& input);

// Code 1013: the protein's all-atom structure as a molfile, with the molfile options.
std::string protein_molfile(const Protein& protein, const char* options);

// Code 1015: the molecule render info of the molfile's molecule or of the protein's structure,
// with the render options.
std::string structure_render_info(const ProteinInput& input, const char* options);

// Codes 1021 and 1022: the InChI or InChIKey of the molfile's molecule, or of the protein built
// with every residue expanded.
std::string structure_inchi(const ProteinInput& input, bool key);

}  // namespace quorvane
