// Templates, markup atoms, X atoms and the cleaning transforms of modification structures.

#include <array>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/mdl/mdl_reader.h"
#include "core/molecule/mdl/mdl_writer.h"
#include "core/molecule/model/molecule.h"
#include "core/protein/checks/modification_checks.h"
#include "core/protein/residues/residue_structures.h"
#include "core/protein/residues/residue_table.h"
#include "core/structure/errors.h"
#include "core/structure/modification_tools/modification_tools.h"

namespace quorvane {

// Turns modification structures, passed as molfile text, into other molfile text; the caller picks
// the step with a three-letter command word. The steps fetch a template, give placeholder atoms an
// element, convert R-group joins to attachment points, place or orient a record, or put markup
// atoms in and take them out. Steps that edit a structure read the text into a Molecule, change it
// and write it back, so text is all that passes between steps. Markup atoms stand for attachment
// points 1 and 2 and for the R1 atom: going forward adds them and going back removes them. Every
// refusal is a StructureTransformError.
const std::string kCommandGet = "GET";
const std::string kCommandSetX = "XAT";
const std::string kCommandCleanResidue = "CLR";
const std::string kCommandCleanTerminal = "CLT";
const std::string kMarkupForward = "FOR";
const std::string kMarkupBack = "BCK";
const std::string kCommandRGroupsToPoints = "APO";
const std::string kCommandPlaced = "PLC";
const std::string kCheckResidue = "MOD";
const std::string kCheckTerminal = "TRM";
const std::string kCheckNames = "NAM";
const std::string kCheckKeys = "KEY";

// A two-atom N-terminal template: a hydrogen bonded once to an R# atom, which the RGP line makes
// R1. GET with selector 'n' returns it unchanged.
const std::string kNTerminalTemplate =
    "\n"
    "  -ISIS-  02020910282D\n"
    "\n"
    "  2  1  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.4292   -2.4042    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.2542   -2.4042    0.0000 R#  0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  1  0  0  0  0\n"
    "M  RGP  1   2   1\n"
    "M  END\n";

// The C-terminal counterpart: R1 bonded once to an oxygen, with R1 where the chain end joins.
const std::string kCTerminalTemplate =
    "\n"
    "  -ISIS-  02020910282D\n"
    "\n"
    "  2  1  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.9000   -3.8417    0.0000 R#  0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.7250   -3.8417    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  1  0  0  0  0\n"
    "M  RGP  1   1   1\n"
    "M  END\n";

namespace {

const std::string kInvalidSymbol = "Invalid atom symbol '";
const std::string kInAtomList = "' in atom list.";
const std::string kDuplicateSymbol = "Duplicate symbol '";
const std::string kMultipleOccurrences = "Multiple occurrences of atom '";
const std::string kMarkupPresent = "Markup atom '";
const std::string kMarkupPresentEnd =
    "' already exists in the structure; choose markup symbols the structure does not use.";
const std::string kInvalidDirection = "Invalid transform direction '";
const std::string kApoNotCreated = "APO cannot be created - markup atom '";
const std::string kR1NotCreated = "R1 cannot be created - markup atom '";
const std::string kNotOneBond = "' does not have exactly one bond.";
const std::string kEmptyTemplateRequest =
    "A template request needs a structure text: 'n', 'c' or a residue letter.";

// The pseudo-element "X" of placeholder atoms.
constexpr int kPlaceholderElement = 153;
// Markup atoms for attachment points stand this far left or right of their atom.
constexpr double kMarkupOffset = 0.8;

// Parses molfile text into `molecule` with the shared reader. Transforms that edit a structure
// start here, so text the reader refuses fails before any check of their own.
void read_molfile(const std::string& text, Molecule& molecule) {
    std::istringstream in(text);
    MdlReader::instance().read(in, molecule);
}

// Writes `molecule` back as molfile text, the form in which transforms return their result.
std::string write_molfile(const Molecule& molecule) {
    std::ostringstream out;
    MdlWriter::instance().write(molecule, out);
    return out.str();
}

// The element number of a symbol that may stand for an atom: a symbol of the default table
// other than the R atom's; 0 otherwise.
int markup_element(const std::string& symbol) {
    return default_periodic_table().atomic_number(symbol);
}

// The three markup symbols from a caller's atom list, their element numbers and, once found, the
// atoms that carry them. Index 0 stands for attachment point 1, index 1 for attachment point 2 and
// index 2 for the R1 atom; a null atom means that element is absent from the structure.
struct Markup {
    std::array<std::string, 3> symbols;
    std::array<int, 3> elements{};
    std::array<Atom*, 3> atoms{};
};

Markup read_atom_list(const std::string& atom_list) {
    Markup markup;
    std::istringstream in(atom_list);
    for (std::size_t j = 0; j < 3; ++j) {
        in >> markup.symbols[j];
        markup.elements[j] = markup_element(markup.symbols[j]);
        if (markup.elements[j] == 0) {
            throw StructureTransformError(kInvalidSymbol + markup.symbols[j] + kInAtomList);
        }
    }
    // Compares each pair of symbols once, (0,1), (0,2) and (1,2), so a symbol given twice is
    // refused.
    for (std::size_t j = 0; j < 3; ++j) {
        for (std::size_t k = j + 1; k < 3; ++k) {
            if (markup.symbols[j] == markup.symbols[k]) {
                throw StructureTransformError(kDuplicateSymbol + markup.symbols[j] +
                                              "' in atom list.");
            }
        }
    }
    return markup;
}

// Records, for each markup element, the one non-R atom that has it. A second atom with the same
// element is refused, since the transforms could not tell which atom has the role.
void find_markup_atoms(const Molecule& molecule, Markup& markup) {
    for (Atom* atom : molecule.atoms) {
        // R-group atoms are passed over, so an R atom never counts as a markup atom.
        if (atom->is_r_atom()) {
            continue;
        }
        for (std::size_t j = 0; j < 3; ++j) {
            if (atom->element != markup.elements[j]) {
                continue;
            }
            if (markup.atoms[j] != nullptr) {
                throw StructureTransformError(kMultipleOccurrences + markup.symbols[j] + "'.");
            }
            markup.atoms[j] = atom;
        }
    }
}

// Moves every bond of `from` to `to`.
void take_over_bonds(Atom* from, Atom* to) {
    // Iterates a copy of the bond list, so the loop is not disturbed if replace_atom edits the
    // bond list of `from` while its bonds move away.
    const std::vector<Bond*> bonds = from->bonds;
    for (Bond* bond : bonds) {
        bond->replace_atom(from, to);
    }
}

// Adds a markup atom for each thing the structure marks: one bonded 0.8 to the right of attachment
// point 2's atom, one bonded 0.8 to the left of point 1's atom, and one in place of the first
// R-group atom that takes over its bonds.
void markup_forward(Molecule& molecule, const Markup& markup) {
    // Going forward needs all three markup elements to be absent; otherwise the result would hold
    // two atoms of one element, and a later back transform would refuse it.
    for (std::size_t j = 0; j < 3; ++j) {
        if (markup.atoms[j] != nullptr) {
            throw StructureTransformError(kMarkupPresent + markup.symbols[j] + kMarkupPresentEnd);
        }
    }
    auto& slots = molecule.attachment_points;
    // Point 2 is handled before point 1 so the slot list can shrink from its end. With slots {A,
    // B}, B's marker is added and the list becomes {A}; then A's marker is added and the list
    // becomes empty. A slot that is not the last is set to null instead.
    if (slots.size() >= 2 && slots[1] != nullptr) {
        Atom* anchor = slots[1];
        Atom* marker = molecule.add_atom(markup.symbols[1], anchor->x + kMarkupOffset, anchor->y);
        molecule.add_bond(anchor, marker, 1, kStereoNone);
        if (slots.size() == 2) {
            slots.resize(1);
        } else {
            slots[1] = nullptr;
        }
    }
    if (!slots.empty() && slots[0] != nullptr) {
        Atom* anchor = slots[0];
        Atom* marker = molecule.add_atom(markup.symbols[0], anchor->x - kMarkupOffset, anchor->y);
        molecule.add_bond(anchor, marker, 1, kStereoNone);
        if (slots.size() == 1) {
            slots.clear();
        } else {
            slots[0] = nullptr;
        }
    }
    // Only the first R-group atom is replaced; any further R-group atoms stay as they are.
    if (!molecule.rgroup_atoms.empty()) {
        Atom* rgroup = molecule.rgroup_atoms.front();
        Atom* marker = molecule.add_atom(markup.symbols[2], rgroup->x, rgroup->y);
        take_over_bonds(rgroup, marker);
        molecule.remove_atom(rgroup);
    }
}

// Undoes the markup. Each point marker with one bond becomes an attachment point on its neighbour
// and is removed. The R1 marker becomes a new R# atom with R-group number 1, which takes over its
// bonds.
void markup_back(Molecule& molecule, const Markup& markup) {
    for (std::size_t j = 0; j < 2; ++j) {
        Atom* marker = markup.atoms[j];
        if (marker == nullptr) {
            continue;
        }
        if (marker->bonds.size() != 1) {
            throw StructureTransformError(kApoNotCreated + markup.symbols[j] + kNotOneBond);
        }
        Atom* anchor = marker->bonds.front()->other_atom(marker);
        // The new point is numbered one past the current slot count. With no slots yet, marker 0
        // becomes point 1 and marker 1 becomes point 2, which is why the markers are taken in
        // index order.
        molecule.set_attachment_point(static_cast<int>(molecule.attachment_points.size()) + 1,
                                      anchor);
        molecule.remove_atom(marker);
    }
    // The R1 marker must also have exactly one bond, so the R# atom that replaces it keeps a
    // single join.
    if (Atom* marker = markup.atoms[2]; marker != nullptr) {
        if (marker->bonds.size() != 1) {
            throw StructureTransformError(kR1NotCreated + markup.symbols[2] + kNotOneBond);
        }
        Atom* rgroup = molecule.add_atom("R#", marker->x, marker->y);
        molecule.add_rgroup_atom(1, rgroup, true);
        take_over_bonds(marker, rgroup);
        molecule.remove_atom(marker);
    }
}

// Only the first character selects. 'n' and 'c' give the terminal templates; any other letter goes
// to letter2residue_number, and that residue's plain structure is written out.
std::string template_structure(const std::string& structure) {
    if (structure.empty()) {
        throw StructureTransformError(kEmptyTemplateRequest);
    }
    const char selector = structure.front();
    if (selector == 'n') {
        return kNTerminalTemplate;
    }
    if (selector == 'c') {
        return kCTerminalTemplate;
    }
    return write_molfile(residue_structure(letter2residue_number(selector), false));
}

// True when any slot is non-null; a list holding only null slots counts as having no points.
bool has_attachment_points(const Molecule& molecule) {
    for (const Atom* atom : molecule.attachment_points) {
        if (atom != nullptr) {
            return true;
        }
    }
    return false;
}

// The R-group atom that can stand for attachment point `number`: the only one with that
// number, joined to the structure by one single bond.
Atom* point_marker(const Molecule& molecule, int number) {
    Atom* found = nullptr;
    for (Atom* atom : molecule.rgroup_atoms) {
        if (atom->rgroup != number) {
            continue;
        }
        if (found != nullptr || atom->bonds.size() != 1 || atom->bonds.front()->order != 1 ||
            atom->bonds.front()->other_atom(atom)->is_r_atom()) {
            return nullptr;
        }
        found = atom;
    }
    return found;
}

// Message parts shared by the refusal texts below.
const std::string kResidueSides =
    "A residue modification is joined to the chain at R1 (amino side) and R2 (carbonyl side)";
const std::string kResidueForm =
    kResidueSides + ", each on one single bond, or at attachment points 1 and 2";
const std::string kTerminalForm =
    "a terminal modification has one R-group atom, R1, where the chain end joins it";

// What the caller of "APO" will store the structure as: either kind, or one of them.
enum class ModificationForm { kEither, kResidue, kTerminal };

// Maps the APO parameter to a kind: empty means either, MOD means residue and TRM means terminal.
// Anything else is refused with a message listing the accepted words.
ModificationForm form_of(const std::string& parameter) {
    if (parameter.empty()) {
        return ModificationForm::kEither;
    }
    if (parameter == kCheckResidue) {
        return ModificationForm::kResidue;
    }
    if (parameter == kCheckTerminal) {
        return ModificationForm::kTerminal;
    }
    throw StructureTransformError("Invalid modification kind '" + parameter + "'; expected '" +
                                  kCheckResidue + "', '" + kCheckTerminal + "' or none.");
}

// Upper-cases the first character. The text must not be empty, since front() on an empty string is
// undefined; its only caller passes kTerminalForm.
std::string capitalised(std::string text) {
    text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
    return text;
}

// "The structure's R-group atoms (R1, R3) fit no residue modification. ..." for what was found.
std::string fits_no_form(const std::string& found, ModificationForm form) {
    const std::string text = "The structure's " + found + " fit no ";
    switch (form) {
        case ModificationForm::kResidue:
            return text + "residue modification. " + kResidueForm + ".";
        case ModificationForm::kTerminal:
            return text + "terminal modification. " + capitalised(kTerminalForm) + ".";
        // Either kind falls through to the text that names both forms.
        case ModificationForm::kEither:
            break;
    }
    return text + "modification. " + kResidueForm + "; " + kTerminalForm + ".";
}

// Lists the R-group numbers in molecule order, so atoms R1 and R3 give 'R-group atoms (R1, R3)'.
// ', beside attachment points' is added when attachment points exist too.
std::string rgroups_fit_no_form(const Molecule& molecule, ModificationForm form) {
    std::string labels;
    for (const Atom* atom : molecule.rgroup_atoms) {
        labels += (labels.empty() ? "R" : ", R") + std::to_string(atom->rgroup);
    }
    return fits_no_form("R-group atoms (" + labels +
                            (has_attachment_points(molecule) ? ", beside attachment points" : "") +
                            ")",
                        form);
}

// Both joins on one atom, or numbered the wrong way round: refused, saying which.
void refuse_unusable_joins(const Atom* first, const Atom* second, JoinMarkers markers) {
    // An empty message means the two join atoms are usable.
    const std::string message = unusable_joins_message(*first, *second, markers);
    if (!message.empty()) {
        throw StructureTransformError(message);
    }
}

// Attachment points as the stored form has them, written so (M  APO) or made of markup atoms:
// two of them, numbered the right way round, for a residue modification, and none for a
// terminal one. A structure without any comes back as it was, to be finished in an editor.
void check_attachment_points(const Molecule& molecule, ModificationForm form) {
    std::vector<const Atom*> filled;
    std::string numbers;
    // Slots are numbered from 1 in messages. For example, slots {null, B} give the numbers '2' and
    // one filled point, which is refused.
    for (std::size_t slot = 0; slot < molecule.attachment_points.size(); ++slot) {
        if (const Atom* atom = molecule.attachment_points[slot]) {
            filled.push_back(atom);
            numbers += (numbers.empty() ? "" : ", ") + std::to_string(slot + 1);
        }
    }
    if (filled.empty()) {
        return;
    }
    // Two filled points are checked for their joins first, so a badly placed pair gets that
    // specific reason even when its kind would also be refused.
    if (filled.size() == 2) {
        refuse_unusable_joins(filled[0], filled[1], JoinMarkers::kAttachmentPoints);
    }
    if (filled.size() != 2 || form == ModificationForm::kTerminal) {
        throw StructureTransformError(fits_no_form("attachment points (" + numbers + ")", form));
    }
}

// Drawing programs and RDKit mark where a monomer joins its chain with R-group atoms: R1 on
// the amino side, R2 on the carbonyl side. The stored form marks those atoms as attachment
// points 1 and 2 instead. Whatever marked them, the joins are checked here, where the
// structure is taken: the parameter names the kind the structure is for ("MOD" or "TRM"; empty
// for either), so that a structure of the other kind is refused now, not when stored.
std::string as_stored_form(const std::string& structure, const std::string& parameter) {
    // The parameter is checked before the molfile is read, so a wrong kind is refused even for
    // text that would not parse.
    const ModificationForm form = form_of(parameter);
    Molecule molecule;
    read_molfile(structure, molecule);
    const auto& rgroups = molecule.rgroup_atoms;
    // With no R-group atoms, any attachment points are checked and the input text is returned
    // unchanged, not rewritten.
    if (rgroups.empty()) {
        check_attachment_points(molecule, form);
        return structure;
    }
    // A lone R1 without attachment points is already the terminal form and is returned unchanged,
    // unless the caller asks for a residue.
    if (rgroups.size() == 1 && rgroups.front()->rgroup == 1 && !has_attachment_points(molecule) &&
        form != ModificationForm::kResidue) {
        return structure;
    }
    Atom* markers[2] = {point_marker(molecule, 1), point_marker(molecule, 2)};
    // Anything else must be exactly R1 and R2, each a usable point_marker, with no attachment
    // points and not meant for a terminal. For instance, two R1 atoms make point_marker(1) null
    // and are refused.
    if (rgroups.size() != 2 || markers[0] == nullptr || markers[1] == nullptr ||
        has_attachment_points(molecule) || form == ModificationForm::kTerminal) {
        throw StructureTransformError(rgroups_fit_no_form(molecule, form));
    }
    Atom* anchors[2] = {markers[0]->bonds.front()->other_atom(markers[0]),
                        markers[1]->bonds.front()->other_atom(markers[1])};
    refuse_unusable_joins(anchors[0], anchors[1], JoinMarkers::kRGroupAtoms);
    // Clearing also drops any null slots left in the list, so the new points are exactly numbers 1
    // and 2.
    molecule.attachment_points.clear();
    for (int n = 1; n <= 2; ++n) {
        molecule.set_attachment_point(n, anchors[n - 1]);
    }
    // The anchors were read through the markers' bonds above, before the markers are removed here.
    for (Atom* marker : markers) {
        molecule.remove_atom(marker);
    }
    return write_molfile(molecule);
}

// Gives every placeholder atom the element of `symbol`. The symbol is checked first, so an unknown
// one is refused before the structure is read; a structure with no placeholder atoms is just
// rewritten.
std::string set_placeholder_element(const std::string& structure, const std::string& symbol) {
    const int element = markup_element(symbol);
    if (element == 0) {
        throw StructureTransformError(kInvalidSymbol + symbol + "'.");
    }
    Molecule molecule;
    read_molfile(structure, molecule);
    for (Atom* atom : molecule.atoms) {
        if (atom->element == kPlaceholderElement) {
            atom->element = element;
        }
    }
    return write_molfile(molecule);
}

// A stored record as a chain places it, for its pictures: a residue record that no chain can
// be built through is refused with the reason, as the builder refuses it.
std::string placed_record(const std::string& structure, const std::string& parameter) {
    Molecule molecule;
    read_molfile(structure, molecule);
    // A parameter starting with N or C places a terminal record, passing -1 for the N end and 1
    // for the C end. Anything else, the empty string included, places a residue record.
    if (!parameter.empty() && (parameter.front() == 'N' || parameter.front() == 'C')) {
        place_terminal_modification(molecule, parameter.front() == 'N' ? -1 : 1);
        return write_molfile(molecule);
    }
    const auto& points = molecule.attachment_points;
    // A residue record with both points filled has its joins checked first, so the caller gets the
    // reason rather than a placement.
    if (points.size() == 2 && points[0] != nullptr && points[1] != nullptr) {
        refuse_unusable_joins(points[0], points[1], JoinMarkers::kAttachmentPoints);
    }
    place_residue_modification(molecule);
    return write_molfile(molecule);
}

}  // namespace

// The atom list is parsed before the molfile is read, so a bad list is refused first. The
// direction must equal FOR or BCK exactly.
std::string apply_markup_transform(const std::string& molfile, const std::string& atom_list,
                                   const std::string& direction) {
    Markup markup = read_atom_list(atom_list);
    Molecule molecule;
    read_molfile(molfile, molecule);
    find_markup_atoms(molecule, markup);
    if (direction == kMarkupForward) {
        markup_forward(molecule, markup);
    } else if (direction == kMarkupBack) {
        markup_back(molecule, markup);
    } else {
        throw StructureTransformError(kInvalidDirection + direction + "'.");
    }
    return write_molfile(molecule);
}

std::string transform_modification_molfile(const std::string& structure,
                                           const std::string& parameter,
                                           const std::string& command) {
    // Only the first three characters choose the step; a shorter command is compared as it is.
    const std::string word = command.substr(0, 3);
    if (word == kCommandGet) {
        std::string molfile = template_structure(structure);
        // With a parameter, GET also runs the forward markup transform on the template, using the
        // parameter as the atom list.
        return parameter.empty() ? molfile
                                 : apply_markup_transform(molfile, parameter, kMarkupForward);
    }
    if (word == kCommandSetX) {
        return set_placeholder_element(structure, parameter);
    }
    if (word == kCommandRGroupsToPoints) {
        return as_stored_form(structure, parameter);
    }
    if (word == kCommandPlaced) {
        return placed_record(structure, parameter);
    }
    if (word == kCommandCleanResidue || word == kCommandCleanTerminal) {
        Molecule molecule;
        read_molfile(structure, molecule);
        strip_explicit_hydrogens(molecule);
        if (word == kCommandCleanResidue) {
            orient_residue_modification(molecule);
        } else {
            // CLT orients toward the N end (-1) only when the parameter starts with N; otherwise
            // it orients toward the C end (1).
            orient_terminal_modification(molecule,
                                         !parameter.empty() && parameter.front() == 'N' ? -1 : 1);
        }
        return write_molfile(molecule);
    }
    // Any other word is treated as a markup direction. Here the whole command, not its first three
    // letters, is compared with FOR and BCK, and the parameter is the atom list.
    return apply_markup_transform(structure, parameter, command);
}

}  // namespace quorvane
