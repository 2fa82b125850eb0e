// V2000 output: counts line, atom and bond blocks, property and S-group lines.

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/molecule/mdl/mdl_keywords.h"
#include "core/molecule/mdl/mdl_sgroup_checks.h"
#include "core/molecule/mdl/mdl_stereo.h"
#include "core/molecule/mdl/mdl_write_fields.h"
#include "core/molecule/mdl/mdl_writer.h"
#include "core/molecule/model/molecule.h"

namespace quorvane {
namespace {

using mdl::right;

// These widths match the reader: 8 items of 8 columns per counted line, 15 numbers of 4 columns
// per list line, and 6 SAP items of 11 columns.
constexpr std::size_t kItemsPerLine = 8;
constexpr std::size_t kItemWidth = 8;
constexpr std::size_t kListPerLine = 15;
constexpr std::size_t kListWidth = 4;
constexpr std::size_t kApoPerLine = 6;
constexpr std::size_t kApoWidth = 11;
constexpr std::size_t kLongestSymbol = 3;
// Columns 12-41 hold the field name when read back.
constexpr std::size_t kLongestFieldName = 30;
// Fields the reader takes from three columns.
constexpr int kLargestFieldNumber = 999;

std::string atom_number(const Atom* atom) {
    // Numbers start at 1 and are right-aligned in 4 columns, so each has a leading blank in the
    // file.
    return right(atom->index + 1LL, 4);
}
std::string bond_number(const Bond* bond) {
    return right(bond->index + 1LL, 4);
}

// The charge code of the atom block; "M  CHG" lines carry every charge anyway.
char charge_code(int charge) {
    // Example: +1 gives '3' and -3 gives '7', which the reader maps back as 4 - code. Charges of 4
    // or more in size get '0' and rely on the CHG line alone.
    if (charge == 0 || charge < -3 || charge > 3) {
        return '0';
    }
    return static_cast<char>('0' + 4 - charge);
}

// What the counts line says and the atom and bond blocks collect for the
// property lines.
struct PropertyAtoms {
    std::vector<const Atom*> charged;
    std::vector<const Atom*> isotopes;
    bool has_r_atoms = false;
};

// Atom and bond counts take three columns each; the chiral flag is the only other value that
// changes.
std::string counts_line(const Molecule& molecule) {
    return right(static_cast<long long>(molecule.atoms.size()), 3) +
           right(static_cast<long long>(molecule.bonds.size()), 3) + "  0  0  " +
           (molecule.chiral ? "1" : "0") + "  0  0  0  0  0999 " + std::string(mdl::kV2000);
}

void check_atom_values(const Atom* atom, const std::string& symbol) {
    throw_unless<MdlWriterError>(symbol.size() <= kLongestSymbol, [&] {
        return "Atom symbol '" + symbol + "' is too long for a V2000 atom line.";
    });
    check_range<MdlWriterError>(atom->charge, mdl::kLowestCharge, mdl::kHighestCharge,
                                "Atom charge");
    // An isotope of 0 means the natural one and is not written.
    if (atom->isotope != 0) {
        check_range<MdlWriterError>(atom->isotope, 1, mdl::kLargestMassNumber,
                                    "Isotope mass number");
    }
}

// Writes one line per atom in list order and collects the atoms whose charge or isotope needs a
// property line.
void write_atom_block(const Molecule& molecule, std::ostream& out, PropertyAtoms& noted) {
    for (const Atom* atom : molecule.atoms) {
        std::string symbol = atom->symbol();
        if (atom->is_r_atom()) {
            // R-group atoms are written with this symbol; their labels go on RGP lines.
            symbol = "R#";
            noted.has_r_atoms = true;
        }
        check_atom_values(atom, symbol);
        const std::string subject = "Coordinate of atom " + std::to_string(atom->index + 1);
        // Padding to three characters puts the next field at column 35. The mass-difference field
        // (column 36) is written as '0', and the charge code lands in column 39, where the reader
        // looks for it.
        symbol.resize(kLongestSymbol, ' ');
        out << mdl::coordinate_field(atom->x, subject) << mdl::coordinate_field(atom->y, subject)
            << mdl::coordinate_field(0.0, subject) << ' ' << symbol << " 0  "
            << charge_code(atom->charge) << "  0  0  0  0  0  0  0  0  0  0\n";
        if (atom->charge != 0) {
            noted.charged.push_back(atom);
        }
        if (atom->isotope != 0) {
            noted.isotopes.push_back(atom);
        }
    }
}

void write_bond_block(const Molecule& molecule, std::ostream& out) {
    for (const Bond* bond : molecule.bonds) {
        check_range<MdlWriterError>(bond->order, 1, 3, "Bond order");
        // A double bond of unknown geometry takes the either code whatever its stereo value.
        out << right(bond->atom1->index + 1LL, 3) << right(bond->atom2->index + 1LL, 3)
            << right(bond->order, 3)
            << right(bond->unknown_geometry && bond->order == 2
                         ? mdl::kV2000DoubleEither
                         : mdl::v2000_stereo_code(bond->stereo),
                     3)
            << "  0  0  0\n";
    }
}

void write_numbered_items(std::ostream& out, std::string_view tag,
                          const std::vector<const Atom*>& atoms, int Atom::*value) {
    std::string items;
    for (const Atom* atom : atoms) {
        // Each 8-column item is the atom number followed by the value. write_item_lines splits the
        // items into lines of at most 8.
        items += atom_number(atom) + right(atom->*value, 4);
    }
    write_item_lines(out, tag, kItemsPerLine, kItemWidth, items);
}

void write_rgroup_lines(const Molecule& molecule, std::ostream& out) {
    std::string items;
    for (const Atom* atom : molecule.rgroup_atoms) {
        // The label written is the symbol without its first character.
        items += atom_number(atom) + right(atom->symbol().substr(1), 4);
    }
    write_item_lines(out, mdl::kRgp, kItemsPerLine, kItemWidth, items);
}

// S-group indexes: abbreviations first, then annotations, then a repeating-unit
// and a data S-group for each repeating group.
struct SgroupIndexes {
    // Example: 2 abbreviations, 1 annotation and 1 repeating group give first_annotation 3,
    // first_repeating_unit 4 and count 3 + 2 = 5.
    explicit SgroupIndexes(const Molecule& molecule)
        : first_annotation(static_cast<int>(molecule.abbreviations.size()) + 1),
          first_repeating_unit(first_annotation + static_cast<int>(molecule.annotations.size())),
          count(first_repeating_unit - 1 + 2 * static_cast<int>(molecule.repeating_groups.size())) {
    }
    int repeating_unit(std::size_t r) const {
        // Each repeating group takes two indexes: its unit, then the data S-group right after it.
        return first_repeating_unit + 2 * static_cast<int>(r);
    }

    int first_annotation;
    int first_repeating_unit;
    int count;
};

std::string sgroup_prefix(std::string_view tag, int index) {
    return std::string(tag) + right(index, 4);
}

void check_sgroup_number(std::int32_t number) {
    check_range<MdlWriterError>(number, 1, kLargestFieldNumber, "S-group number");
}

void write_sgroup_headers(const Molecule& molecule, std::ostream& out,
                          const SgroupIndexes& indexes) {
    // The count is checked before any S-group line is written.
    check_range<MdlWriterError>(indexes.count, 0, kLargestFieldNumber, "S-group count");
    std::string types;
    std::string labels;
    auto add = [&](int index, std::string_view type, int label) {
        types += right(index, 4) + " " + std::string(type);
        labels += right(index, 4) + right(label, 4);
    };
    int index = 1;
    for (const Abbreviation* abbreviation : molecule.abbreviations) {
        check_sgroup_number(abbreviation->number);
        add(index++, mdl::kSuperatom, abbreviation->number);
    }
    for (const Annotation* annotation : molecule.annotations) {
        check_sgroup_number(annotation->number);
        add(index++, mdl::kData, annotation->number);
    }
    std::string connections;
    std::string hierarchy;
    for (std::size_t r = 0; r < molecule.repeating_groups.size(); ++r) {
        const int unit = indexes.repeating_unit(r);
        // Repeating units and their data S-groups are labelled with their own indexes.
        add(unit, mdl::kRepeatingUnit, unit);
        add(unit + 1, mdl::kData, unit + 1);
        connections += right(unit, 4) + " HT ";
        // Hierarchy items put the data index first and the unit second, the child-then-parent
        // order that read_hierarchy expects.
        hierarchy += right(unit + 1, 4) + right(unit, 4);
    }
    write_item_lines(out, mdl::kSty, kItemsPerLine, kItemWidth, types);
    write_item_lines(out, mdl::kSlb, kItemsPerLine, kItemWidth, labels);
    write_item_lines(out, mdl::kScn, kItemsPerLine, kItemWidth, connections);
    write_item_lines(out, mdl::kSpl, kItemsPerLine, kItemWidth, hierarchy);
}

void write_atom_list(std::ostream& out, int index, const std::vector<Atom*>& atoms) {
    std::string items;
    for (const Atom* atom : atoms) {
        items += atom_number(atom);
    }
    write_item_lines(out, sgroup_prefix(mdl::kSal, index), kListPerLine, kListWidth, items);
}

void write_bond_list(std::ostream& out, int index, const std::vector<Bond*>& bonds) {
    std::string items;
    for (const Bond* bond : bonds) {
        items += bond_number(bond);
    }
    write_item_lines(out, sgroup_prefix(mdl::kSbl, index), kListPerLine, kListWidth, items);
}

void write_text_line(std::ostream& out, std::string_view tag, int index, const std::string& text,
                     std::string_view subject) {
    // Each text goes on one line after the index.
    mdl::check_single_line(text, subject);
    mdl::check_no_trailing_blank(text, subject);
    out << sgroup_prefix(tag, index) << ' ' << text << '\n';
}

void write_abbreviation(const Abbreviation& abbreviation, int index, std::ostream& out) {
    // Both checks run before any line of this S-group is written.
    mdl::check_cross_bonds<MdlWriterError>(abbreviation.atoms, abbreviation.cross_bonds, index);
    mdl::check_attachment_labels<MdlWriterError>(abbreviation, index);
    write_atom_list(out, index, abbreviation.atoms);
    write_bond_list(out, index, abbreviation.cross_bonds);
    write_text_line(out, mdl::kSmt, index, abbreviation.label, "The abbreviation label");
    std::string attachments;
    for (std::size_t i = 0; i < abbreviation.cross_bonds.size(); ++i) {
        const Bond* bond = abbreviation.cross_bonds[i];
        // Vectors pair with cross bonds by position; at throws when there are fewer vectors than
        // bonds.
        const CrossBondVector& vector = abbreviation.cross_bond_vectors.at(i);
        out << sgroup_prefix(mdl::kSbv, index) << bond_number(bond)
            << mdl::coordinate_field(mdl::round_hundredths(vector.dx), "Cross-bond vector x")
            << mdl::coordinate_field(mdl::round_hundredths(vector.dy), "Cross-bond vector y")
            << '\n';
        if (!vector.label.empty()) {
            throw_unless<MdlWriterError>(vector.label.size() == 2, [&] {
                return "Cross-bond vector label '" + vector.label +
                       "' must be 2 characters or empty.";
            });
            // Each 11-column SAP item is the inside atom, the atom across the bond and the
            // 2-character label. These are the fields the reader takes from start, start+4 and
            // start+8.
            attachments += atom_number(vector.atom) + atom_number(bond->other_atom(vector.atom)) +
                           " " + vector.label;
        }
    }
    write_item_lines(out, sgroup_prefix(mdl::kSap, index), kApoPerLine, kApoWidth, attachments);
    // An empty class is left out rather than written as an empty text line.
    if (!abbreviation.group_class.empty()) {
        write_text_line(out, mdl::kScl, index, abbreviation.group_class, "The abbreviation class");
    }
}

void write_field_name(std::ostream& out, int index, const std::string& field_name) {
    // The reader takes the field name from 30 columns.
    throw_unless<MdlWriterError>(field_name.size() <= kLongestFieldName, [&] {
        return "S-group field name '" + field_name +
               "' is longer than the 30 characters a molfile holds.";
    });
    write_text_line(out, mdl::kSdt, index, field_name, "The annotation field name");
}

void write_annotation(const Annotation& annotation, int index, std::ostream& out) {
    write_atom_list(out, index, annotation.atoms);
    write_bond_list(out, index, annotation.bonds);
    write_field_name(out, index, annotation.field_name);
    // The display line is fixed for every annotation.
    out << sgroup_prefix(mdl::kSdd, index) << "     0.0000    0.0000    DR    ALL  1       5\n";
    // The same limit read_data_text uses.
    throw_unless<MdlWriterError>(annotation.data.size() <= mdl::kLongestSgroupData,
                                 "The Quorvane V2000 molfile writer does not support s-group "
                                 "data text > 69 characters yet.");
    write_text_line(out, mdl::kSed, index, annotation.data, "The annotation data");
}

// Takes four bracket coordinates and writes them after a count of 4.
void write_bracket_line(std::ostream& out, int index, const double* ends) {
    out << sgroup_prefix(mdl::kSdi, index) << "  4";
    for (int i = 0; i < 4; ++i) {
        out << mdl::coordinate_field(ends[i], "Repeating group bracket coordinate");
    }
    out << '\n';
}

}  // namespace

// The atom block runs before the property lines, because it collects the atoms they list. The
// stream is flushed and checked at the end, so a failed write throws.
void MdlWriter::write_v2000(const Molecule& molecule, std::ostream& out) const {
    write_header(molecule, out);
    out << counts_line(molecule) << '\n';
    PropertyAtoms noted;
    write_atom_block(molecule, out, noted);
    check_rgroup_count(molecule);
    write_bond_block(molecule, out);
    write_attachment_points(molecule, out);
    if (noted.has_r_atoms) {
        write_rgroup_lines(molecule, out);
    }
    write_numbered_items(out, mdl::kChg, noted.charged, &Atom::charge);
    write_numbered_items(out, mdl::kIso, noted.isotopes, &Atom::isotope);
    write_sgroups(molecule, out);
    out << mdl::kEnd << '\n';
    out.flush();
    throw_unless<MdlWriterError>(!out.fail(), "Error writing molfile");
}

void MdlWriter::write_attachment_points(const Molecule& molecule, std::ostream& out) const {
    const auto& slots = molecule.attachment_points;
    if (slots.empty()) {
        return;
    }
    if (slots.size() > 2) {
        throw_write_error("MDL V2000 format only supports 2 attachment points - you have " +
                          std::to_string(slots.size()) + " in this molecule");
    }
    out << mdl::kApo;
    // An atom holding both points is written as one item with value 3, which the reader splits
    // back into both slots.
    if (slots.size() == 2 && slots[0] != nullptr && slots[0] == slots[1]) {
        out << "  1" << atom_number(slots[0]) << "   3\n";
        return;
    }
    std::string items;
    for (std::size_t slot = 0; slot < slots.size(); ++slot) {
        if (slots[slot] != nullptr) {
            items += atom_number(slots[slot]) + right(static_cast<long long>(slot + 1), 4);
        }
    }
    if (items.empty()) {
        throw_write_error("Internal bug: The APO list is all NULL entries!");
    }
    // Each item is 8 characters. Example: two points make 16 characters, giving a count of 2.
    out << right(static_cast<long long>(items.size() / kItemWidth), 3) << items << '\n';
}

void MdlWriter::write_sgroups(const Molecule& molecule, std::ostream& out) const {
    if (molecule.abbreviations.empty() && molecule.annotations.empty() &&
        molecule.repeating_groups.empty()) {
        return;
    }
    // The indexes are computed once, so the header lines and the blocks below agree.
    const SgroupIndexes indexes(molecule);
    write_sgroup_headers(molecule, out, indexes);
    // Numbering here follows the same order SgroupIndexes assumes: abbreviations, then
    // annotations.
    int index = 1;
    for (const Abbreviation* abbreviation : molecule.abbreviations) {
        write_abbreviation(*abbreviation, index++, out);
    }
    for (const Annotation* annotation : molecule.annotations) {
        write_annotation(*annotation, index++, out);
    }
    for (std::size_t r = 0; r < molecule.repeating_groups.size(); ++r) {
        write_repeating_group(*molecule.repeating_groups[r], indexes.repeating_unit(r), out);
    }
}

void MdlWriter::write_repeating_group(const RepeatingGroup& group, int unit,
                                      std::ostream& out) const {
    // The atom and bond lists are written before the cross-bond count is checked.
    write_atom_list(out, unit, group.atoms);
    write_bond_list(out, unit, group.cross_bonds);
    if (group.cross_bonds.size() != 2) {
        throw_write_error(
            "Repeating groups that do not have exactly two cross bonds are not supported.");
    }
    mdl::check_cross_bonds<MdlWriterError>(group.atoms, group.cross_bonds, unit);
    throw_unless<MdlWriterError>(group.repeat_count() > 0,
                                 "Repeat count of a repeating group must be > 0.");
    // repeating_group_brackets gives eight coordinates, written as two bracket lines of four each.
    const auto brackets = mdl::repeating_group_brackets(group.cross_bonds[0], group.cross_bonds[1]);
    write_bracket_line(out, unit, brackets.data());
    write_bracket_line(out, unit, brackets.data() + 4);
    const int data = unit + 1;
    // The data S-group at unit + 1 carries the repeat count under the repeats field name.
    write_field_name(out, data, std::string(mdl::kRepeatsField));
    out << sgroup_prefix(mdl::kSdd, data) << "    -0.7500   -0.2300    DR    ALL  1       5\n";
    out << sgroup_prefix(mdl::kSed, data) << ' ' << std::to_string(group.repeat_count()) << '\n';
}

}  // namespace quorvane
