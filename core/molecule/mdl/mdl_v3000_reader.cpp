// The V3000 connection table. Each record is read into fresh values, so a
// record never inherits anything from the one before it.

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "core/base/text_utils.h"
#include "core/molecule/mdl/mdl_columns.h"
#include "core/molecule/mdl/mdl_keywords.h"
#include "core/molecule/mdl/mdl_reader.h"
#include "core/molecule/mdl/mdl_stereo.h"
#include "core/molecule/mdl/mdl_valence.h"
#include "core/molecule/model/molecule.h"

namespace quorvane {
namespace {

// Messages of checks on every record, made once rather than for each line.
const std::string kShortAtomRecord =
    "A V3000 atom line must hold an index, a symbol, x, y, z and an atom-map number.";
const std::string kShortBondRecord =
    "A V3000 bond line must hold an index, an order and two atom numbers.";

std::string v30(std::string_view content) {
    return std::string(mdl::kV30) + std::string(content);
}

// The blank-separated fields of a record line after its "M  V30 " prefix, taken one at a
// time: records are read by the thousand, so nothing is copied.
class RecordFields {
  public:
    explicit RecordFields(std::string_view line) {
        throw_unless<MdlReaderError>(line.starts_with(mdl::kV30), [] {
            return "Invalid V3000 line - must start with '" + std::string(mdl::kV30) + "'.";
        });
        rest_ = line.substr(mdl::kV30.size());
    }

    // The next field; false after the last.
    bool next(std::string_view& field) {
        const std::size_t start = rest_.find_first_not_of(' ');
        if (start == std::string_view::npos) {
            rest_ = {};
            return false;
        }
        const std::size_t end = std::min(rest_.find(' ', start), rest_.size());
        field = rest_.substr(start, end - start);
        rest_.remove_prefix(end);
        return true;
    }

    // Fills all the fields given, in order; false when the line has fewer.
    template <class... Fields>
    bool take(Fields&... fields) {
        return (next(fields) && ...);
    }

    // The text from the field read last on, for values that hold blanks.
    std::string_view from(std::string_view field) const {
        return std::string_view(field.data(), rest_.data() + rest_.size() - field.data());
    }

  private:
    std::string_view rest_;
};

// The whole text after "KEY=" as an integer.
int keyword_value(std::string_view token, std::string_view key) {
    const char* cursor = token.data() + key.size();
    const char* const end = token.data() + token.size();
    const int value = parse_int(cursor, end);
    // A NUL ends the value, as it always has.
    throw_unless<MdlReaderError>(cursor == end || *cursor == '\0', [&] {
        return "Invalid V3000 value '" + std::string(token) + "'.";
    });
    return value;
}

void check_sequence_number(std::string_view field, int expected, const char* what) {
    throw_unless<MdlReaderError>(str2int(field) == expected, [&] {
        return "Refusing to read V3000 molfile requiring a correspondance matrix for " +
               std::string(what) + " numbers - this is not supported yet";
    });
}

// "RGROUPS=(1 n)": the one R-group of an R atom. The value runs to its closing parenthesis,
// across blanks.
int rgroup_value(std::string_view text) {
    const std::string_view list = text.substr(mdl::kRgroupsField.size());
    const char* cursor = list.data();
    const char* const end = list.data() + list.size();
    auto refuse = [&] {
        const std::size_t close = text.find(')');
        const std::string_view shown =
            close == std::string_view::npos ? text : text.substr(0, close + 1);
        return MdlReaderError("Unsupported V3000 R-group list '" + std::string(shown) +
                              "'. An R atom belongs to exactly one R-group.");
    };
    if (cursor == end || *cursor != '(') {
        throw refuse();
    }
    ++cursor;
    if (parse_int(cursor, end) != 1) {
        throw refuse();
    }
    const int rgroup = parse_int(cursor, end);
    while (cursor != end && *cursor == ' ') {
        ++cursor;
    }
    if (cursor == end || *cursor != ')') {
        throw refuse();
    }
    return rgroup;
}

struct V3000Atom {
    std::string_view symbol;
    double x = 0;
    double y = 0;
    int charge = 0;
    int isotope = 0;
    std::optional<int> rgroup;
    std::optional<int> valence;
};

// index type x y z aamap [KEY=value ...]
V3000Atom parse_atom_record(std::string_view line, int number, bool written_as_v2000) {
    RecordFields fields(line);
    std::string_view index, symbol, x, y, z, map;
    throw_unless<MdlReaderError>(fields.take(index, symbol, x, y, z, map), kShortAtomRecord);
    check_sequence_number(index, number, "atom");
    V3000Atom atom;
    atom.symbol = symbol;
    atom.x = str2double(x);
    atom.y = str2double(y);
    if (written_as_v2000) {
        mdl::check_v2000_coordinate(atom.x, x);
        mdl::check_v2000_coordinate(atom.y, y);
    }
    mdl::check_flat(z);
    std::string_view field;
    while (fields.next(field)) {
        if (field.starts_with(mdl::kChgField)) {
            atom.charge = keyword_value(field, mdl::kChgField);
            check_range<MdlReaderError>(atom.charge, mdl::kLowestCharge, mdl::kHighestCharge,
                                        "Atom charge");
        } else if (field.starts_with(mdl::kMassField)) {
            atom.isotope = keyword_value(field, mdl::kMassField);
            check_range<MdlReaderError>(atom.isotope, 0, mdl::kLargestMassNumber,
                                        "Atom mass number");
        } else if (field.starts_with(mdl::kRadField)) {
            // As in V2000, a radical would silently gain hydrogens.
            throw_unless<MdlReaderError>(keyword_value(field, mdl::kRadField) == 0,
                                         "Radicals are not supported yet.");
        } else if (field.starts_with(mdl::kValField)) {
            atom.valence = mdl::v3000_stated_valence(keyword_value(field, mdl::kValField));
        } else if (field.starts_with(mdl::kRgroupsField)) {
            // The writer writes R-group atoms only in V2000.
            throw_unless<MdlReaderError>(written_as_v2000,
                                         "R-group atoms are only supported in molecules of fewer "
                                         "than 1000 atoms and bonds.");
            atom.rgroup = rgroup_value(fields.from(field));
        } else if (field.starts_with(mdl::kAttchptField)) {
            // Passed over, the structure would lose its joins without a word.
            throw MdlReaderError("V3000 attachment points ('" + std::string(field) +
                                 "') are not read; give them in the V2000 form, as an '" +
                                 std::string(mdl::kApo) + "' line.");
        }
    }
    return atom;
}

struct V3000Bond {
    int order = 0;
    int atom1 = 0;
    int atom2 = 0;
    int cfg = 0;  // the CFG code as the file gives it
};

// index order atom1 atom2 [KEY=value ...]
V3000Bond parse_bond_record(std::string_view line, int number) {
    RecordFields fields(line);
    std::string_view index, order, atom1, atom2;
    throw_unless<MdlReaderError>(fields.take(index, order, atom1, atom2), kShortBondRecord);
    check_sequence_number(index, number, "bond");
    V3000Bond bond;
    bond.order = str2int(order);
    bond.atom1 = str2int(atom1);
    bond.atom2 = str2int(atom2);
    std::string_view field;
    while (fields.next(field)) {
        if (field.starts_with(mdl::kCfg)) {
            bond.cfg = keyword_value(field, mdl::kCfg);
        }
    }
    return bond;
}

void add_bond(const V3000Bond& bond, Molecule& molecule) {
    check_range<MdlReaderError>(bond.order, 1, 3, "Bond cardinality");
    Atom* atom1 = mdl::numbered_atom(molecule, bond.atom1, "Atom number");
    Atom* atom2 = mdl::numbered_atom(molecule, bond.atom2, "Atom number");
    const mdl::BondStereo stereo = mdl::stereo_from_v3000(bond.cfg, bond.order);
    molecule.add_bond(atom1, atom2, bond.order, stereo.stereo)->unknown_geometry =
        stereo.unknown_geometry;
}

}  // namespace

void MdlReader::expect_v30_line(std::istream& in, const std::string& content,
                                const std::string& what) {
    next_line(in);
    throw_unless<MdlReaderError>(current_line() == v30(content), [&] {
        return "Expected V3000 " + what + ", but got '" + current_line() + "'.";
    });
}

void MdlReader::read_v3000_ctab(std::istream& in, Molecule& molecule) {
    expect_v30_line(in, std::string(mdl::kBeginCtab), "CTAB block start");

    next_line(in);
    const std::string counts_start = v30(mdl::kCounts);
    throw_unless<MdlReaderError>(current_line().starts_with(counts_start), [&] {
        return "Expected a V3000 CTAB COUNTS line, but got '" + current_line() + "'.";
    });
    const char* cursor = current_line().c_str() + counts_start.size();
    const int atom_count = parse_int(cursor);
    const int bond_count = parse_int(cursor);
    check_range<MdlReaderError>(atom_count, 0, std::numeric_limits<int>::max(), "Atom count");
    check_range<MdlReaderError>(bond_count, 0, std::numeric_limits<int>::max(), "Bond count");

    start_molecule(molecule);
    // A smaller molecule goes back out as V2000, whose coordinate fields have a width.
    const bool written_as_v2000 = static_cast<std::size_t>(atom_count) < mdl::kFirstV3000Count &&
                                  static_cast<std::size_t>(bond_count) < mdl::kFirstV3000Count;
    std::vector<mdl::StatedValence> stated_valences;
    expect_v30_line(in, std::string(mdl::kBeginAtom), "ATOM block start");
    for (int i = 1; i <= atom_count; ++i) {
        read_record("atom", [&] {
            next_line(in);
            const V3000Atom record = parse_atom_record(current_line(), i, written_as_v2000);
            Atom* atom = molecule.add_atom(std::string(record.symbol), record.x, record.y);
            atom->charge = record.charge;
            atom->isotope = record.isotope;
            if (record.rgroup) {
                molecule.add_rgroup_atom(*record.rgroup, atom, false);
            }
            if (record.valence) {
                stated_valences.push_back({atom, *record.valence});
            }
        });
    }
    expect_v30_line(in, std::string(mdl::kEndAtom), "ATOM block end");

    // Required even without bonds.
    expect_v30_line(in, std::string(mdl::kBeginBond), "BOND block start");
    for (int j = 1; j <= bond_count; ++j) {
        read_record("bond", [&] {
            next_line(in);
            add_bond(parse_bond_record(current_line(), j), molecule);
        });
    }
    expect_v30_line(in, std::string(mdl::kEndBond), "BOND block end");

    next_line(in);
    skip_v30_blocks(in);
    throw_unless<MdlReaderError>(current_line() == v30(mdl::kEndCtab), [&] {
        return "Expected V3000 CTAB block end, but got '" + current_line() + "'.";
    });
    next_line(in);
    expect_end_line();
    mdl::check_stated_valences(stated_valences);
    mdl::check_rgroups_numbered(molecule);
}

// S-groups, collections and 3D objects are passed over unread.
void MdlReader::skip_v30_blocks(std::istream& in) {
    const std::string begin = v30(mdl::kBegin);
    while (current_line().starts_with(begin)) {
        const std::string end_line = v30(mdl::kEndWord) + current_line().substr(begin.size());
        do {
            next_line(in);
        } while (mdl::trim_right(current_line()) != end_line);
        next_line(in);
    }
}

}  // namespace quorvane
