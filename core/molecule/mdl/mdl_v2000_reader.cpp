// The V2000 connection table: atom block, bond block and property block.

#include <vector>

#include "core/molecule/mdl/mdl_columns.h"
#include "core/molecule/mdl/mdl_keywords.h"
#include "core/molecule/mdl/mdl_reader.h"
#include "core/molecule/mdl/mdl_stereo.h"
#include "core/molecule/mdl/mdl_v2000_properties.h"
#include "core/molecule/mdl/mdl_valence.h"
#include "core/molecule/model/molecule.h"

namespace quorvane {
namespace {

// The charge code is read from column 39 (index 38), so shorter lines cannot be read.
constexpr std::size_t kAtomLineLength = 39;
// Messages of checks on every atom, made once rather than for each line.
const std::string kShortAtomLine =
    "Atom lines are expected to be at least 39 characters long each.";
// Counts come from three-column fields.
constexpr int kLargestCount = 999;

void read_atom_line(const std::string& line, Molecule& molecule, V2000Properties& properties,
                    std::vector<mdl::StatedValence>& stated_valences) {
    // The length is checked first, so the fixed-index reads below stay within the line.
    throw_unless<MdlReaderError>(line.size() >= kAtomLineLength, kShortAtomLine);
    const double x = mdl::column_double(line, 1, 10);
    const double y = mdl::column_double(line, 11, 20);
    mdl::check_v2000_coordinate(x, mdl::column_view(line, 1, 10));
    mdl::check_v2000_coordinate(y, mdl::column_view(line, 11, 20));
    // Column 21-30 is not stored; check_flat only examines it.
    mdl::check_flat(mdl::column_view(line, 21, 30));
    // The symbol is taken from columns 32-34 with trailing blanks removed.
    Atom* atom = molecule.add_atom(mdl::trim_right(mdl::column_field(line, 32, 34)), x, y);

    const unsigned char charge_code = static_cast<unsigned char>(line[38]);
    if (charge_code != '0') {
        check_range<MdlReaderError>(charge_code, '1', '7', "Charge code");
        throw_unless<MdlReaderError>(charge_code != '4', "Radicals are not supported yet.");
        // Codes map to charge 4 - code. Example: '1' gives +3, '3' gives +1, '5' gives -1 and '7'
        // gives -3.
        atom->charge = 4 - (charge_code - '0');
        // Noted so that the first "M  CHG" line can clear it.
        properties.note_block_charge(atom);
    }
    // Only the presence of a mass difference matters: "M  ISO" lines must give the value.
    if (line[35] != '0') {
        properties.note_block_mass(atom);
    }
    if (const auto valence = mdl::v2000_stated_valence(line)) {
        // Stated valences are kept and compared once every charge is known.
        stated_valences.push_back({atom, *valence});
    }
}

void read_bond_line(const std::string& line, Molecule& molecule) {
    const int first = mdl::column_int(line, 1, 3);
    const int second = mdl::column_int(line, 4, 6);
    const int order = mdl::column_int(line, 7, 9);
    const int stereo_code = mdl::column_int(line, 10, 12);
    // Order is checked before the atom numbers are resolved.
    check_range<MdlReaderError>(order, 1, 3, "Bond cardinality");
    Atom* atom1 = mdl::numbered_atom(molecule, first, "Atom number");
    Atom* atom2 = mdl::numbered_atom(molecule, second, "Atom number");
    const mdl::BondStereo stereo = mdl::stereo_from_v2000(stereo_code, order);
    molecule.add_bond(atom1, atom2, order, stereo.stereo)->unknown_geometry =
        stereo.unknown_geometry;
}

bool input_ended(const std::istream& in) {
    return in.eof() || in.fail();
}

}  // namespace

void MdlReader::read_v2000_ctab(std::istream& in, Molecule& molecule, int atom_count,
                                int bond_count) {
    // Atoms are read before bonds, because bond lines name atoms by number.
    check_range<MdlReaderError>(atom_count, 0, kLargestCount, "Atom count");
    check_range<MdlReaderError>(bond_count, 0, kLargestCount, "Bond count");
    start_molecule(molecule);
    V2000Properties properties(molecule);
    std::vector<mdl::StatedValence> stated_valences;
    for (int i = 0; i < atom_count; ++i) {
        read_record("atom", [&] {
            next_line(in);
            read_atom_line(current_line(), molecule, properties, stated_valences);
        });
    }
    for (int i = 0; i < bond_count; ++i) {
        read_record("bond", [&] {
            next_line(in);
            read_bond_line(current_line(), molecule);
        });
    }
    // The property block is optional when input ends after the bond block.
    if (!input_ended(in)) {
        read_v2000_properties(in, properties);
    }
    // check_sgroups must run before make_repeating_groups, which removes the linked S-groups it
    // checks.
    properties.check_sgroups();
    properties.make_repeating_groups();
    expect_end_line();
    properties.check_block_masses();
    mdl::check_rgroups_numbered(molecule);
    // Charges may come from property lines, so valences are compared last.
    mdl::check_stated_valences(stated_valences);
}

void MdlReader::read_v2000_properties(std::istream& in, V2000Properties& properties) {
    while (!input_ended(in)) {
        next_line(in);
        const std::string& line = current_line();
        // Tagged property lines are read or ignored by V2000Properties.
        if (properties.apply(line)) {
            continue;
        }
        const std::string start = line.substr(0, 3);
        if (start == mdl::kAtomValue) {
            continue;
        }
        // These tags take two lines, so the next line is consumed unread.
        if (start == mdl::kAtomAlias || start == mdl::kGroupAbbreviation) {
            next_line(in);  // the alias text or the group's label
            continue;
        }
        // The end line stops the loop; expect_end_line is called afterwards.
        if (line == mdl::kEnd) {
            return;
        }
        throw MdlReaderError("Unsupported property tag or invalid line '" + line + "'");
    }
}

}  // namespace quorvane
