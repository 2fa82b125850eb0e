/*
 * Builds the atom table that GetINCHI reads for one structure, and gives InChICache a description
 * of it. The constructor sizes the table and fixes the options; set_atom copies model atoms into
 * entries, add_bond_at records bonds one side at a time, and add_rgroup_marker and
 * add_attachment_markers write marker atoms of chosen isotopes into spare entries and bond them
 * in. inchi_text then runs the process-wide library on the table. sources_ runs beside atoms_ and
 * names the model atom behind each entry, null for a marker, for error messages.
 */
#include "core/molecule/inchi/inchi_input.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "core/molecule/elements/element_numbers.h"
#include "core/molecule/elements/periodic_table.h"
#include "core/molecule/errors.h"
#include "core/molecule/inchi/inchi_binding.h"
#include "core/molecule/model/atom.h"
#include "core/molecule/model/bond.h"
#include "core/molecule/model/molecule.h"

namespace quorvane {
namespace {

// Returned by inchi_text for a table with no atoms, without running the library.
const std::string kEmptyStructureInChI = "InChI=1S//";

// The chiral flag picks one set; the large-molecule option is appended to either, with its own
// leading space.
const std::string kOptionsChiral = "-WarnOnEmptyStructure -ChiralFlagON";
const std::string kOptionsNotChiral = "-WarnOnEmptyStructure -ChiralFlagOFF";
// Asked for only where the input needs it: in this mode the library takes and clears about
// half a megabyte of fresh memory a call, forty times the work of naming a residue.
const std::string kLargeMoleculesOption = " -LargeMolecules";

const std::string kTooManyBonds = "Atom ";
const std::string kTooManyBondsEnd = " has too many alpha bonds for the InChI algorithm.";
const std::string kRGroupTooHigh =
    "R-group number too high. This InChI generator can only handle a maximum of ";
const std::string kRGroupTooHighEnd = " R-group numbers.";
const std::string kTooManyApos =
    "Too many attachment points (APOs). This InChI generator can only handle a maximum of ";
const std::string kTooManyAposEnd = " APOs.";

// Highest numbers the markers cover: a higher R-group number or attachment-point number is
// refused.
constexpr int kMaxRGroupNumber = 1;
constexpr int kMaxAttachmentPointNumber = 4;
constexpr int kPlaceholderElement = 153;  // "X", handed over as xenon of mass 145

// The library reads an isotope as an absolute mass number only while it lies
// within this distance of the element's nominal mass; beyond it the mass
// silently wraps around into another isotope.
constexpr int kMaxIsotopeShift = ISOTOPIC_SHIFT_MAX;

// Every input atom asks the library to add its implicit hydrogens.
constexpr S_CHAR kLibraryAddsHydrogens = -1;

// Library codes of a single bond's 2D stereo, seen from the atom being listed.
constexpr int kStereoCentreHereUp = INCHI_BOND_STEREO_SINGLE_1UP;
constexpr int kStereoCentreThereUp = INCHI_BOND_STEREO_SINGLE_2UP;
constexpr int kStereoCentreHereDown = INCHI_BOND_STEREO_SINGLE_1DOWN;
constexpr int kStereoCentreThereDown = INCHI_BOND_STEREO_SINGLE_2DOWN;

struct MarkerAtom {
    const char* element;
    int mass;
};

struct AttachmentMarkers {
    MarkerAtom first;   // bonded to the atom
    MarkerAtom second;  // bonded to the first marker
};

// add_rgroup_marker writes the first onto the R atom's own entry and the second onto a spare entry
// bonded to it; set_atom uses the placeholder for element kPlaceholderElement.
const MarkerAtom kRGroupAtomMarker = {"Rn", 199};
const MarkerAtom kRGroupSecondMarker = {"I", 142};
const MarkerAtom kPlaceholderAtom = {"Xe", 145};

// By attachment-point number - 1.
const AttachmentMarkers kAttachmentMarkers[kMaxAttachmentPointNumber] = {
    {{"F", 16}, {"I", 109}},
    {{"Cl", 29}, {"Br", 94}},
    {{"F", 30}, {"Br", 68}},
    {{"Cl", 50}, {"Rn", 213}},
};

// The molfile grid: positions as written in molfiles, four decimals.
constexpr double kGridUnitsPerDrawingUnit = 10000;
// A position read from a molfile lies on the grid but for the rounding of the binary value;
// farther off, a value was not drawn on the grid. Beyond the largest coordinate the grid
// holds exactly, no value counts as on it.
constexpr double kGridTolerance = 1e-6;
constexpr double kLargestGridCoordinate = 1e9;

// The position in grid units, or nothing when it is not on the grid.
std::optional<long long> grid_units(double value) {
    // Non-finite values and those beyond kLargestGridCoordinate have no grid position, which also
    // keeps the scaled value well inside long long.
    if (!std::isfinite(value) || std::fabs(value) > kLargestGridCoordinate) {
        return std::nullopt;
    }
    const double scaled = value * kGridUnitsPerDrawingUnit;
    // For 0.7145, scaled is about 7145, off only by binary rounding, so the result is 7145. For
    // 0.00005, scaled is 0.5 and rounds to 0, half a unit away, so there is no grid position.
    const double rounded = std::nearbyint(scaled);
    if (std::fabs(scaled - rounded) > kGridTolerance) {
        return std::nullopt;
    }
    return static_cast<long long>(rounded);
}

template <class Value>
void append_bytes(std::string& key, const Value& value) {
    // Raw bytes of the value: the description is compared byte for byte, never read back.
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <class Field>
void check_fits(long long value, const std::string& subject) {
    // Throws when the value does not fit the narrow library field it will be cast into.
    check_range<InChIGeneratorError>(value, std::numeric_limits<Field>::min(),
                                     std::numeric_limits<Field>::max(), subject);
}

void set_element_name(inchi_Atom& entry, const std::string& symbol) {
    // The symbol needs room for the terminating NUL. The whole field is zeroed first so reuse_key,
    // which appends all of elname, sees no bytes left from an earlier name.
    if (symbol.size() >= sizeof entry.elname) {
        throw InChIGeneratorError("Element symbol '" + symbol + "' is too long for InChI.");
    }
    std::memset(entry.elname, 0, sizeof entry.elname);
    std::memcpy(entry.elname, symbol.data(), symbol.size());
}

// The isotope as the library takes it; 0 for the natural mix.
AT_NUM checked_isotope(const Atom& atom, int element) {
    if (atom.isotope == 0) {
        return 0;
    }
    // Carbon, average mass about 12.011, gives nominal 12 and accepts 12 - kMaxIsotopeShift to 12
    // + kMaxIsotopeShift, the low end never below 1. An element without a positive average mass
    // gets the fixed upper bound instead.
    const double average_mass = atom.molecule->periodic_table->element(element).average_mass;
    const int nominal = static_cast<int>(std::lround(average_mass));
    const int lowest = std::max(1, nominal - kMaxIsotopeShift);
    const int highest =
        average_mass > 0 ? nominal + kMaxIsotopeShift : ISOTOPIC_SHIFT_FLAG - kMaxIsotopeShift - 1;
    check_range<InChIGeneratorError>(atom.isotope, lowest, highest,
                                     "Isotope of atom " + atom.display_name());
    return static_cast<AT_NUM>(atom.isotope);
}

int stereo_code(const Bond& bond, const Atom& atom) {
    const bool centre_here = bond.atom1 == &atom;
    // A double bond of unknown geometry is marked either way before its stereo field is looked at.
    if (bond.unknown_geometry && bond.order == 2) {
        return INCHI_BOND_STEREO_DOUBLE_EITHER;
    }
    if (bond.stereo == kStereoNone) {
        return INCHI_BOND_STEREO_NONE;
    }
    if (bond.stereo == kStereoUp) {
        // The code depends on which end is listed: the same wedge reads 1UP from bond.atom1 and
        // 2UP from the other atom, so both sides name atom1 as the centre.
        return centre_here ? kStereoCentreHereUp : kStereoCentreThereUp;
    }
    return centre_here ? kStereoCentreHereDown : kStereoCentreThereDown;
}

}  // namespace

void check_inchi_atom_count(std::size_t count, const char* qualifier) {
    if (count > kLargestInChIAtomCount) {
        throw InChIGeneratorError("InChI atom count out of range (" + std::string(qualifier) +
                                  std::to_string(count) + "). Must be 0.." +
                                  std::to_string(kLargestInChIAtomCount) + ".");
    }
}

// Turns on large-molecule mode only above kStandardInChIAtomLimit atoms; at exactly the limit the
// standard mode is used.
InChIInput::InChIInput(std::size_t atom_count, bool chiral)
    : InChIInput(atom_count, chiral, atom_count > kStandardInChIAtomLimit) {}

InChIInput::InChIInput(std::size_t atom_count, bool chiral, bool large_molecules)
    : options_(chiral ? kOptionsChiral : kOptionsNotChiral) {
    check_inchi_atom_count(atom_count);
    if (large_molecules) {
        options_ += kLargeMoleculesOption;
    }
    atoms_.resize(atom_count);  // value-initialised: no neighbours, no charge
    sources_.resize(atom_count, nullptr);
}

void InChIInput::set_atom(int entry, const Atom& atom) {
    // at() throws std::out_of_range for an entry outside the table; set_marker indexes directly
    // and relies on its callers' range checks.
    inchi_Atom& record = atoms_.at(static_cast<std::size_t>(entry));
    sources_[static_cast<std::size_t>(entry)] = &atom;
    record.x = atom.x;
    record.y = atom.y;
    // z stays 0: reuse_key gives no description for an entry with a nonzero z.
    record.z = 0;
    if (atom.element == kPlaceholderElement) {
        set_element_name(record, kPlaceholderAtom.element);
        record.isotopic_mass = static_cast<AT_NUM>(kPlaceholderAtom.mass);
    } else if (atom.is_r_atom()) {
        // Stays carbon unless an R-group marker replaces it.
        set_element_name(record, "C");
        record.isotopic_mass = checked_isotope(atom, kCarbon);
    } else {
        set_element_name(record, atom.symbol());
        record.isotopic_mass = checked_isotope(atom, atom.element);
    }
    record.num_iso_H[0] = kLibraryAddsHydrogens;
    record.radical = INCHI_RADICAL_NONE;
    // A charge outside the range of S_CHAR throws rather than wrapping in the cast.
    check_fits<S_CHAR>(atom.charge, "Charge of atom " + atom.display_name());
    record.charge = static_cast<S_CHAR>(atom.charge);
}

// Records the bond on `entry` only; the neighbour's side needs its own call, unlike
// add_single_bond, which writes both.
void InChIInput::add_bond_at(int entry, const Atom& atom, const Bond& bond, int neighbour) {
    check_fits<S_CHAR>(bond.order, "Bond order of " + bond.display_name());
    add_neighbour(entry, neighbour, bond.order, stereo_code(bond, atom));
}

void InChIInput::add_rgroup_marker(int from, int marker, int number) {
    // The number is checked before the indices, so a too-high number gives its own message even
    // with bad indices.
    if (number > kMaxRGroupNumber) {
        throw InChIGeneratorError(kRGroupTooHigh + std::to_string(kMaxRGroupNumber) +
                                  kRGroupTooHighEnd);
    }
    check_range<InChIGeneratorError>(from, 0, atom_count() - 1,
                                     "create_inchi_rgroup_atom: from_atom_idx");
    check_range<InChIGeneratorError>(marker, 0, atom_count() - 1,
                                     "create_inchi_rgroup_atom: rgroup_atom_idx");
    // The R atom's entry itself becomes the first marker, keeping its position and bonds; the
    // second marker sits on the same point.
    inchi_Atom& rgroup_atom = atoms_[static_cast<std::size_t>(from)];
    set_element_name(rgroup_atom, kRGroupAtomMarker.element);
    rgroup_atom.isotopic_mass = static_cast<AT_NUM>(kRGroupAtomMarker.mass);
    set_marker(marker, kRGroupSecondMarker.element, kRGroupSecondMarker.mass, rgroup_atom.x,
               rgroup_atom.y);
    add_single_bond(from, marker);
}

void InChIInput::add_attachment_markers(int from, int marker, int number, double dx) {
    if (number > kMaxAttachmentPointNumber) {
        throw InChIGeneratorError(kTooManyApos + std::to_string(kMaxAttachmentPointNumber) +
                                  kTooManyAposEnd);
    }
    check_range<InChIGeneratorError>(from, 0, atom_count() - 1,
                                     "create_inchi_apo_atom: from_atom_idx");
    for (const int entry : {marker, marker + 1}) {
        check_range<InChIGeneratorError>(entry, 0, atom_count() - 1,
                                         "create_inchi_apo_atom: apo_atom_idx");
    }
    // Number 1 picks the first pair. The markers go along x by dx: an atom at (1, 0) with dx 0.5
    // gets them at (1.5, 0) and (2, 0).
    const AttachmentMarkers& markers = kAttachmentMarkers[number - 1];
    const double x = atoms_[static_cast<std::size_t>(from)].x;
    const double y = atoms_[static_cast<std::size_t>(from)].y;
    set_marker(marker, markers.first.element, markers.first.mass, x + dx, y);
    set_marker(marker + 1, markers.second.element, markers.second.mass, x + 2 * dx, y);
    add_single_bond(from, marker);
    add_single_bond(marker, marker + 1);
}

std::string InChIInput::inchi_text() {
    // The library's answer to a structure without atoms (a warning with this text), given
    // without asking it: it keeps 32 bytes for good on every such call.
    if (atoms_.empty()) {
        return kEmptyStructureInChI;
    }
    inchi_Input input{};
    input.atom = atoms_.empty() ? nullptr : atoms_.data();
    input.stereo0D = nullptr;
    input.num_stereo0D = 0;
    // The library gets a pointer into options_, which lives as long as this object and so beyond
    // the call.
    input.szOptions = options_.data();
    input.num_atoms = static_cast<AT_NUM>(atoms_.size());
    return inchi_library().inchi_text(input);
}

// Equal descriptions mean the tables differ only by a shift on the molfile grid: positions are
// taken relative to the first entry in whole grid units, followed by every per-atom field the
// library reads.
std::string InChIInput::reuse_key() const {
    if (atoms_.empty()) {
        return {};
    }
    const std::optional<long long> origin_x = grid_units(atoms_.front().x);
    const std::optional<long long> origin_y = grid_units(atoms_.front().y);
    if (!origin_x || !origin_y) {
        return {};
    }
    // Options come first, ended by a NUL, so chiral, non-chiral and large-mode inputs of one
    // drawing never share a description.
    std::string key = options_;
    key.push_back('\0');
    key.reserve(key.size() + atoms_.size() * (sizeof(inchi_Atom) / 2));
    bool spread = false;
    for (const inchi_Atom& entry : atoms_) {
        const std::optional<long long> x = grid_units(entry.x);
        const std::optional<long long> y = grid_units(entry.y);
        // Any entry off the grid or with a nonzero z makes the whole input unreusable.
        if (!x || !y || entry.z != 0) {
            return {};
        }
        const long long dx = *x - *origin_x;
        const long long dy = *y - *origin_y;
        // spread records whether any entry lies away from the first; when none does, all atoms sit
        // on one point and no description is given.
        spread = spread || dx != 0 || dy != 0;
        append_bytes(key, dx);
        append_bytes(key, dy);
        key.append(entry.elname, sizeof entry.elname);
        append_bytes(key, entry.isotopic_mass);
        append_bytes(key, entry.charge);
        append_bytes(key, entry.radical);
        key.append(reinterpret_cast<const char*>(entry.num_iso_H), sizeof entry.num_iso_H);
        append_bytes(key, entry.num_bonds);
        // Only the num_bonds used slots are appended; the count written before them keeps entries
        // with different bond counts apart.
        for (int k = 0; k < entry.num_bonds; ++k) {
            append_bytes(key, entry.neighbor[k]);
            append_bytes(key, entry.bond_type[k]);
            append_bytes(key, entry.bond_stereo[k]);
        }
    }
    return spread ? key : std::string();
}

// Resets the entry completely, dropping any bonds and charge it had, and clears its source so
// errors call it a marker.
void InChIInput::set_marker(int entry, const char* element, int mass, double x, double y) {
    inchi_Atom& record = atoms_[static_cast<std::size_t>(entry)];
    record = inchi_Atom{};
    sources_[static_cast<std::size_t>(entry)] = nullptr;
    record.x = x;
    record.y = y;
    set_element_name(record, element);
    record.isotopic_mass = static_cast<AT_NUM>(mass);
    record.num_iso_H[0] = kLibraryAddsHydrogens;
}

// Writes the bond on both entries as a plain single bond without stereo, after checking both
// indices.
void InChIInput::add_single_bond(int from, int to) {
    check_range<InChIGeneratorError>(from, 0, atom_count() - 1,
                                     "add_inchi_single_bond: from_atom_idx");
    check_range<InChIGeneratorError>(to, 0, atom_count() - 1,
                                     "add_inchi_single_bond: apo_atom_idx");
    add_neighbour(from, to, INCHI_BOND_TYPE_SINGLE, INCHI_BOND_STEREO_NONE);
    add_neighbour(to, from, INCHI_BOND_TYPE_SINGLE, INCHI_BOND_STEREO_NONE);
}

void InChIInput::add_neighbour(int entry, int neighbour, int order, int stereo) {
    inchi_Atom& record = atoms_.at(static_cast<std::size_t>(entry));
    // An entry already holding MAXVAL neighbours throws, naming its model atom or, for a marker,
    // "marker".
    if (record.num_bonds >= MAXVAL) {
        const Atom* source = sources_[static_cast<std::size_t>(entry)];
        throw InChIGeneratorError(kTooManyBonds +
                                  (source != nullptr ? source->display_name() : "marker") +
                                  kTooManyBondsEnd);
    }
    record.neighbor[record.num_bonds] = static_cast<AT_NUM>(neighbour);
    record.bond_type[record.num_bonds] = static_cast<S_CHAR>(order);
    record.bond_stereo[record.num_bonds] = static_cast<S_CHAR>(stereo);
    // num_bonds is the next free slot, so neighbours keep the order they were added in, which
    // reuse_key records.
    ++record.num_bonds;
}

}  // namespace quorvane
