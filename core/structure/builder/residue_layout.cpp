// Placing one residue or one terminal group, and moving and trimming what was placed.

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/errors.h"
#include "core/molecule/elements/element_numbers.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/builder/placed_structures.h"
#include "core/structure/errors.h"

namespace quorvane {
namespace {

const std::string kPlaceStructure = "Cannot place residue ";
const std::string kNeedsAttachmentPoints =
    ": its structure needs atoms, bonds and a first and last attachment point on two "
    "distinct atoms.";
const std::string kMultipleBridgeSites =
    "Multiple equally potential disulfide bridge linking sites found in (seleno-)cysteine "
    "residue.";
const std::string kNoBridgeSite =
    "Could not find any sulfur or selenium atoms in (seleno-)cysteine residue.";
const std::string kBadlyOrderedAtoms =
    "Internal bug: Cys/Sec residue has invalidly ordered first-last atoms.";
const std::string kDeletingLastAtom =
    "Internal bug: Molecule builder: Deleting last atom in residue!";
const std::string kDeletingForeignAtom =
    "Internal bug: Molecule builder: Deleting an atom outside the residue.";
const std::string kDeletingJoiningAtom =
    "Molecule builder: Cannot remove the atom that joins residue ";
const std::string kDeletingJoiningAtomEnd = " to its neighbour.";

const std::string kTerminalIndex = "Terminal index";
const std::string kTranslateTerminalIndex = "translate_terminal(): Terminal index";
const std::string kCycleWithModification =
    "Internal bug: A chain terminal was found to be part of a cycle while having a "
    "modification too.";
const std::string kNoStructure = "Terminal no-structures are not allowed.";
const std::string kNoAnchor = "Internal bug: Molecule builder: A chain end has no placed residue.";
const std::string kOneRGroupAtom =
    "You must always have exactly one R-group atom defined in a terminal modification "
    "structure.";
const std::string kUnbondedRGroupAtom =
    "The R-group atom of a terminal modification structure must be bonded to the group.";
const std::string kBondsLeftOnRGroupAtom =
    "Internal bug: Not all bonds moved away from R-group atom in terminal modification "
    "structure.";

constexpr double kTerminalAtomDistance = 1.0;

// Bounds whose min_x exceeds max_x hold no point, and move_bounds and place leave such bounds
// untouched.
bool is_empty(const Bounds& bounds) {
    return bounds.min_x > bounds.max_x;
}

void move_bounds(Bounds& bounds, double dx, double dy) {
    if (is_empty(bounds)) {
        return;
    }
    bounds.min_x += dx;
    bounds.max_x += dx;
    bounds.min_y += dy;
    bounds.max_y += dy;
}

// Moves atoms first..last inclusive by index, so it relies on a residue's or terminal's atoms
// lying in one contiguous run of the molecule.
void move_atoms(Molecule& molecule, int first, int last, double dx, double dy) {
    for (int i = first; i <= last; ++i) {
        Atom* atom = molecule.atoms[static_cast<std::size_t>(i)];
        atom->x += dx;
        atom->y += dy;
    }
}

std::string locant_of(const Residue* residue) {
    return residue == nullptr ? std::string("?") : residue_locant(*residue);
}

bool contains(const std::vector<Bond*>& bonds, const Bond* bond) {
    return std::find(bonds.begin(), bonds.end(), bond) != bonds.end();
}

}  // namespace

// Appends the structure so that its first attachment point lands on position, then advances
// position by the amino-to-acid vector, so the next residue starts on this one's acid atom.
// Example: position (0,0), amino source (1,2), acid source (4,2); the offset is (-1,-2), amino
// lands at (0,0), acid at (3,0), and position becomes (3,0).
void ResidueLayout::place(const Molecule& structure, bool flip, Point& position, Bounds& bounds,
                          Molecule& target) {
    const auto& points = structure.attachment_points;
    const bool usable = !structure.atoms.empty() && !structure.bonds.empty() &&
                        points.size() >= 2 && points.front() != nullptr &&
                        points.back() != nullptr && points.front() != points.back();
    throw_unless<MoleculeBuilderError>(
        usable, [&] { return kPlaceStructure + locant_of(residue) + kNeedsAttachmentPoints; });
    // A layout without a residue counts as L-form.
    const bool dform = residue != nullptr && residue->dform();
    const std::size_t atom_base = target.atoms.size();
    const std::size_t bond_base = target.bonds.size();
    const Atom* amino_source = points.front();
    const Atom* acid_source = points.back();

    target.append_molecule(structure, position.x - amino_source->x, position.y - amino_source->y,
                           bounds);
    const int first_new_bond = static_cast<int>(bond_base);
    // Bond stereo is flipped only when exactly one of flip and dform holds.
    if (!flip) {
        if (dform) {
            target.flip_bonds(first_new_bond, -1);
        }
    } else {
        target.flip_atoms_y(position.y, static_cast<int>(atom_base), -1);
        if (!dform) {
            target.flip_bonds(first_new_bond, -1);
        }
        // The bounds are mirrored about the same line y = position.y. With position.y 2 and a y
        // range [1,5], the new range is [-1,3].
        if (!is_empty(bounds)) {
            const double low = 2 * position.y - bounds.max_y;
            bounds.max_y = 2 * position.y - bounds.min_y;
            bounds.min_y = low;
        }
    }

    // A source atom's copy sits at atom_base plus its index, because append_molecule adds the
    // structure's atoms to the end in order.
    first_atom = target.atoms[atom_base];
    last_atom = target.atoms.back();
    first_bond = target.bonds[bond_base];
    last_bond = target.bonds.back();
    amino_atom = target.atoms[atom_base + static_cast<std::size_t>(amino_source->index)];
    acid_atom = target.atoms[atom_base + static_cast<std::size_t>(acid_source->index)];
    // The step is taken after any flip, so a flipped residue moves the next one's start downward
    // too.
    position.x += acid_atom->x - amino_atom->x;
    position.y += acid_atom->y - amino_atom->y;
    // Attachment points are cleared after each residue, so none carry into the built molecule.
    target.attachment_points.clear();
}

// Returns the sulfur or selenium atom in the residue's atom range with the most free valences. A
// strictly better atom resets the tie count to one, so free counts 1,1,2 pass while 2,2,1 throw. A
// residue with neither element leaves ties at 0 and fails the second check instead.
Atom* ResidueLayout::bridge_site() const {
    throw_unless<MoleculeBuilderError>(
        first_atom != nullptr && last_atom != nullptr && last_atom->index >= first_atom->index,
        kBadlyOrderedAtoms);
    const Molecule& molecule = *first_atom->molecule;
    Atom* best = nullptr;
    int best_free = 0;
    int ties = 0;
    for (int i = first_atom->index; i <= last_atom->index; ++i) {
        Atom* atom = molecule.atoms[static_cast<std::size_t>(i)];
        if (atom->element != kSulfur && atom->element != kSelenium) {
            continue;
        }
        const int free = atom->max_free_valences();
        if (best == nullptr || free > best_free) {
            best = atom;
            best_free = free;
            ties = 1;
        } else if (free == best_free) {
            ++ties;
        }
    }
    throw_unless<MoleculeBuilderError>(ties <= 1, kMultipleBridgeSites);
    throw_unless<MoleculeBuilderError>(best != nullptr, kNoBridgeSite);
    return best;
}

void ResidueLayout::remove_atom(Atom* atom, Molecule& molecule) {
    throw_unless<MoleculeBuilderError>(
        first_atom != nullptr && atom != nullptr && atom->molecule == &molecule &&
            atom->index >= first_atom->index && atom->index <= last_atom->index,
        kDeletingForeignAtom);
    // The joining atoms are referred to after the crosslinks are built (terminal groups,
    // ring closures, layout), so they must stay.
    throw_unless<MoleculeBuilderError>(atom != amino_atom && atom != acid_atom, [&] {
        return kDeletingJoiningAtom + locant_of(residue) + kDeletingJoiningAtomEnd;
    });
    throw_unless<MoleculeBuilderError>(first_atom != last_atom, kDeletingLastAtom);
    // Moving a range end onto the adjacent atom keeps first_atom and last_atom on atoms that
    // survive the removal.
    if (atom == first_atom) {
        first_atom = molecule.atoms[static_cast<std::size_t>(atom->index + 1)];
    } else if (atom == last_atom) {
        last_atom = molecule.atoms[static_cast<std::size_t>(atom->index - 1)];
    }
    // The bond range loses the atom's bonds; its ends move inwards onto bonds that stay.
    if (first_bond != nullptr) {
        // Only the ends of the bond range shrink. Example: with a range of bonds 10..14 and the
        // atom's bonds {10,12,14}, low moves to 11 and high to 13. Bond 12 stays inside the range
        // for molecule.remove_atom to handle.
        const std::vector<Bond*>& doomed = atom->bonds;
        int low = first_bond->index;
        int high = last_bond->index;
        while (low <= high && contains(doomed, molecule.bonds[static_cast<std::size_t>(low)])) {
            ++low;
        }
        while (high >= low && contains(doomed, molecule.bonds[static_cast<std::size_t>(high)])) {
            --high;
        }
        if (low > high) {
            first_bond = nullptr;
            last_bond = nullptr;
        } else {
            first_bond = molecule.bonds[static_cast<std::size_t>(low)];
            last_bond = molecule.bonds[static_cast<std::size_t>(high)];
        }
    }
    // Removal comes last because the atom's index and bond list are read above.
    molecule.remove_atom(atom);
}

// A layout with no placed atoms moves only its bounds.
void ResidueLayout::translate(double dx, double dy) {
    if (first_atom != nullptr) {
        move_atoms(*first_atom->molecule, first_atom->index, last_atom->index, dx, dy);
    }
    move_bounds(bounds, dx, dy);
}

// One layout per residue, in chain order. first_residue_layout and last_residue_layout point into
// residue_layouts, so the vector must not reallocate after this point. An empty chain leaves them
// unset.
ChainLayout::ChainLayout(const Chain* chain) : chain(chain) {
    residue_layouts.reserve(chain->residues().size());
    for (const auto& residue : chain->residues()) {
        residue_layouts.emplace_back(residue.get());
    }
    if (!residue_layouts.empty()) {
        first_residue_layout = &residue_layouts.front();
        last_residue_layout = &residue_layouts.back();
    }
}

// Caps one chain end: the N end on the first residue's amino atom, the C end on the last residue's
// acid atom. The caller's bounds are reset to the anchor point. An end that closes a cycle gets
// nothing, an unmodified end gets one H or O atom, and a modified end gets its placed group with
// the R atom merged into the anchor.
void ChainLayout::place_terminal(int terminal_index, Bounds& bounds, Molecule& target) {
    check_range<MoleculeBuilderError>(terminal_index, 0, 1, kTerminalIndex);
    const bool n_terminal = terminal_index == kN;
    const ResidueLayout* end = n_terminal ? first_residue_layout : last_residue_layout;
    Atom* anchor = end == nullptr ? nullptr : (n_terminal ? end->amino_atom : end->acid_atom);
    throw_unless<MoleculeBuilderError>(anchor != nullptr, kNoAnchor);
    bounds = Bounds{};
    extend_bounds(bounds, anchor->x, anchor->y);
    const TerminalModificationPtr& modification = chain->terminal(terminal_index)->modification();

    // A cyclic end has no cap, so its terminal atoms stay null and translate_terminal skips it.
    if (terminal_in_cycle[static_cast<std::size_t>(terminal_index)]) {
        throw_unless<MoleculeBuilderError>(modification == nullptr, kCycleWithModification);
        return;
    }
    if (modification == nullptr) {
        // Example: anchor (5,2) gives H at (4,2) for the N end, or O at (6,2) for the C end.
        const double x = anchor->x + (n_terminal ? -kTerminalAtomDistance : kTerminalAtomDistance);
        Atom* atom = target.add_atom(n_terminal ? "H" : "O", x, anchor->y);
        target.add_bond(anchor, atom, 1, kStereoNone);
        terminal_first_atom[static_cast<std::size_t>(terminal_index)] = atom;
        terminal_last_atom[static_cast<std::size_t>(terminal_index)] = atom;
        // bounds.min_y is still the anchor's y here, so only the x range grows, to [4,5] in the N
        // example.
        extend_bounds(bounds, atom->x, bounds.min_y);
        return;
    }

    throw_unless<MoleculeBuilderError>(
        modification->structure != nullptr && !modification->structure->atoms.empty(),
        kNoStructure);
    // The copy is cached on the record and is oriented for this end when it has a single R atom on
    // one bond.
    const Molecule* structure = &placed_terminal_structure(*modification, terminal_index);
    throw_unless<MoleculeBuilderError>(structure->rgroup_atoms.size() == 1, kOneRGroupAtom);
    const Atom* rgroup_source = structure->rgroup_atoms.front();
    // An unbonded R atom would leave the group floating beside the chain.
    throw_unless<MoleculeBuilderError>(!rgroup_source->bonds.empty(), kUnbondedRGroupAtom);

    const std::size_t atom_base = target.atoms.size();
    // The offset lands the R-group atom exactly on the anchor.
    target.append_molecule(*structure, anchor->x - rgroup_source->x, anchor->y - rgroup_source->y,
                           bounds);
    Atom* rgroup = target.atoms[atom_base + static_cast<std::size_t>(rgroup_source->index)];
    // The loop iterates over a copy of the list, because replace_atom detaches each bond from
    // rgroup. The check below relies on rgroup->bonds being empty afterwards.
    const std::vector<Bond*> moving = rgroup->bonds;
    for (auto bond = moving.rbegin(); bond != moving.rend(); ++bond) {
        (*bond)->replace_atom(rgroup, anchor);
    }
    throw_unless<MoleculeBuilderError>(rgroup->bonds.empty(), kBondsLeftOnRGroupAtom);
    // The group's former R-atom neighbours now bond directly to the anchor, so the R atom itself
    // is dropped.
    target.remove_atom(rgroup);
    target.rgroup_atoms.clear();
    // A terminal group joins through its R atom only; attachment points it may carry would
    // take hydrogens off the built molecule.
    target.attachment_points.clear();
    // The range spans what remains of the appended group, which translate_terminal later moves as
    // a block.
    terminal_first_atom[static_cast<std::size_t>(terminal_index)] = target.atoms[atom_base];
    terminal_last_atom[static_cast<std::size_t>(terminal_index)] = target.atoms.back();
}

// Moves every residue, both terminal caps and the chain's own bounds by the same offset.
void ChainLayout::translate(double dx, double dy) {
    for (ResidueLayout& layout : residue_layouts) {
        layout.translate(dx, dy);
    }
    translate_terminal(*this, kN, dx, dy);
    translate_terminal(*this, kC, dx, dy);
    move_bounds(bounds, dx, dy);
}

// A terminal with no recorded atoms, such as one in a cycle, is left untouched, including its
// bounds.
void translate_terminal(ChainLayout& layout, int terminal_index, double dx, double dy) {
    check_range<MoleculeBuilderError>(terminal_index, 0, 1, kTranslateTerminalIndex);
    const auto i = static_cast<std::size_t>(terminal_index);
    const Atom* first = layout.terminal_first_atom[i];
    if (first == nullptr) {
        return;
    }
    move_atoms(*first->molecule, first->index, layout.terminal_last_atom[i]->index, dx, dy);
    move_bounds(layout.terminal_bounds[i], dx, dy);
}

}  // namespace quorvane
