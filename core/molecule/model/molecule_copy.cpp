// Copying whole structures and fragments into a molecule.

#include <stdexcept>

#include "core/base/text_utils.h"
#include "core/molecule/model/molecule.h"

namespace quorvane {
namespace {

const std::string kForeignFragmentAtom = "append_fragment: atom is not in the source molecule.";
const std::string kUnchosenAtom = "append_fragment: atom ";
const std::string kUnchosenAtomEnd = " is not among the chosen atoms.";

// Where the copies of a fragment's atoms will sit in the target's atom list.
class FragmentMap {
  public:
    // Every source atom starts as kNotChosen, then chosen[k] maps to base + k, the spot its copy
    // takes when the copies are appended in chosen order. With base 1 and chosen {C@3, O@4, C@2},
    // positions_[2] = 1, [3] = 2 and [1] = 3. A chosen atom of another molecule already throws
    // here.
    FragmentMap(const Molecule& source, const std::vector<Atom*>& chosen, std::size_t base)
        : source_(source), positions_(source.atoms.size(), kNotChosen) {
        for (std::size_t k = 0; k < chosen.size(); ++k) {
            positions_.at(source_index(chosen[k])) = base + k;
        }
    }

    // std::out_of_range for an atom that is not a chosen atom of the source.
    std::size_t position_of(const Atom* atom) const {
        std::size_t position = positions_.at(source_index(atom));
        if (position == kNotChosen) {
            throw std::out_of_range(kUnchosenAtom + atom->display_name() + kUnchosenAtomEnd);
        }
        return position;
    }

  private:
    static constexpr std::size_t kNotChosen = static_cast<std::size_t>(-1);

    std::size_t source_index(const Atom* atom) const {
        if (atom->molecule != &source_ || atom->index < 0) {
            throw std::out_of_range(kForeignFragmentAtom);
        }
        return static_cast<std::size_t>(atom->index);
    }

    const Molecule& source_;
    std::vector<std::size_t> positions_;
};

// Target positions of a bond's two ends, kept in the source bond's atom1/atom2 order, together
// with the source bond for its order, stereo and unknown_geometry.
struct BondEnds {
    std::size_t atom1;
    std::size_t atom2;
    const Bond* source;
};

}  // namespace

void Molecule::append_molecule(const Molecule& other, double dx, double dy, Bounds& bounds) {
    // Counts first: `other` may be this molecule, whose lists grow below.
    const std::size_t atom_base = atoms.size();
    const std::size_t bond_base = bonds.size();
    const std::size_t atom_count = other.atoms.size();
    const std::size_t bond_count = other.bonds.size();
    const std::size_t rgroup_count = other.rgroup_atoms.size();
    const std::size_t slot_count = other.attachment_points.size();
    const std::size_t group_count = other.repeating_groups.size();
    // The loops below run only up to the counts taken above. So when other is this molecule, only
    // its original entries are copied and not the copies appended meanwhile.
    atoms.reserve_more(atom_count);
    bonds.reserve_more(bond_count);
    reserve_more(rgroup_atoms, rgroup_count);
    reserve_more(attachment_points, slot_count);

    // Copies are appended in the source's order and indices equal positions, so the copy of source
    // atom i sits at atom_base + i. In a target that had 2 atoms, the copy of source index 3 is
    // atoms[5].
    auto copy_of = [&](const Atom* atom) { return atoms.at(atom_base + atom->index); };
    for (std::size_t i = 0; i < atom_count; ++i) {
        Atom* copy = add_atom_copy(other.atoms[i]);
        copy->x += dx;
        copy->y += dy;
        extend_bounds(bounds, copy->x, copy->y);
    }
    for (std::size_t i = 0; i < bond_count; ++i) {
        const Bond* bond = other.bonds[i];
        add_bond(copy_of(bond->atom1), copy_of(bond->atom2), bond->order, bond->stereo)
            ->unknown_geometry = bond->unknown_geometry;
    }
    // R-group atoms are pushed directly because the copies already carry their R-group numbers
    // from add_atom_copy. The list keeps the source's order.
    for (std::size_t i = 0; i < rgroup_count; ++i) {
        Atom* copy = copy_of(other.rgroup_atoms[i]);
        rgroup_atoms.push_back(copy);
    }
    // Slots go after the existing ones, and empty slots stay empty. Source slots {empty, atom 3}
    // appended after 2 atoms and 1 slot give {atom 1, empty, atom 5}.
    for (std::size_t i = 0; i < slot_count; ++i) {
        const Atom* slot = other.attachment_points[i];
        Atom* copy = slot != nullptr ? copy_of(slot) : nullptr;
        attachment_points.push_back(copy);
    }
    for (std::size_t g = 0; g < group_count; ++g) {
        const RepeatingGroup* group = other.repeating_groups[g];
        auto copy = std::make_unique<RepeatingGroup>(*this);
        // An unset count is left unset on the copy rather than passed to set_repeat_count.
        if (group->repeat_count() != RepeatingGroup::kUnsetRepeatCount) {
            copy->set_repeat_count(group->repeat_count());
        }
        for (const Atom* atom : group->atoms) {
            copy->atoms.push_back(copy_of(atom));
        }
        for (const Bond* bond : group->cross_bonds) {
            // Cross bonds map by the same kind of offset as atoms, since the bonds were appended
            // in source order starting at bond_base.
            copy->cross_bonds.push_back(bonds.at(bond_base + bond->index));
        }
        add_repeating_group(std::move(copy));
    }
}

void Molecule::append_fragment(const Molecule& source, const std::vector<Atom*>& chosen_atoms,
                               const std::vector<Bond*>& chosen_bonds,
                               const std::vector<Atom*>& attachment_atoms,
                               const Atom* rgroup_atom) {
    // Everything is looked up before anything is appended, so a bad choice
    // leaves the molecule as it was.
    const FragmentMap map(source, chosen_atoms, atoms.size());
    std::vector<BondEnds> bond_ends;
    bond_ends.reserve(chosen_bonds.size());
    for (const Bond* bond : chosen_bonds) {
        bond_ends.push_back({map.position_of(bond->atom1), map.position_of(bond->atom2), bond});
    }
    std::vector<std::size_t> attachment_positions;
    for (const Atom* atom : attachment_atoms) {
        attachment_positions.push_back(map.position_of(atom));
    }
    // The 0 is a placeholder; it is read only when rgroup_atom is given.
    const std::size_t rgroup_position = rgroup_atom != nullptr ? map.position_of(rgroup_atom) : 0;

    // From here on every lookup has succeeded. The copies are appended in chosen order, which
    // matches the positions FragmentMap handed out.
    atoms.reserve_more(chosen_atoms.size());
    bonds.reserve_more(chosen_bonds.size());
    for (const Atom* atom : chosen_atoms) {
        add_atom_copy(atom);
    }
    for (const BondEnds& ends : bond_ends) {
        add_bond(atoms[ends.atom1], atoms[ends.atom2], ends.source->order, ends.source->stereo)
            ->unknown_geometry = ends.source->unknown_geometry;
    }
    for (std::size_t position : attachment_positions) {
        attachment_points.push_back(atoms[position]);
    }
    if (rgroup_atom != nullptr) {
        // Because reset_element is true, the copy is turned into an R atom before it is registered
        // as R-group 1, whatever element it had.
        add_rgroup_atom(1, atoms[rgroup_position], true);
    }
}

}  // namespace quorvane
