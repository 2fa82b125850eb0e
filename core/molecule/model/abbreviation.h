#pragma once
// Superatom S-groups: a named group of atoms that drawings may show as one label.

#include <cstdint>
#include <string>
#include <vector>

namespace quorvane {

class Atom;
class Bond;
class Molecule;

// Where a cross bond leaves the abbreviation, taken when the bond was added.
struct CrossBondVector {
    Atom* atom = nullptr;  // the end inside the abbreviation
    double dx = 0;         // outside end minus inside end
    double dy = 0;
    std::string label;  // empty or 2 characters
};

class Abbreviation {
  public:
    // Made empty by Molecule::add_abbreviation.
    Abbreviation(Molecule& owner, std::int32_t sgroup_number, std::string label_text,
                 std::string class_text);

    Molecule* molecule;
    std::int32_t number;  // S-group number, shared with the annotations' numbering
    std::string label;
    std::string group_class;  // may be empty
    std::vector<Atom*> atoms;
    std::vector<Bond*> cross_bonds;                   // bonds with exactly one end inside
    std::vector<CrossBondVector> cross_bond_vectors;  // one per cross bond, same order

    // Appends a bond with exactly one end among `atoms`, which must be filled first.
    void add_cross_bond(Bond* bond, const std::string& vector_label);

    // Removes every occurrence of the bond with its vector.
    void remove_cross_bond(const Bond* bond);

    // Removes the cross bonds that end at the atom, then the atom.
    void remove_atom(const Atom* atom);

  private:
    bool contains(const Atom* atom) const;
    void erase_cross_bonds_if(auto condition);
};

}  // namespace quorvane
