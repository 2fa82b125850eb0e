#pragma once
// The residue structures: the L form of every residue as it sits in a chain, in two
// drawings. The normal drawing has the side chain above the backbone; the flipped drawing
// is the normal one turned upside down about the attachment-point line, with every wedge
// inverted so that the configuration stays L. The library owns them; callers read them and
// copy them (Molecule::append_molecule), never change them.

#include <memory>
#include <vector>

namespace quorvane {

class Molecule;

using ResidueStructures = std::vector<std::unique_ptr<Molecule>>;

// Reads the 23 embedded molfiles, in residue-number order, into Molecules named by their
// three-letter codes and bound to the default periodic table; flipped on request. A molfile
// the reader refuses raises its MdlReaderError.
ResidueStructures load_residue_structures(bool flipped);

// Mirrors the drawing about the horizontal line through the atom of attachment point 1 and
// inverts every wedge, which keeps every stereocentre's configuration.
void flip_residue_drawing(Molecule& molecule);

// The structure of residue n (checked), normal or flipped. The first call loads both
// drawings, the normal one first; a failed load is retried on the next call.
const Molecule& residue_structure(int n, bool flipped);

}  // namespace quorvane
