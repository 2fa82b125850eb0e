#pragma once
// A bond of a molecule's connection table.

#include <cstdint>
#include <string>

namespace quorvane {

class Atom;

// Stereo codes: a wedge rises from atom1, a hash falls from it.
constexpr int kStereoNone = 0;
constexpr int kStereoUp = 1;
constexpr int kStereoDown = -1;

class Bond {
  public:
    // Made by Molecule::add_bond, which also lists the bond with both atoms.
    Bond(Atom* first, Atom* second, std::int32_t bond_order, std::int32_t stereo_code);

    std::int32_t index = -1;  // position in the molecule's bonds; -1 until appended
    Atom* atom1;
    Atom* atom2;
    std::int32_t order;
    std::int32_t stereo;  // kStereoNone, kStereoUp or kStereoDown
    // A double bond drawn as "cis or trans": its geometry is unknown, whatever the coordinates
    // show.
    bool unknown_geometry = false;

    // The two atoms' display names joined by '-'.
    std::string display_name() const;

    // The end that is not `atom`; MoleculeError when `atom` is no end of the bond.
    Atom* other_atom(const Atom* atom) const;

    // Moves the end that is `old_atom` (atom1 tried first) to `new_atom`, and the
    // bond from old_atom's bond list to the end of new_atom's.
    void replace_atom(Atom* old_atom, Atom* new_atom);

  private:
    [[noreturn]] void throw_not_an_end(const Atom* atom) const;
};

}  // namespace quorvane
