/*
 * Turns molecules and fragments into InChI texts and keys by filling an InChIInput: structure
 * atoms and their bonds come first, then R-group and attachment-point marker atoms from the next
 * free entry on. molecule_inchi numbers entries by atom index, while fragment_inchi numbers them
 * by position in the fragment's atom list and may answer through a cache. A molecule with
 * repeating groups gets no InChI text; inchi_key then builds a composite key from the key of the
 * remaining atoms and the sorted keys of each repeating unit with its count.
 */
#include "core/molecule/inchi/inchi.h"

#include <algorithm>
#include <cstddef>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/molecule/errors.h"
#include "core/molecule/inchi/inchi_binding.h"
#include "core/molecule/inchi/inchi_cache.h"
#include "core/molecule/inchi/inchi_input.h"
#include "core/molecule/model/atom.h"
#include "core/molecule/model/bond.h"
#include "core/molecule/model/molecule.h"
#include "core/molecule/model/repeating_group.h"
#include "core/molecule/model/repeating_group_check.h"

namespace quorvane {
namespace {

// Thrown by composite_key for a group whose repeat count is not positive.
const std::string kRepeatCountMissing =
    "A repeating group without a repeat count has no structure key.";
// Thrown by both inchi_string variants; inchi_key handles repeating groups itself.
const std::string kRepeatingGroupsRefused =
    "Repeating groups are not supported by inchi_string() - use inchi_key() directly instead.";

// Attachment-point markers alternate sides, starting to the left.
constexpr double kFirstMarkerOffset = -0.5;

// The markers a structure carries.
struct Markers {
    std::vector<std::pair<const Atom*, int>> rgroups;  // R-group atom and its number
    std::vector<const Atom*> attachment_points;        // slot k is point k + 1; may hold nulls
};

// Each R-group marker takes one entry and each present attachment point takes two; null slots take
// none. For example, one R-group with points {a, null, b} gives 1 + 2 * 2 = 5. add_markers
// advances by the same steps.
int marker_atom_count(const Markers& markers) {
    const auto present =
        std::count_if(markers.attachment_points.begin(), markers.attachment_points.end(),
                      [](const Atom* atom) { return atom != nullptr; });
    return static_cast<int>(markers.rgroups.size()) + 2 * static_cast<int>(present);
}

// An R atom keeps its own R-group number; any other atom is numbered by its position, so the
// second entry becomes 2.
Markers markers_of(const Molecule& molecule) {
    Markers markers;
    for (std::size_t k = 0; k < molecule.rgroup_atoms.size(); ++k) {
        const Atom* atom = molecule.rgroup_atoms[k];
        const int number = atom->is_r_atom() ? atom->rgroup : static_cast<int>(k) + 1;
        markers.rgroups.emplace_back(atom, number);
    }
    // Null slots are copied too, so each point keeps its slot number.
    markers.attachment_points.assign(molecule.attachment_points.begin(),
                                     molecule.attachment_points.end());
    return markers;
}

// Appends the marker atoms from entry `first_free` on; `entry_of` gives the
// input entry of a structure atom (-1 when it is not in the input).
template <class EntryOf>
void add_markers(InChIInput& input, int first_free, const Markers& markers, EntryOf entry_of) {
    // Entries are handed out consecutively: all R-group markers first, then a pair per attachment
    // point.
    int next = first_free;
    for (const auto& [atom, number] : markers.rgroups) {
        input.add_rgroup_marker(entry_of(atom), next, number);
        next += 1;
    }
    // The offset flips only after a present point: -0.5, +0.5, -0.5, and so on. A null slot is
    // skipped without flipping and without shifting later point numbers.
    double offset = kFirstMarkerOffset;
    for (std::size_t slot = 0; slot < markers.attachment_points.size(); ++slot) {
        const Atom* atom = markers.attachment_points[slot];
        if (atom == nullptr) {
            continue;
        }
        input.add_attachment_markers(entry_of(atom), next, static_cast<int>(slot) + 1, offset);
        next += 2;
        offset = -offset;
    }
}

// The input holds one entry per atom plus the marker entries. Large mode is used when asked or
// when the entries exceed the standard atom limit.
std::string molecule_inchi(const Molecule& molecule, bool large_mode) {
    const Markers markers = markers_of(molecule);
    const int atom_count = static_cast<int>(molecule.atoms.size());
    const auto entries = static_cast<std::size_t>(atom_count + marker_atom_count(markers));
    InChIInput input(entries, molecule.chiral, large_mode || entries > kStandardInChIAtomLimit);
    for (const Atom* atom : molecule.atoms) {
        // Markers start at entry atom_count, so atom indices must lie in 0..atom_count-1.
        input.set_atom(atom->index, *atom);
        for (const Bond* bond : atom->bonds) {
            // Each bond is passed once from each of its two atoms.
            input.add_bond_at(atom->index, *atom, *bond, bond->other_atom(atom)->index);
        }
    }
    add_markers(input, atom_count, markers, [](const Atom* atom) { return atom->index; });
    return input.inchi_text();
}

std::string fragment_inchi(const std::vector<Atom*>& atoms, const std::vector<Bond*>& bonds,
                           const Markers& markers, InChICache* cache) {
    // An empty fragment has no owner to ask; the library answers for it anyway.
    const bool chiral = atoms.empty() || atoms.front()->molecule->chiral;
    // Entries are positions in atoms, so atom indices play no part here.
    InChIInput input(atoms.size() + static_cast<std::size_t>(marker_atom_count(markers)), chiral);
    std::unordered_map<const Atom*, int> entries;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        entries[atoms[i]] = static_cast<int>(i);
    }
    // An atom outside the fragment maps to -1, and a marker on such an atom is passed that -1.
    const auto entry_of = [&entries](const Atom* atom) {
        const auto found = entries.find(atom);
        return found == entries.end() ? -1 : found->second;
    };
    const std::unordered_set<const Bond*> listed_bonds(bonds.begin(), bonds.end());
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        const Atom& atom = *atoms[i];
        input.set_atom(static_cast<int>(i), atom);
        for (const Bond* bond : atom.bonds) {
            const int neighbour = entry_of(bond->other_atom(&atom));
            // A bond goes in only if it is listed and both its ends are in the fragment. A listed
            // bond leading outside is dropped, and so is an unlisted bond between fragment atoms.
            if (neighbour >= 0 && listed_bonds.contains(bond)) {
                input.add_bond_at(static_cast<int>(i), atom, *bond, neighbour);
            }
        }
    }
    add_markers(input, static_cast<int>(atoms.size()), markers, entry_of);
    // With a cache the text may come from it; otherwise the library is asked each time.
    return cache != nullptr ? cache->inchi_text(input) : input.inchi_text();
}

// One repeating group of a composite key: the InChI of its unit and its count.
struct RepeatingUnit {
    std::string inchi;
    int repeat_count;
};

// The unit's InChI with its two cross-bond atoms as attachment points, in the
// order that gives the smaller text, so a unit gets one text however it is drawn.
std::string unit_inchi(const RepeatingGroup& group, const std::vector<Bond*>& unit_bonds) {
    // .at throws std::out_of_range if the group has fewer than two cross bonds.
    Atom* first = group.contained_atom(group.cross_bonds.at(0));
    Atom* second = group.contained_atom(group.cross_bonds.at(1));
    const std::string forward = fragment_inchi_string(group.atoms, unit_bonds, {first, second});
    const std::string backward = fragment_inchi_string(group.atoms, unit_bonds, {second, first});
    // Both orders are tried and the smaller text is kept, so swapping the cross bonds gives the
    // same unit text.
    return std::min(forward, backward);
}

std::string composite_key(const Molecule& molecule) {
    // The masks are shared by all groups and indexed by atom and bond index. Afterwards they mark
    // what the repeating units take out of the molecule.
    std::vector<bool> atom_mask(molecule.atoms.size());
    std::vector<bool> bond_mask(molecule.bonds.size());
    std::vector<RepeatingUnit> units;
    for (const RepeatingGroup* group : molecule.repeating_groups) {
        // An unset count would otherwise end up in the key as "*-1".
        throw_unless<InChIGeneratorError>(group->repeat_count() > 0, kRepeatCountMissing);
        std::vector<Bond*> unit_bonds;
        validate_repeating_groups(*group, atom_mask, bond_mask, unit_bonds);
        units.push_back({unit_inchi(*group, unit_bonds), group->repeat_count()});
    }
    // Units are sorted by text, then by count, so the key does not depend on the order of the
    // groups in the molecule.
    std::stable_sort(
        units.begin(), units.end(), [](const RepeatingUnit& a, const RepeatingUnit& b) {
            return std::tie(a.inchi, a.repeat_count) < std::tie(b.inchi, b.repeat_count);
        });

    // The rest of the molecule; the cross bonds drop out with their inner atoms.
    std::vector<Atom*> rest_atoms;
    for (Atom* atom : molecule.atoms) {
        if (!atom_mask[static_cast<std::size_t>(atom->index)]) {
            rest_atoms.push_back(atom);
        }
    }
    std::vector<Bond*> rest_bonds;
    for (Bond* bond : molecule.bonds) {
        if (!bond_mask[static_cast<std::size_t>(bond->index)]) {
            rest_bonds.push_back(bond);
        }
    }
    // The key has the form "REST<(UNIT)*n...>". For example, one unit repeated 3 times gives
    // "R<(U)*3>", where R and U are InChIKeys. The rest carries no markers.
    std::string key = inchi_key_from_inchi(fragment_inchi_string(rest_atoms, rest_bonds, {})) + "<";
    for (const RepeatingUnit& unit : units) {
        key += "(" + inchi_key_from_inchi(unit.inchi) + ")*" + std::to_string(unit.repeat_count);
    }
    return key + ">";
}

}  // namespace

// Rejects repeating groups and uses standard mode unless the entry count exceeds the limit.
std::string inchi_string(const Molecule& molecule) {
    throw_unless<InChIGeneratorError>(molecule.repeating_groups.empty(), kRepeatingGroupsRefused);
    return molecule_inchi(molecule, false);
}

// Same as inchi_string, but always in large mode.
std::string inchi_string_in_large_mode(const Molecule& molecule) {
    throw_unless<InChIGeneratorError>(molecule.repeating_groups.empty(), kRepeatingGroupsRefused);
    return molecule_inchi(molecule, true);
}

// A molecule with repeating groups gets the composite key; any other gets the key of its InChI
// text.
std::string inchi_key(const Molecule& molecule) {
    if (!molecule.repeating_groups.empty()) {
        return composite_key(molecule);
    }
    return inchi_key_from_inchi(inchi_string(molecule));
}

std::string inchi_key_from_inchi(const std::string& inchi) {
    return inchi_library().key_from_inchi(inchi);
}

// Point k of the list is numbered k + 1. A null entry keeps its number but adds no marker.
std::string fragment_inchi_string(const std::vector<Atom*>& atoms, const std::vector<Bond*>& bonds,
                                  const std::vector<Atom*>& attachment_points, InChICache* cache) {
    Markers markers;
    markers.attachment_points.assign(attachment_points.begin(), attachment_points.end());
    return fragment_inchi(atoms, bonds, markers, cache);
}

// Adds one R-group marker and no attachment points.
std::string fragment_inchi_string_with_rgroup(const std::vector<Atom*>& atoms,
                                              const std::vector<Bond*>& bonds,
                                              const Atom* rgroup_atom, InChICache* cache) {
    Markers markers;
    // The marker stands for R-group 1 whatever number the atom carries, as in a
    // fragment copied out with append_fragment.
    markers.rgroups.emplace_back(rgroup_atom, 1);
    return fragment_inchi(atoms, bonds, markers, cache);
}

}  // namespace quorvane
