#pragma once
// Labels that a laid-out protein structure adds to its molecule render-info text: residue
// names, terminal modification names and residue numbers. Label records go before the end
// record; their coordinates are measured in the bounds the text was written in (those of
// MoleculeBuilder::bounding_box).

#include <string>

#include "core/molecule/model/bounds.h"

namespace quorvane {

class ChainLayout;
class Molecule;
class MoleculeBuilder;
class UniprotIndexMap;

// Where the name label of terminal modification `terminal_index` (0 N, 1 C) goes: beside
// the chain end, moved above or below the group's atoms that reach into it; `placement` is
// 'r' for the N-terminal and 'l' for the C-terminal. False when that end carries no
// modification or has no placed atoms.
bool terminal_label_position(const Molecule& molecule, const ChainLayout& layout,
                             int terminal_index, Point& point, char& placement);

// Labels every expanded residue with its modification name or three-letter code ("{d}-"
// before a D form) and every terminal modification with its name. MoleculeBuilderError for
// an unbuilt builder and for a text that is no molecule render-info text.
void add_name_labels(const MoleculeBuilder& builder, std::string& text, const Bounds& bounds);

// Labels the first residue of every chain and then every n-th (1..1000): absolute numbers
// from the UniProt numbering of `index_map` (made from the builder's protein), or relative
// ones as chain letter and position (A1). Errors as add_name_labels, and the range of n.
void add_number_labels(const MoleculeBuilder& builder, bool absolute, int every_n,
                       std::string& text, const Bounds& bounds, const UniprotIndexMap& index_map);

}  // namespace quorvane
