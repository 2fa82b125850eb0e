/*
 * Keeps a superatom group's cross bonds in step with its atoms. add_cross_bond judges a bond
 * against the current `atoms` list, so that list must be filled first. It records the bond
 * together with a vector that runs from the inside end to the outside end. Both removal paths
 * rebuild the two lists through erase_cross_bonds_if, which keeps them aligned by position.
 */
#include "core/molecule/model/abbreviation.h"

#include <algorithm>
#include <utility>

#include "core/base/text_utils.h"
#include "core/molecule/errors.h"
#include "core/molecule/model/atom.h"
#include "core/molecule/model/bond.h"

namespace quorvane {
namespace {

const std::string kBadVectorLabel =
    "Abbreviation X-bond vector label must be 2 characters or empty.";
const std::string kBond = "Bond ";
const std::string kNoEndInside = " is not a cross-bond. It does not have atoms in abbreviation ";
const std::string kBothEndsInside = " is not a cross-bond. It is all inside abbreviation ";

}  // namespace

Abbreviation::Abbreviation(Molecule& owner, std::int32_t sgroup_number, std::string label_text,
                           std::string class_text)
    : molecule(&owner),
      number(sgroup_number),
      label(std::move(label_text)),
      group_class(std::move(class_text)) {}

bool Abbreviation::contains(const Atom* atom) const {
    return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

// The bond is refused when both ends are inside or neither is. For example, with atom1 inside at
// (0,0) and atom2 outside at (1,2), it stores the vector {atom1, 1, 2, vector_label}.
void Abbreviation::add_cross_bond(Bond* bond, const std::string& vector_label) {
    throw_unless<MoleculeError>(vector_label.empty() || vector_label.size() == 2, kBadVectorLabel);
    bool first_inside = contains(bond->atom1);
    bool second_inside = contains(bond->atom2);
    // Equal flags mean both ends are inside or both are outside, and the flag picks which reason
    // the message gives.
    if (first_inside == second_inside) {
        const std::string& reason = first_inside ? kBothEndsInside : kNoEndInside;
        throw MoleculeError(kBond + bond->display_name() + reason + to_string(number) + " '" +
                            label + "'.");
    }
    Atom* inside = first_inside ? bond->atom1 : bond->atom2;
    Atom* outside = first_inside ? bond->atom2 : bond->atom1;
    cross_bonds.push_back(bond);
    // The offsets are copied at this moment, so moving either atom later leaves the stored vector
    // unchanged.
    cross_bond_vectors.push_back(
        {inside, outside->x - inside->x, outside->y - inside->y, vector_label});
}

// Removes the cross bonds (with their vectors) for which the condition holds.
void Abbreviation::erase_cross_bonds_if(auto condition) {
    std::vector<Bond*> kept_bonds;
    std::vector<CrossBondVector> kept_vectors;
    for (std::size_t i = 0; i < cross_bonds.size(); ++i) {
        if (condition(cross_bonds[i])) {
            continue;
        }
        kept_bonds.push_back(cross_bonds[i]);
        // A vector is carried over only where one exists at the same position, so a vector list
        // shorter than the bond list is never indexed past its end.
        if (i < cross_bond_vectors.size()) {
            kept_vectors.push_back(std::move(cross_bond_vectors[i]));
        }
    }
    // Both lists are built aside and then assigned together, so a kept bond and its vector end up
    // at the same position again.
    cross_bonds = std::move(kept_bonds);
    cross_bond_vectors = std::move(kept_vectors);
}

void Abbreviation::remove_cross_bond(const Bond* bond) {
    erase_cross_bonds_if([bond](const Bond* listed) { return listed == bond; });
}

void Abbreviation::remove_atom(const Atom* atom) {
    // Bonds are matched on either end, whichever side of the abbreviation that end lies.
    erase_cross_bonds_if(
        [atom](const Bond* listed) { return listed->atom1 == atom || listed->atom2 == atom; });
    // Every occurrence, so that no pointer to a removed atom can stay behind.
    std::erase(atoms, atom);
}

}  // namespace quorvane
