#pragma once
// InChI texts and InChIKeys of molecules and of parts of molecules. R-group
// atoms and attachment points go into the InChI input as small marker groups
// of unusual isotopes, so the keys tell them apart; the keys serve throughout
// the core library as structure keys.

#include <string>
#include <vector>

namespace quorvane {

class Atom;
class Bond;
class InChICache;
class Molecule;

// The InChI text of the whole molecule, with its R-group atoms and attachment
// points as markers. A molecule with repeating groups is refused.
std::string inchi_string(const Molecule& molecule);

// As inchi_string, with the InChI library's large-molecule mode on whatever the size. The
// library needs the mode only above kStandardInChIAtomLimit input atoms (inchi_input.h),
// where inchi_string asks for it; below, it names a molecule alike, only slower.
std::string inchi_string_in_large_mode(const Molecule& molecule);

// The InChIKey of the molecule. A molecule with repeating groups gets the
// composite key: the key of the rest of the molecule, then "<", each unit's
// key in parentheses followed by "*" and its repeat count, and ">".
std::string inchi_key(const Molecule& molecule);

// The InChIKey of an InChI text.
std::string inchi_key_from_inchi(const std::string& inchi);

// The InChI text of the part of a molecule made of `atoms` and of those of
// `bonds` whose atoms are both listed. Slot k of `attachment_points` (may be
// null) becomes attachment point k + 1. With a cache, a fragment drawn exactly
// as one before (shifted) gets the text found then.
std::string fragment_inchi_string(const std::vector<Atom*>& atoms, const std::vector<Bond*>& bonds,
                                  const std::vector<Atom*>& attachment_points,
                                  InChICache* cache = nullptr);

// As fragment_inchi_string without attachment points, with `rgroup_atom`
// (one of `atoms`) taken as the R-group atom of R-group 1.
std::string fragment_inchi_string_with_rgroup(const std::vector<Atom*>& atoms,
                                              const std::vector<Bond*>& bonds,
                                              const Atom* rgroup_atom, InChICache* cache = nullptr);

}  // namespace quorvane
