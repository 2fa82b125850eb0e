#pragma once
// Finders for the atom that reacts when a crosslink or a cyclization is drawn as a
// bond: each searches the atoms start..stop (inclusive indices) of a molecule in
// index order and returns the atom found or nullptr.
//
// All throw MoleculeMapperError when stop < start or the search is ambiguous, and
// std::out_of_range when the range leaves the atom list.

namespace quorvane {

class Atom;
class Molecule;

// The sulfur with the most free valences at its highest valence level, so a thiol
// wins over a thioether. Ties fail.
Atom* find_reactive_sulfur(const Molecule& molecule, int start, int stop);

// The oxygen of the one hydroxyl group: an oxygen single-bonded to a carbon and to
// nothing else (a carboxyl hydroxyl too). A second such oxygen fails.
Atom* find_reactive_OH(const Molecule& molecule, int start, int stop);

// The nitrogen other than `excluded` (may be nullptr) with the most free valences
// at its highest valence level. Ties fail.
Atom* find_amino_site(const Molecule& molecule, int start, int stop, const Atom* excluded);

// The carbon other than `excluded` (may be nullptr) of the one carboxyl group: a
// carbon with at least three bonds, two of them, of orders adding up to 3, to
// oxygens without further bonds. A second such carbon fails.
Atom* find_acid_site(const Molecule& molecule, int start, int stop, const Atom* excluded);

}  // namespace quorvane
