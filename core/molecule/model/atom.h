#pragma once
// An atom of a molecule's connection table.

#include <cstdint>
#include <string>
#include <vector>

namespace quorvane {

class Bond;
class Molecule;

// Element number 0 marks an R atom: an R-group or attachment marker.
constexpr int kRAtomElement = 0;

class Atom {
  public:
    // Made by the molecule's add operations, which also set the index.
    Atom(Molecule& owner, std::int32_t element_number, double x_position, double y_position);

    Molecule* molecule;
    std::int32_t index = -1;  // position in molecule->atoms; -1 until appended
    std::int32_t element;     // periodic-table number; 0 for an R atom
    std::int32_t charge = 0;
    std::int32_t isotope = 0;  // mass number; 0 for the natural isotope mix
    std::int32_t rgroup = 0;   // 1..16 on a registered R atom, else 0
    double x;
    double y;
    std::vector<Bond*> bonds;       // in the order they were added; kept by the molecule
    std::int32_t chain_number = 0;  // 1-based protein chain of a residue atom; 0 none

    bool is_r_atom() const { return element == kRAtomElement; }

    // The element symbol; "R1".."R16" for an R atom (MoleculeError for another number).
    std::string symbol() const;

    // The atom as messages name it: symbol, '@' and the 1-based index, the symbol
    // in brackets after the mass number when an isotope is set ("[13C]@12").
    std::string display_name() const;

    // Free valences left at the nearest valence level once the bond orders and
    // `extra` more are used: the implicit-hydrogen count for extra 0. 0 for an R
    // atom. ValenceError when the valence is undefined or exceeded.
    int free_valences(int extra = 0) const;

    // Free valences left at the highest permitted valence. Chemical atoms only.
    int max_free_valences() const;

    // Where a hydrogen label fits best beside the atom: 'r', 'l', 'b' or 'a'.
    char label_side() const;

  private:
    int used_valences() const;
    int checked_free_valences(int free, int used) const;
};

}  // namespace quorvane
