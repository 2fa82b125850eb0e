// The V3000 connection table. Each record is read into fresh values, so a
// record never inherits anything from the one before it.

#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "core/molecule/mdl/mdl_columns.h"
#include "core/molecule/mdl/mdl_keywords.h"
#include "core/molecule/mdl/mdl_reader.h"
#include "core/molecule/mdl/mdl_valence.h"
#include "core/molecule/model/molecule.h"
#include "core/base/text_utils.h"

namespace quorvane {
namespace {

std::string v30(std::string_view content) {
    return std::string(mdl::kV30) + std::string(content);
}

std::vector<std::string> split_at_blanks(std::string_view text) {
    std::vector<std::string> tokens;
    std::size_t start = text.find_first_not_of(' ');
    while (start != std::string_view::npos) {
        const std::size_t end = text.find(' ', start);
        tokens.emplace_back(text.substr(start, end - start));
        start = end == std::string_view::npos ? end : text.find_first_not_of(' ', end);
    }
    return tokens;
}

// The fields of a record line after its "M  V30 " prefix.
std::vector<std::string> record_fields(const std::string& line) {
    throw_unless<MdlReaderError>(
        line.starts_with(mdl::kV30),
        "Invalid V3000 line - must start with '" + std::string(mdl::kV30) + "'.");
    return split_at_blanks(std::string_view(line).substr(mdl::kV30.size()));
}

// The whole text after "KEY=" as an integer.
int keyword_value(const std::string& token, std::string_view key) {
    const std::string text = token.substr(key.size());
    const char* cursor = text.c_str();
    const int value = parse_int(cursor);
    throw_unless<MdlReaderError>(*cursor == '\0', "Invalid V3000 value '" + token + "'.");
    return value;
}

void check_sequence_number(const std::string& field, int expected, const std::string& what) {
    throw_unless<MdlReaderError>(
        str2int(field) == expected,
        "Refusing to read V3000 molfile requiring a correspondance matrix for " + what +
            " numbers - this is not supported yet");
}

struct V3000Atom {
    std::string symbol;
    double x = 0;
    double y = 0;
    int charge = 0;
    int isotope = 0;
    std::optional<int> valence;
};

// index type x y z aamap [KEY=value ...]
V3000Atom parse_atom_record(const std::string& line, int number) {
    const std::vector<std::string> fields = record_fields(line);
    throw_unless<MdlReaderError>(fields.size() >= 6,
                                 "A V3000 atom line must hold an index, a symbol, x, y, z and "
                                 "an atom-map number.");
    check_sequence_number(fields[0], number, "atom");
    V3000Atom atom;
    atom.symbol = fields[1];
    atom.x = str2double(fields[2]);
    atom.y = str2double(fields[3]);
    for (std::size_t i = 6; i < fields.size(); ++i) {
        if (fields[i].starts_with(mdl::kChgField)) {
            atom.charge = keyword_value(fields[i], mdl::kChgField);
            check_range<MdlReaderError>(atom.charge, mdl::kLowestCharge, mdl::kHighestCharge,
                                        "Atom charge");
        } else if (fields[i].starts_with(mdl::kMassField)) {
            atom.isotope = keyword_value(fields[i], mdl::kMassField);
        } else if (fields[i].starts_with(mdl::kRadField)) {
            // As in V2000, a radical would silently gain hydrogens.
            throw_unless<MdlReaderError>(keyword_value(fields[i], mdl::kRadField) == 0,
                                         "Radicals are not supported yet.");
        } else if (fields[i].starts_with(mdl::kValField)) {
            atom.valence = mdl::v3000_stated_valence(keyword_value(fields[i], mdl::kValField));
        }
    }
    return atom;
}

struct V3000Bond {
    int order = 0;
    int atom1 = 0;
    int atom2 = 0;
    int stereo = kStereoNone;
};

int v3000_stereo(int code) {
    switch (code) {
        case 0:
            return kStereoNone;
        case 1:
            return kStereoUp;
        case 3:
            return kStereoDown;
        default:
            throw MdlReaderError("Unsupported V3000 stereo code (" + to_string(code) + ").");
    }
}

// index order atom1 atom2 [KEY=value ...]
V3000Bond parse_bond_record(const std::string& line, int number) {
    const std::vector<std::string> fields = record_fields(line);
    throw_unless<MdlReaderError>(
        fields.size() >= 4, "A V3000 bond line must hold an index, an order and two atom numbers.");
    check_sequence_number(fields[0], number, "bond");
    V3000Bond bond;
    bond.order = str2int(fields[1]);
    bond.atom1 = str2int(fields[2]);
    bond.atom2 = str2int(fields[3]);
    for (std::size_t i = 4; i < fields.size(); ++i) {
        if (fields[i].starts_with(mdl::kCfg)) {
            bond.stereo = v3000_stereo(keyword_value(fields[i], mdl::kCfg));
        }
    }
    return bond;
}

void add_bond(const V3000Bond& bond, Molecule& molecule) {
    check_range<MdlReaderError>(bond.order, 1, 3, "Bond cardinality");
    Atom* atom1 = mdl::numbered_atom(molecule, bond.atom1, "Atom number");
    Atom* atom2 = mdl::numbered_atom(molecule, bond.atom2, "Atom number");
    molecule.add_bond(atom1, atom2, bond.order, bond.stereo);
}

}  // namespace

void MdlReader::expect_v30_line(std::istream& in, const std::string& content,
                                const std::string& what) {
    next_line(in);
    throw_unless<MdlReaderError>(current_line() == v30(content),
                                 "Expected V3000 " + what + ", but got '" + current_line() + "'.");
}

void MdlReader::read_v3000_ctab(std::istream& in, Molecule& molecule) {
    expect_v30_line(in, std::string(mdl::kBeginCtab), "CTAB block start");

    next_line(in);
    const std::string counts_start = v30(mdl::kCounts);
    throw_unless<MdlReaderError>(
        current_line().starts_with(counts_start),
        "Expected a V3000 CTAB COUNTS line, but got '" + current_line() + "'.");
    const char* cursor = current_line().c_str() + counts_start.size();
    const int atom_count = parse_int(cursor);
    const int bond_count = parse_int(cursor);
    check_range<MdlReaderError>(atom_count, 0, std::numeric_limits<int>::max(), "Atom count");
    check_range<MdlReaderError>(bond_count, 0, std::numeric_limits<int>::max(), "Bond count");

    start_molecule(molecule);
    std::vector<mdl::StatedValence> stated_valences;
    expect_v30_line(in, std::string(mdl::kBeginAtom), "ATOM block start");
    for (int i = 1; i <= atom_count; ++i) {
        read_record("atom", [&] {
            next_line(in);
            const V3000Atom record = parse_atom_record(current_line(), i);
            Atom* atom = molecule.add_atom(record.symbol, record.x, record.y);
            atom->charge = record.charge;
            atom->isotope = record.isotope;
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
    throw_unless<MdlReaderError>(
        current_line() == v30(mdl::kEndCtab),
        "Expected V3000 CTAB block end, but got '" + current_line() + "'.");
    next_line(in);
    expect_end_line();
    mdl::check_stated_valences(stated_valences);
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
