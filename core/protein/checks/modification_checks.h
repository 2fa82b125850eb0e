#pragma once
// The checks every path that accepts a modification from outside applies before it
// registers it.

#include <string>

namespace quorvane {

class Molecule;

// Returns when the name may name a modification; otherwise std::runtime_error saying which
// rule it breaks. The name is checked as passed: not trimmed, case folded only where a rule
// says so. Names that could be read as a residue code or the C-terminal "OH", characters
// outside letters, digits and "[](),.-+'_", unbalanced brackets and a final period are
// refused.
void check_modification_name(const std::string& name);

// Returns when the structure suits a residue modification (exactly two filled
// attachment-point slots, no R-group atoms) or, with `residue` false, a terminal
// modification (exactly one R-group atom, no attachment-point slots at all); otherwise
// StructureCheckError.
void validate_modification_structure(const Molecule& molecule, bool residue);

}  // namespace quorvane
