#pragma once
// The compiled-in MDL V2000 molfiles of the residue structures (residues/<Xxx>.mol): the L
// form of each residue as it sits in a chain, attachment point 1 on the backbone nitrogen
// and 2 on the carbonyl carbon.

#include <array>
#include <string_view>
#include <vector>

#include "core/protein/residues/residue_definitions.h"

namespace quorvane {

struct EmbeddedMolfile {
    std::string_view code;  // the file's name: the residue's three-letter code
    std::string_view text;
};

// Every embedded molfile, in file-name order (generated at build time).
extern const std::vector<EmbeddedMolfile> embedded_residue_molfiles;

// The molfile texts in residue-number order. A residue without its molfile is an
// "Internal bug: " std::runtime_error.
const std::array<std::string_view, kResidueCount>& residue_molfiles();

}  // namespace quorvane
