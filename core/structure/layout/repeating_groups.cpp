/*
 * Replaces each repeating group of a built molecule with explicit copies of its unit atoms, then
 * removes the groups. enumerate_repeating_groups first totals the atoms all groups would add and
 * refuses the whole request, before changing anything, if that total passes kMaxEnumeratedAtoms.
 * It then walks the residues of the chain layouts with a forward-only cursor to choose each
 * group's stacking direction: upward, or downward when the residue is flipped. Each copy gets the
 * unit's internal bonds and an entry bond to the previous copy's exit atom. The original exit bond
 * is finally moved onto the last copy.
 */
#include "core/structure/layout/repeating_groups.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/base/errors.h"
#include "core/molecule/model/molecule.h"
#include "core/molecule/model/repeating_group.h"
#include "core/molecule/model/repeating_group_check.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/errors.h"

namespace quorvane {
namespace {

const std::string kNegativeMax = "enumerate_repeating_groups(): max_repeat_count";
const std::string kTwoCrossBonds =
    "This version of enumerate_repeating_groups() only supports repeating groups with exactly "
    "two cross-bonds.";
const std::string kEmptyGroup = "enumerate_repeating_groups(): A repeating group has no atoms.";
const std::string kTooManyAtoms =
    "enumerate_repeating_groups(): Enumerating the repeating groups would add ";
const std::string kTooManyAtomsEnd = " atoms; at most ";
const std::string kTooManyAtomsLimit = " are allowed.";

// Copies are stacked this far apart, upwards unless the residue is drawn flipped.
constexpr double kCopySpacing = 0.7;

// Counts the copies to add beyond the unit already drawn: repeat count minus one, capped at max
// minus one when max is positive, and never below zero. Count 3 with max 2 gives min(1, 2) = 1;
// count 1 gives 0.
long long copies_of(const RepeatingGroup& group, int max_repeat_count) {
    long long copies = static_cast<long long>(group.repeat_count()) - 1;
    if (max_repeat_count > 0) {
        copies = std::min(static_cast<long long>(max_repeat_count) - 1, copies);
    }
    return std::max(0LL, copies);
}

// Returns atoms.size() when the atom is not in the list.
std::size_t position_in(const std::vector<Atom*>& atoms, const Atom* atom) {
    return static_cast<std::size_t>(std::find(atoms.begin(), atoms.end(), atom) - atoms.begin());
}

}  // namespace

void enumerate_repeating_groups(MoleculeBuilder& builder, int max_repeat_count) {
    throw_unless<MoleculeBuilderError>(max_repeat_count >= 0, kNegativeMax);
    if (!builder.built()) {
        builder.build();
    }
    Molecule& molecule = builder.molecule();
    if (molecule.repeating_groups.empty()) {
        return;
    }
    // The copies are counted before any is made, so a refused request changes nothing.
    long long added = 0;
    for (const RepeatingGroup* group : molecule.repeating_groups) {
        added += copies_of(*group, max_repeat_count) * static_cast<long long>(group->atoms.size());
    }
    // The message is built only on failure. A count of 10000 on two three-atom units gives 9999 ×
    // 3 × 2 = 59994.
    throw_unless<MoleculeBuilderError>(added <= kMaxEnumeratedAtoms, [&] {
        return kTooManyAtoms + std::to_string(added) + kTooManyAtomsEnd +
               std::to_string(kMaxEnumeratedAtoms) + kTooManyAtomsLimit;
    });

    std::vector<const ResidueLayout*> residues;
    for (const auto& chain : builder.chain_layouts()) {
        for (const ResidueLayout& layout : chain->residue_layouts) {
            residues.push_back(&layout);
        }
    }
    // Sized before any copy is added and shared across all groups by the check below; the bonds
    // that check leaves in internal_bonds are the ones copied.
    std::vector<bool> atom_mask(molecule.atoms.size());
    std::vector<bool> bond_mask(molecule.bonds.size());
    std::size_t cursor = 0;
    // A copy of the list: the groups stay until every one is written out.
    const std::vector<RepeatingGroup*> groups = molecule.repeating_groups.items();
    for (RepeatingGroup* group : groups) {
        throw_unless<MoleculeBuilderError>(group->cross_bonds.size() == 2, kTwoCrossBonds);
        const long long copies = copies_of(*group, max_repeat_count);
        if (copies == 0) {
            continue;
        }
        throw_unless<MoleculeBuilderError>(!group->atoms.empty(), kEmptyGroup);

        // Away from the backbone: the direction the group's residue has its side chain.
        const int first_index = group->atoms.front()->index;
        // Because the cursor never moves back, each group is matched to the first residue whose
        // last atom index reaches the group's first atom. Past the end, the cursor resets to 0 and
        // the copies stack upward.
        while (cursor < residues.size() && residues[cursor]->last_atom_index() < first_index) {
            ++cursor;
        }
        double direction = kCopySpacing;
        if (cursor == residues.size()) {
            cursor = 0;
        } else if (residues[cursor]->flipped) {
            direction = -kCopySpacing;
        }

        Bond* entry = group->cross_bonds[0];
        Bond* exit = group->cross_bonds[1];
        const std::size_t a1 = position_in(group->atoms, group->contained_atom(entry));
        const std::size_t a2 = position_in(group->atoms, group->contained_atom(exit));
        std::vector<Bond*> internal_bonds;
        validate_repeating_groups(*group, atom_mask, bond_mask, internal_bonds);

        const std::vector<Atom*> unit = group->atoms;
        std::unordered_map<const Atom*, std::size_t> position;
        for (std::size_t i = 0; i < unit.size(); ++i) {
            position.emplace(unit[i], i);
        }
        // previous starts as the original unit, so copy 1 bonds to the unit's exit atom. Copy k is
        // offset by k × direction; count 3 gives offsets of 0.7 and 1.4, negated for a flipped
        // residue.
        std::vector<Atom*> previous = unit;
        for (long long k = 1; k <= copies; ++k) {
            std::vector<Atom*> copy;
            copy.reserve(unit.size());
            for (const Atom* atom : unit) {
                Atom* new_atom = molecule.add_atom_copy(atom);
                new_atom->y += static_cast<double>(k) * direction;
                copy.push_back(new_atom);
            }
            for (const Bond* bond : internal_bonds) {
                molecule.add_bond(copy[position.at(bond->atom1)], copy[position.at(bond->atom2)],
                                  bond->order, bond->stereo);
            }
            molecule.add_bond(copy[a1], previous[a2], entry->order, entry->stereo);
            previous = std::move(copy);
        }
        // Moves the outside atom's bond from the original exit atom to the last copy's, so the
        // chain continues after every copy.
        exit->replace_atom(unit[a2], previous[a2]);
    }
    // Groups that needed zero copies are removed as well.
    for (RepeatingGroup* group : groups) {
        erase_item(molecule.repeating_groups, group);
    }
}

}  // namespace quorvane
