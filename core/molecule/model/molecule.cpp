#include "core/molecule/model/molecule.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "core/base/text_utils.h"
#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/errors.h"
#include "core/molecule/model/molecule_checks.h"

namespace quorvane {
namespace {

const std::string kInvalidSymbol = "Invalid atom symbol '";
const std::string kNotAnRAtom = " is not an R-group atom.";
const std::string kAlreadyRAtom = " is already an R-group atom.";
const std::string kAttachmentPointSubject = "Attachment point number";
// Far more than any structure uses, and small enough that a number read from a
// file cannot make the slot list take up memory without end.
constexpr int kMaxAttachmentPoint = 999;
const std::string kForeignGroup =
    "Internal bug: A repeating group can only be added to the molecule it was made for.";

// Header texts longer than this are cut to fit a molfile header line.
constexpr std::size_t kMaxHeaderTextLength = 80;
const std::string kEllipsis = "...";

constexpr double kHydrogenDistance = 0.7;
constexpr double kHydrogenSpacing = kHydrogenDistance / 3;

// "R#" and "R" followed by digits name R atoms; "" marks one too.
bool is_r_atom_symbol(const std::string& symbol) {
    if (symbol.empty() || symbol == "R#") {
        return true;
    }
    return symbol.size() > 1 && symbol[0] == 'R' &&
           std::all_of(symbol.begin() + 1, symbol.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Keeps header lines printable and single-line: control characters, bytes above
// 127 and '$' (which ends SD records) become '_'.
std::string clean_header_text(const std::string& text) {
    std::string clean = text;
    for (char& c : clean) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < ' ' || byte > 127 || c == '$') {
            c = '_';
        }
    }
    if (clean.size() > kMaxHeaderTextLength) {
        clean.resize(kMaxHeaderTextLength - kEllipsis.size());
        clean += kEllipsis;
    }
    return clean;
}

// The groups whose atom list holds the atom.
template <class Group>
std::vector<Group*> groups_listing(const OwnedList<Group>& groups, const Atom* atom) {
    std::vector<Group*> holding;
    for (Group* group : groups) {
        if (std::find(group->atoms.begin(), group->atoms.end(), atom) != group->atoms.end()) {
            holding.push_back(group);
        }
    }
    return holding;
}

// Frees those of the groups that are left without atoms.
template <class Group>
void drop_emptied(OwnedList<Group>& groups, const std::vector<Group*>& candidates) {
    for (Group* group : candidates) {
        if (group->atoms.empty()) {
            erase_item(groups, group);
        }
    }
}

}  // namespace

Molecule::Molecule(const std::string& name) : Molecule(name, default_periodic_table()) {}

Molecule::Molecule(const std::string& name, const PeriodicTable& table)
    : periodic_table(&table), name_(clean_header_text(name)) {
    attachment_points.reserve(4);
    rgroup_atoms.reserve(4);
}

void Molecule::set_name(const std::string& text) {
    name_ = clean_header_text(text);
}

void Molecule::set_comment(const std::string& text) {
    comment_ = clean_header_text(text);
}

void Molecule::clear() {
    name_.clear();
    comment_.clear();
    attachment_points.clear();
    rgroup_atoms.clear();
    highlighted_atoms.clear();
    highlighted_bonds.clear();
    repeating_groups.clear();
    annotations.clear();
    abbreviations.clear();
    bonds.clear();
    atoms.clear();
}

void Molecule::check_own_atom(const Atom* atom) const {
    check_atom_of(*this, atom);
}

Atom* Molecule::add_atom(const std::string& symbol, double x, double y) {
    int element = periodic_table->atomic_number(symbol);
    if (element == 0 && !is_r_atom_symbol(symbol)) {
        throw MoleculeError(kInvalidSymbol + symbol + "'.");
    }
    return add_element_atom(element, x, y);
}

Atom* Molecule::add_element_atom(std::int32_t element, double x, double y) {
    Atom* atom = atoms.append(std::make_unique<Atom>(*this, element, x, y));
    atom->index = static_cast<std::int32_t>(atoms.size() - 1);
    return atom;
}

Atom* Molecule::add_atom_copy(const Atom* atom) {
    Atom* copy = add_element_atom(atom->element, atom->x, atom->y);
    copy->charge = atom->charge;
    copy->isotope = atom->isotope;
    copy->rgroup = atom->rgroup;
    return copy;
}

Bond* Molecule::add_bond(Atom* atom1, Atom* atom2, std::int32_t order, std::int32_t stereo) {
    check_own_atom(atom1);
    check_own_atom(atom2);
    check_distinct_bond_ends(atom1, atom2);
    Bond* bond = bonds.append(std::make_unique<Bond>(atom1, atom2, order, stereo));
    bond->index = static_cast<std::int32_t>(bonds.size() - 1);
    atom1->bonds.push_back(bond);
    atom2->bonds.push_back(bond);
    return bond;
}

void Molecule::renumber_atoms(std::size_t from) {
    for (std::size_t i = from; i < atoms.size(); ++i) {
        atoms[i]->index = static_cast<std::int32_t>(i);
    }
}

void Molecule::renumber_bonds(std::size_t from) {
    for (std::size_t i = from; i < bonds.size(); ++i) {
        bonds[i]->index = static_cast<std::int32_t>(i);
    }
}

// Deletes the atom's bonds and every reference to them.
void Molecule::drop_bonds_of(Atom* atom) {
    if (atom->bonds.empty()) {
        return;
    }
    std::vector<Bond*> doomed = atom->bonds;
    std::stable_sort(doomed.begin(), doomed.end(),
                     [](const Bond* a, const Bond* b) { return a->index < b->index; });
    // A bond its neighbour does not list means a damaged molecule: refuse before
    // changing anything.
    for (const Bond* bond : doomed) {
        const std::vector<Bond*>& listed = bond->other_atom(atom)->bonds;
        if (std::find(listed.begin(), listed.end(), bond) == listed.end()) {
            throw std::runtime_error(kItemNotFound);
        }
    }
    for (Bond* bond : doomed) {
        erase_every(highlighted_bonds, bond);
        erase_item(bond->other_atom(atom)->bonds, bond);
    }
    atom->bonds.clear();
    auto lowest_index = static_cast<std::size_t>(doomed.front()->index);
    // From the highest index down, so the lower indices stay valid while deleting.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        Bond* bond = *it;
        for (Abbreviation* abbreviation : abbreviations) {
            abbreviation->remove_cross_bond(bond);
        }
        for (Annotation* annotation : annotations) {
            erase_every(annotation->bonds, bond);
        }
        for (RepeatingGroup* group : repeating_groups) {
            erase_every(group->cross_bonds, bond);
        }
        bonds.destroy(static_cast<std::size_t>(bond->index));
    }
    renumber_bonds(lowest_index);
}

// Clears every list and group of the atom, apart from the atom list itself.
void Molecule::drop_atom_references(const Atom* atom) {
    // Every occurrence, without failing: an R atom need not be registered, and an
    // atom may fill more than one attachment-point slot.
    erase_every(rgroup_atoms, atom);
    erase_every(attachment_points, atom);
    erase_every(highlighted_atoms, atom);
    for (Abbreviation* abbreviation : abbreviations) {
        abbreviation->remove_atom(atom);
    }
    for (Annotation* annotation : annotations) {
        erase_every(annotation->atoms, atom);
    }
}

void Molecule::remove_atom(Atom* atom) {
    check_own_atom(atom);
    drop_bonds_of(atom);
    // Noted before the atom leaves them: only the groups this removal empties go,
    // so that data about the whole molecule, which lists no atoms, stays.
    std::vector<Abbreviation*> abbreviations_holding = groups_listing(abbreviations, atom);
    std::vector<Annotation*> annotations_holding = groups_listing(annotations, atom);
    std::vector<RepeatingGroup*> repeating_groups_holding = groups_listing(repeating_groups, atom);
    drop_atom_references(atom);
    for (RepeatingGroup* group : repeating_groups_holding) {
        erase_every(group->atoms, atom);
    }
    auto position = static_cast<std::size_t>(atom->index);
    atoms.destroy(position);
    renumber_atoms(position);
    drop_emptied(abbreviations, abbreviations_holding);
    drop_emptied(annotations, annotations_holding);
    drop_emptied(repeating_groups, repeating_groups_holding);
}

void Molecule::set_attachment_point(int n, Atom* atom) {
    check_range<std::out_of_range>(n, 1, kMaxAttachmentPoint, kAttachmentPointSubject);
    check_own_atom(atom);
    if (attachment_points.size() < static_cast<std::size_t>(n)) {
        attachment_points.resize(static_cast<std::size_t>(n), nullptr);
    }
    attachment_points[static_cast<std::size_t>(n - 1)] = atom;
}

void Molecule::add_rgroup_atom(int n, Atom* atom, bool reset_element) {
    check_rgroup_number(n);
    check_own_atom(atom);
    // Listed twice, the atom would be counted twice by the writers and the key.
    if (std::find(rgroup_atoms.begin(), rgroup_atoms.end(), atom) != rgroup_atoms.end()) {
        throw MoleculeError(atom->display_name() + kAlreadyRAtom);
    }
    if (reset_element) {
        atom->element = kRAtomElement;
    }
    if (!atom->is_r_atom()) {
        throw MoleculeError(atom->display_name() + kNotAnRAtom);
    }
    atom->rgroup = n;
    rgroup_atoms.push_back(atom);
}

// One past the highest S-group number in use, so that numbers stay unique after
// S-groups were removed or renumbered.
std::int32_t Molecule::next_sgroup_number() const {
    std::int32_t highest = 0;
    for (const Abbreviation* abbreviation : abbreviations) {
        highest = std::max(highest, abbreviation->number);
    }
    for (const Annotation* annotation : annotations) {
        highest = std::max(highest, annotation->number);
    }
    return highest + 1;
}

Abbreviation* Molecule::add_abbreviation(const std::string& label, const std::string& group_class) {
    return abbreviations.append(
        std::make_unique<Abbreviation>(*this, next_sgroup_number(), label, group_class));
}

Annotation* Molecule::add_annotation(const std::string& data, const std::string& field_name) {
    return annotations.append(
        std::make_unique<Annotation>(*this, next_sgroup_number(), data, field_name));
}

RepeatingGroup* Molecule::add_repeating_group(std::unique_ptr<RepeatingGroup> group) {
    throw_unless<MoleculeError>(group != nullptr && group->molecule == this, kForeignGroup);
    return repeating_groups.append(std::move(group));
}

void Molecule::add_explicit_hydrogens(Atom* atom) {
    check_own_atom(atom);
    int count = atom->free_valences(0);
    for (int i = 0; i < count; ++i) {
        Atom* hydrogen = add_atom("H", atom->x + i * kHydrogenSpacing, atom->y + kHydrogenDistance);
        add_bond(atom, hydrogen, 1, kStereoNone);
    }
}

}  // namespace quorvane
