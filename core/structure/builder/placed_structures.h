#pragma once
#include <memory>

// The copies of modification records that a chain places: each record's structure turned and
// scaled as the chain around it is drawn (place_residue_modification,
// place_terminal_modification), made at a record's first use and kept with the record for the
// next build. The stored structures stay as they are.

namespace quorvane {

class Molecule;
class ResidueModification;
class TerminalModification;

// A plain copy of a structure, its atoms where they were stored.
std::unique_ptr<Molecule> structure_copy(const Molecule& structure);

// A residue record whose attachment points are not two distinct atoms is copied as it stands:
// the builder refuses it before it is drawn.
const Molecule& placed_residue_structure(const ResidueModification& modification);

// terminal_index 0 turns the group to point left of its R-group atom (N-terminal), 1 right. A
// structure that the orientation refuses (no single R-group atom on one bond) is copied as it
// stands, for the chain end's own checks to refuse.
const Molecule& placed_terminal_structure(const TerminalModification& modification,
                                          int terminal_index);

}  // namespace quorvane
