#pragma once
// The steps of structure_to_protein after the structure is cut, shared by the files of the
// fragment finder. Not for callers outside it.

#include <memory>
#include <string>
#include <vector>

#include "core/structure/fragments/fragment_finder.h"

namespace quorvane {

class Atom;
class Bond;
class Molecule;

// A new molecule (empty name, default periodic table, the given chiral flag) holding copies of
// the atoms and of those bonds whose atoms are both listed. The copies of `attachment_atoms`
// become attachment points 1, 2, ... in order; the copy of `rgroup_atom` (if given) becomes
// R-group atom 1, losing its element, charge and isotope. Linear in the fragment's size.
std::shared_ptr<Molecule> copy_fragment(const std::vector<Atom*>& atoms,
                                        const std::vector<Bond*>& bonds,
                                        const std::vector<Atom*>& attachment_atoms,
                                        const Atom* rgroup_atom, bool chiral);

// Whether a fragment is drawn with stereo bonds, isotopes or charges, so that keys must match
// whole rather than by their first block (the skeleton).
bool needs_full_key(const std::vector<Atom*>& atoms, const std::vector<Bond*>& bonds);
bool needs_full_key(const Molecule& molecule);

// The key of a crosslinked unit: its atoms and bonds with the two backbones' N and C as
// attachment points 1 to 4, the first motif's pair first.
std::string crosslink_unit_inchi(const BackboneMotif& first, const BackboneMotif& second);

// Splits the unknown crosslinked unit of `link` (whose unit key is `unit_key`) at the one bond
// that the structure builder can draw as a lactam or thioether cycle: sets link.split, each
// motif's split structure and atom lists, and marks chain ends that close the cycle.
// FragmentFinderError when no such bond rebuilds the unit.
void split_unknown_crosslink(MappingState& state, ResidueLink& link, const std::string& unit_key);

// After identification: builds the pair of residues of a split crosslink again, as assigned,
// and compares the result with the unit. FragmentFinderError when it differs.
void verify_split_crosslink(const MappingState& state, const ResidueLink& link);

// Identification of every fragment (crosslinks, residues, chain ends), with the one database
// look-up for keys the registry lacks.
void identify_fragments(FragmentFinder& finder, MappingState& state);
void mark_bridged_unknown_residues(MappingState& state);

}  // namespace quorvane
