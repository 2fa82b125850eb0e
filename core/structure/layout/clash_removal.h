#pragma once
// The last layout step: clears bonds drawn through atoms (labels and residue circles) and
// atoms drawn on top of each other, which the placement of residue structures side by side
// leaves behind where a long side chain reaches back over the backbone or a crosslink bond
// runs across the drawing. It only turns and mirrors parts of single residues and terminal
// groups: a side chain (or a branch of it) mirrored about the bond that holds it or turned
// about the atom that holds it, or a whole residue mirrored about its backbone, with the wedges
// it carries negated so that every stereo centre keeps its configuration. A change is kept only
// when it lessens the clashes; bond lengths, residue positions and the rest of the drawing
// stay as laid out.

namespace quorvane {

class MoleculeBuilder;

// Clears what clashes in the builder's laid-out molecule, as far as turning and mirroring
// can, and fits the residue, terminal and chain bounds to the moved atoms. False when the
// drawing has no residue circle, or nothing clashed and no circle lies as near a bond as
// clear_circles_off_bonds() clears.
bool remove_clashes(MoleculeBuilder& builder);

// Moves side chains off the residue circles that lie within a circle's radius and a label's
// room of their bonds, which remove_clashes() keeps only a little beyond the circle's edge,
// by the same turns and mirrors, and no move kept that adds a clash at the usual clearances;
// drawings without such a circle stay as they are.
void clear_circles_off_bonds(MoleculeBuilder& builder);

// Moves side chains off the long bridges between chains (crosslinks across the drawing) that
// the crosslink steps, which run after remove_clashes(), laid over an atom nearer than a drawing
// keeps atoms from bonds, by the same turns and mirrors, each kept only where it lessens the
// clashes, circles kept a circle's radius and a label's room from bonds; drawings without such
// an atom stay as they are.
void clear_atoms_off_long_bridges(MoleculeBuilder& builder);

}  // namespace quorvane
