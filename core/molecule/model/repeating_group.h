#pragma once
// Structural repeating units: atoms that stand for a unit repeated a given number
// of times, joined to the rest through their cross bonds.

#include <cstdint>
#include <vector>

namespace quorvane {

class Abbreviation;
class Annotation;
class Atom;
class Bond;
class Molecule;

class RepeatingGroup {
  public:
    // Repeat count of a group made empty and not filled yet.
    static constexpr std::int32_t kUnsetRepeatCount = -1;

    // From a filled abbreviation (atoms and cross bonds are copied) and a data
    // annotation whose field name is "REPEATS" and whose data is the count.
    RepeatingGroup(const Abbreviation& abbreviation, const Annotation& annotation);

    // An empty group of the molecule with the count unset, filled by its creator.
    explicit RepeatingGroup(Molecule& owner);

    Molecule* molecule;
    std::vector<Atom*> atoms;        // the atoms of one unit
    std::vector<Bond*> cross_bonds;  // the bonds that leave the unit

    // Greater than 0 once set; kUnsetRepeatCount until then.
    std::int32_t repeat_count() const { return repeat_count_; }
    // MoleculeError unless count > 0.
    void set_repeat_count(std::int32_t count);

    // The end of a listed cross bond that lies in the group (atom1 tried first).
    Atom* contained_atom(const Bond* xbond) const;

  private:
    bool contains(const Atom* atom) const;

    std::int32_t repeat_count_ = kUnsetRepeatCount;
};

}  // namespace quorvane
