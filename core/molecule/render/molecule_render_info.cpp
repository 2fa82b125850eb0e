#include "core/molecule/render/molecule_render_info.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "core/base/text_utils.h"
#include "core/molecule/elements/element_numbers.h"
#include "core/molecule/errors.h"
#include "core/molecule/model/molecule.h"

namespace quorvane {
namespace {

const std::string kHeaderWithoutGroups = ":QVN_MOL_RNDR_INFO_V2";
const std::string kHeaderWithGroups = ":QVN_MOL_RNDR_INFO_V3";
const std::string kEndRecord = ":ED";
const std::string kNoStructure = "No-Structure";
// An R atom that was never given an R-group number.
const std::string kUnnumberedRAtomLabel = "R#";

const std::string kInvalidRenderInfo = "add_molecule_name_label: Invalid molecule render info.";
const std::string kUnsupportedRepeatingGroup =
    "Molecule renderer doesn't yet support repeating groups with anything but two cross bonds.";
const std::string kHydrogenLabelModeSubject = "Hydrogen label mode";

constexpr int kMinHydrogenLabelMode = 0;
constexpr int kMaxHydrogenLabelMode = 3;

// Render units per coordinate unit.
constexpr int kScale = 100;
// Margin around the drawing, and the length of an attachment-point stub.
constexpr double kMargin = 0.7;
// Size of the "No-Structure" text in coordinate units: 1/7 per character, 0.4 high;
// its baseline sits half-way up.
constexpr double kCharactersPerUnit = 7.0;
constexpr double kNoStructureHeight = 0.4;
constexpr double kNoStructureBaselineY = 0.2;

// The name label sits this far inside the lower left corner; its x is fixed.
constexpr double kNameLabelInset = 0.4666666666666666;
constexpr int kNameLabelX = 47;

// A bracket pair is as wide as the farthest group atom from the line between the
// cross bonds, plus padding on each side; the line is never taken shorter than this.
constexpr double kBracketPadding = 0.35;
constexpr double kMinBracketSpan = 0.1;

// How much a carbon neighbour pulls a double bond's second line to its side.
constexpr double kSingleBondedCarbonWeight = 1.2;
constexpr double kMultipleBondedCarbonWeight = 1.5;

// Rounds half away from zero and saturates at the int32 range, so that a far-off
// coordinate or an empty box cannot overflow the conversion; NaN gives 0.
std::int32_t round_to_units(double value) {
    const double rounded = std::round(value);
    if (std::isnan(rounded)) {
        return 0;
    }
    constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(rounded, kLowest, kHighest));
}

// Attachment-point stubs alternate: odd-numbered points (even slots) point left.
double stub_offset(std::size_t slot) {
    return slot % 2 == 0 ? -kMargin : kMargin;
}

void extend_bounds_x(Bounds& bounds, double x) {
    bounds.min_x = std::min(bounds.min_x, x);
    bounds.max_x = std::max(bounds.max_x, x);
}

Bounds fitted_bounds(const Molecule& molecule) {
    Bounds bounds;
    for (const Atom* atom : molecule.atoms) {
        extend_bounds(bounds, atom->x, atom->y);
    }
    for (std::size_t slot = 0; slot < molecule.attachment_points.size(); ++slot) {
        if (const Atom* atom = molecule.attachment_points[slot]) {
            extend_bounds_x(bounds, atom->x + stub_offset(slot));
        }
    }
    if (molecule.atoms.empty()) {
        extend_bounds(bounds, 0, 0);
        extend_bounds(bounds, static_cast<double>(kNoStructure.size()) / kCharactersPerUnit,
                      kNoStructureHeight);
    }
    bounds.min_x -= kMargin;
    bounds.min_y -= kMargin;
    bounds.max_x += kMargin;
    bounds.max_y += kMargin;
    return bounds;
}

// Sum over the neighbours of both ends of a double bond of their signed distances
// from the bond's line, carbons weighted up: positive when they lie mostly to the
// left of the direction atom1 -> atom2.
double double_bond_side_sum(const Bond& bond) {
    const Atom& first = *bond.atom1;
    const double dx = bond.atom2->x - first.x;
    const double dy = bond.atom2->y - first.y;
    double sum = 0;
    for (const Atom* end : {bond.atom1, bond.atom2}) {
        for (const Bond* neighbour_bond : end->bonds) {
            if (neighbour_bond == &bond) {
                continue;
            }
            const Atom* neighbour = neighbour_bond->other_atom(end);
            double side = (neighbour->y - first.y) * dx - (neighbour->x - first.x) * dy;
            if (neighbour->element == kCarbon) {
                side *= neighbour_bond->order <= 1 ? kSingleBondedCarbonWeight
                                                   : kMultipleBondedCarbonWeight;
            }
            sum += side;
        }
    }
    return sum;
}

// Single bonds: 'u' wedge, 'd' hash, '.' plain. Double bonds: 's' drawn centred
// when an end is terminal, else the second line on the 'l'eft or 'r'ight side.
char bond_kind(const Bond& bond) {
    switch (bond.order) {
        case 1:
            if (bond.stereo == kStereoUp) {
                return 'u';
            }
            return bond.stereo == kStereoDown ? 'd' : '.';
        case 2:
            if (bond.atom1->bonds.size() < 2 || bond.atom2->bonds.size() < 2) {
                return 's';
            }
            return double_bond_side_sum(bond) > 0 ? 'l' : 'r';
        default:
            return '.';
    }
}

bool shows_hydrogens(const Atom& atom, int mode) {
    const bool hydrogen_or_carbon = atom.element == kHydrogen || atom.element == kCarbon;
    switch (mode) {
        case 1:
            return !hydrogen_or_carbon;
        case 2:
            return !hydrogen_or_carbon || atom.bonds.size() <= 1;
        case 3:
            return true;
        default:
            return false;
    }
}

bool has_selenium_neighbour(const Atom& atom) {
    return std::any_of(atom.bonds.begin(), atom.bonds.end(), [&atom](const Bond* bond) {
        return bond->other_atom(&atom)->element == kSelenium;
    });
}

std::string atom_label(const Atom& atom) {
    if (atom.is_r_atom() && atom.rgroup == 0) {
        return kUnnumberedRAtomLabel;
    }
    // The builder hangs selenium on a cysteine pseudo-atom for selenocysteine.
    if (atom.element == kCysteinePseudoAtom && has_selenium_neighbour(atom)) {
        return "Sec";
    }
    return atom.symbol();
}

Point midpoint(const Bond& bond) {
    return {(bond.atom1->x + bond.atom2->x) / 2, (bond.atom1->y + bond.atom2->y) / 2};
}

// Writes one molecule in one box.
class RenderInfoText {
  public:
    RenderInfoText(const Molecule& molecule, const Bounds& bounds, int hydrogen_label_mode)
        : molecule_(molecule), bounds_(bounds), hydrogen_label_mode_(hydrogen_label_mode) {}

    std::string write() {
        text_ = molecule_.repeating_groups.empty() ? kHeaderWithoutGroups : kHeaderWithGroups;
        write_box();
        for (const Bond* bond : molecule_.bonds) {
            write_bond(*bond);
        }
        for (std::size_t slot = 0; slot < molecule_.attachment_points.size(); ++slot) {
            if (const Atom* atom = molecule_.attachment_points[slot]) {
                write_attachment_stub(*atom, slot);
            }
        }
        for (const Atom* atom : molecule_.atoms) {
            write_atom(*atom);
        }
        for (const RepeatingGroup* group : molecule_.repeating_groups) {
            write_bracket(*group);
        }
        if (molecule_.atoms.empty()) {
            text_ += ":LB";
            write_point(0, kNoStructureBaselineY);
            text_ += ",l," + kNoStructure;
        }
        text_ += kEndRecord;
        return std::move(text_);
    }

  private:
    void write_number(std::int32_t value) { text_ += to_string(value); }

    void write_point(double x, double y) {
        write_number(round_to_units((x - bounds_.min_x) * kScale));
        text_ += ',';
        write_number(round_to_units((bounds_.max_y - y) * kScale));
    }

    void write_line(double x1, double y1, double x2, double y2) {
        write_point(x1, y1);
        text_ += ',';
        write_point(x2, y2);
        text_ += ',';
    }

    void write_box() {
        text_ += ":BB";
        write_number(kScale);
        text_ += ',';
        write_number(round_to_units((bounds_.max_x - bounds_.min_x) * kScale));
        text_ += ',';
        write_number(round_to_units((bounds_.max_y - bounds_.min_y) * kScale));
    }

    void write_bond(const Bond& bond) {
        text_ += ":BD";
        write_line(bond.atom1->x, bond.atom1->y, bond.atom2->x, bond.atom2->y);
        write_number(bond.order);
        text_ += bond_kind(bond);
    }

    void write_attachment_stub(const Atom& atom, std::size_t slot) {
        text_ += ":BD";
        write_line(atom.x, atom.y, atom.x + stub_offset(slot), atom.y);
        text_ += 'a';
        write_number(static_cast<std::int32_t>(slot + 1));
    }

    void write_atom(const Atom& atom) {
        const int hydrogens =
            shows_hydrogens(atom, hydrogen_label_mode_) ? atom.free_valences(0) : 0;
        if (atom.element == kCarbon && hydrogens == 0 && atom.charge == 0 && atom.isotope == 0) {
            return;
        }
        text_ += ":AT";
        write_point(atom.x, atom.y);
        text_ += ',';
        escape_render_info_text(atom_label(atom), text_);
        if (atom.charge != 0) {
            text_ += atom.charge > 0 ? ",+" : ",";
            write_number(atom.charge);
        }
        if (atom.isotope != 0) {
            text_ += ",I";
            write_number(atom.isotope);
        }
        if (hydrogens != 0) {
            text_ += ",H";
            write_number(hydrogens);
            text_ += atom.label_side();
        }
        if (is_residue_pseudo_atom(atom.element) && atom.chain_number != 0) {
            text_ += ',';
            write_number(atom.chain_number);
        }
    }

    void write_bracket(const RepeatingGroup& group) {
        throw_unless<MoleculeRendererError>(group.cross_bonds.size() == 2,
                                            kUnsupportedRepeatingGroup);
        const Point m1 = midpoint(*group.cross_bonds[0]);
        const Point m2 = midpoint(*group.cross_bonds[1]);
        const double dx = m2.x - m1.x;
        const double dy = m2.y - m1.y;
        // Largest distance from the line m1-m2, times its length.
        double farthest = 0;
        for (const Atom* atom : group.atoms) {
            farthest = std::max(farthest, std::fabs((atom->y - m1.y) * dx - (atom->x - m1.x) * dy));
        }
        const double span = std::max(std::hypot(dx, dy), kMinBracketSpan);

        text_ += ":BR";
        write_line(m1.x, m1.y, m2.x, m2.y);
        write_number(round_to_units((farthest / span + kBracketPadding) * 2 * kScale));
        text_ += ",b,";
        write_number(group.repeat_count());
    }

    const Molecule& molecule_;
    const Bounds& bounds_;
    const int hydrogen_label_mode_;
    std::string text_;
};

}  // namespace

std::string MoleculeRenderInfoWriter::render_info(const Molecule& molecule) {
    return render_info_in_bounds(molecule, fitted_bounds(molecule));
}

std::string MoleculeRenderInfoWriter::render_info_in_bounds(const Molecule& molecule,
                                                            const Bounds& box) {
    check_range<MoleculeRendererError>(hydrogen_label_mode, kMinHydrogenLabelMode,
                                       kMaxHydrogenLabelMode, kHydrogenLabelModeSubject);
    std::string text = RenderInfoText(molecule, box, hydrogen_label_mode).write();
    bounds = box;
    return text;
}

void add_molecule_name_label(const MoleculeRenderInfoWriter& writer, const std::string& name,
                             std::string& text) {
    if (name.empty()) {
        return;
    }
    // The label goes in front of the end record, so there must be one to replace.
    throw_unless<MoleculeRendererError>(
        text.size() > kHeaderWithoutGroups.size() && text.ends_with(kEndRecord),
        kInvalidRenderInfo);
    const Bounds& bounds = writer.bounds;
    std::string label =
        ":LB" + to_string(kNameLabelX) + "," +
        to_string(round_to_units((bounds.max_y - bounds.min_y - kNameLabelInset) * kScale)) + ",l,";
    escape_render_info_text(name, label);
    label += kEndRecord;
    text.replace(text.size() - kEndRecord.size(), kEndRecord.size(), label);
}

void escape_render_info_text(std::string_view text, std::string& out) {
    for (char c : text) {
        switch (c) {
            case '%':
                out += "%25";
                break;
            case ',':
                out += "%2C";
                break;
            case ':':
                out += "%3A";
                break;
            default:
                out += c;
        }
    }
}

}  // namespace quorvane
