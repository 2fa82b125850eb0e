#pragma once
// A lower bound of the size of a protein's all-atom structure, known from its residues without
// building it, so that a limit on atoms can refuse a huge protein at once rather than after a
// build of gigabytes.

#include <cstddef>

namespace quorvane {

class Protein;

// The fewest atoms the all-atom build (every residue expanded) of the protein can have: each
// residue's structure whole (a modification's less its R-group atoms), less two atoms for every
// lactam or thioether cycle; terminal groups are not counted.
std::size_t fewest_built_atoms(const Protein& protein);

}  // namespace quorvane
