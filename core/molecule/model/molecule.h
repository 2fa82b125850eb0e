#pragma once
// The in-memory structure model: a two-dimensional connection table with the
// extras MDL molfiles carry. Atom and bond indices always equal their positions
// in the molecule's lists; every list but the owned ones holds plain pointers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/owned_list.h"
#include "core/molecule/model/abbreviation.h"
#include "core/molecule/model/annotation.h"
#include "core/molecule/model/atom.h"
#include "core/molecule/model/bond.h"
#include "core/molecule/model/bounds.h"
#include "core/molecule/model/repeating_group.h"

namespace quorvane {

class PeriodicTable;

class Molecule {
  public:
    explicit Molecule(const std::string& name = "");
    Molecule(const std::string& name, const PeriodicTable& table);
    // Atoms and groups point back at their molecule, so it stays where it was made.
    Molecule(const Molecule&) = delete;
    Molecule& operator=(const Molecule&) = delete;
    ~Molecule() = default;

    // Molfile header lines 1 and 3, always clean: bytes from space to 127 but no '$',
    // at most 80 characters.
    const std::string& name() const { return name_; }
    const std::string& comment() const { return comment_; }
    void set_name(const std::string& text);
    void set_comment(const std::string& text);

    // Empties the name, the comment and every list; keeps `chiral` and the table.
    void clear();

    bool chiral = true;
    const PeriodicTable* periodic_table;

    OwnedList<Atom> atoms;
    OwnedList<Bond> bonds;
    OwnedList<Abbreviation> abbreviations;
    OwnedList<Annotation> annotations;
    OwnedList<RepeatingGroup> repeating_groups;
    std::vector<Atom*> attachment_points;  // slot n-1 holds point n; may hold nulls
    std::vector<Atom*> rgroup_atoms;       // in registration order
    std::vector<Atom*> highlighted_atoms;
    std::vector<Bond*> highlighted_bonds;

    // Atoms and bonds. Each add returns the new part, already appended.

    // Element from the table by exact symbol; "", "R#" and "R<digits>" not in the
    // table give an R atom. Other unknown symbols: MoleculeError.
    Atom* add_atom(const std::string& symbol, double x, double y);
    // Takes the element number as it is.
    Atom* add_element_atom(std::int32_t element, double x, double y);
    // Copies element, charge, isotope, R-group number and position; no bonds.
    Atom* add_atom_copy(const Atom* atom);
    // Both atoms must be distinct atoms of this molecule.
    Bond* add_bond(Atom* atom1, Atom* atom2, std::int32_t order, std::int32_t stereo = 0);
    // Removes the atom and its bonds from the molecule and from every list and
    // group; S-groups and repeating groups it leaves without atoms are removed too.
    void remove_atom(Atom* atom);

    // Makes the atom attachment point n (1-based), growing the list with empty
    // slots as needed. std::out_of_range for n outside 1..999.
    void set_attachment_point(int n, Atom* atom);
    // Registers an R atom as R-group n (1..16), first turning it into an R atom
    // when reset_element is set.
    void add_rgroup_atom(int n, Atom* atom, bool reset_element);

    // New empty S-groups, numbered after the highest number in use.
    Abbreviation* add_abbreviation(const std::string& label, const std::string& group_class);
    Annotation* add_annotation(const std::string& data, const std::string& field_name);
    // Takes over a group made for this molecule.
    RepeatingGroup* add_repeating_group(std::unique_ptr<RepeatingGroup> group);

    // Copying whole structures.

    // Appends copies of other's atoms shifted by (dx, dy), its bonds, R-group atoms,
    // attachment points (numbered after the existing ones) and repeating groups,
    // and grows `bounds` by every new atom. `other` may be this molecule.
    void append_molecule(const Molecule& other, double dx, double dy, Bounds& bounds);
    // Appends copies of chosen atoms of `source` and of chosen bonds between them.
    // The copies of attachment_atoms become the next attachment points; the copy
    // of rgroup_atom (if given) becomes R-group atom 1.
    void append_fragment(const Molecule& source, const std::vector<Atom*>& chosen_atoms,
                         const std::vector<Bond*>& chosen_bonds,
                         const std::vector<Atom*>& attachment_atoms = {},
                         const Atom* rgroup_atom = nullptr);

    // Geometry over index ranges from..to (inclusive; to below 0 means the last).

    // A quarter turn clockwise about the center, of the atoms and of the box.
    void rotate(const Point& center, Bounds& bounds, int from, int to);
    // Mirrors about the vertical line x = x0 or the horizontal line y = y0.
    void flip_atoms_x(double x0, int from, int to);
    void flip_atoms_y(double y0, int from, int to);
    // Negates the stereo codes of a bond range.
    void flip_bonds(int from, int to);

    // Adds the atom's implicit hydrogens as H atoms bonded to it.
    void add_explicit_hydrogens(Atom* atom);

  private:
    void check_own_atom(const Atom* atom) const;
    std::int32_t next_sgroup_number() const;
    void drop_bonds_of(Atom* atom);
    void drop_atom_references(const Atom* atom);
    void renumber_atoms(std::size_t from);
    void renumber_bonds(std::size_t from);
    template <class Transform>
    void transform_atoms(const char* operation, int from, int to, Transform transform);

    std::string name_;
    std::string comment_;
};

}  // namespace quorvane
