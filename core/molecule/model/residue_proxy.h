#pragma once
// Molfile output of protein structures can show each residue pseudo-atom as a
// chosen proxy element and shorten long runs of such atoms.

namespace quorvane {

class Molecule;

// Turns every residue pseudo-atom into the proxy element, and drops the lone
// sulfur or selenium atom that hangs on a cysteine pseudo-atom.
void apply_residue_proxy_atom(Molecule& molecule, int proxy_element);

// Shortens every unbranched chain of proxy atoms (each with exactly two bonds) to
// at most max_length atoms: the ends stay and are joined across the removed middle.
// MoleculeError when max_length is below 2.
void shorten_proxy_atom_chains(Molecule& molecule, int proxy_element, int max_length);

}  // namespace quorvane
