#include "core/molecule/mdl/mdl_reader.h"

#include "core/molecule/mdl/mdl_columns.h"
#include "core/molecule/mdl/mdl_keywords.h"
#include "core/molecule/model/molecule.h"

namespace quorvane {
namespace {

// Handed to the StreamReader base as the refusal for a stream that is already failed; the tests
// expect this message without a line number.
const std::string kStreamNotOpen = "Input mol stream is not open";
// The length must match exactly, so a counts line with one trailing blank (40 characters) is
// refused like one of 38.
constexpr std::size_t kCountsLineLength = 39;

}  // namespace

MdlReader::MdlReader() : StreamReader<MdlReaderError>(kStreamNotOpen) {}

MdlReader& MdlReader::instance() {
    // A function-local static is built once, on first use. Its header members carry over from one
    // read to the next.
    static MdlReader reader;
    return reader;
}

void MdlReader::read(std::istream& in, Molecule& molecule) {
    begin_read(in);
    read_molfile(in, molecule);
}

void MdlReader::read(std::istream& in, Molecule& molecule, const std::string& file_name,
                     std::uint32_t lines_before) {
    begin_read(in, file_name, lines_before);
    read_molfile(in, molecule);
}

void MdlReader::read_molfile(std::istream& in, Molecule& molecule) {
    run_guarded([&] { parse_molfile(in, molecule); });
}

void MdlReader::parse_molfile(std::istream& in, Molecule& molecule) {
    next_line(in);
    // The name must be copied before the next next_line call, which replaces current_line().
    header_name_ = current_line();
    next_line(in);  // program line: who wrote the file and when
    next_line(in);
    header_comment_ = current_line();

    next_line(in);
    const std::string counts = current_line();
    // The length check comes before counts[14] and the columns 35-39 read below, so neither can
    // run past the line.
    throw_unless<MdlReaderError>(counts.size() == kCountsLineLength,
                                 "Invalid header line - must be 39 characters long.");
    const int atom_count = mdl::column_int(counts, 1, 3);
    const int bond_count = mdl::column_int(counts, 4, 6);
    // Index 14 is column 15, the chiral flag. Any character but '0' or '1', a blank included, is
    // refused.
    const char chiral = counts[14];
    throw_unless<MdlReaderError>(chiral == '0' || chiral == '1',
                                 "Invalid chiral flag (must be '0' or '1').");
    molecule.chiral = chiral == '1';

    // Columns 35-39 are the last five characters of the 39, which the length check has already
    // made sure of.
    const std::string version = mdl::column_field(counts, 35, 39);
    if (version == mdl::kV2000) {
        read_v2000_ctab(in, molecule, atom_count, bond_count);
    } else if (version == mdl::kV3000) {
        // A V3000 file gives its counts in its own COUNTS line, so the V2000 counts must both be
        // 0; each count that is not 0 gets its own message.
        throw_unless<MdlReaderError>(atom_count == 0,
                                     "Invalid V3000 file - V2000 atom count must be zero.");
        throw_unless<MdlReaderError>(bond_count == 0,
                                     "Invalid V3000 file - V2000 bond count must be zero.");
        read_v3000_ctab(in, molecule);
    } else {
        throw MdlReaderError("Not an MDL " + std::string(mdl::kV2000) + " or " +
                             std::string(mdl::kV3000) + " file");
    }
}

void MdlReader::start_molecule(Molecule& molecule) const {
    // Clearing first drops whatever the molecule held before, and only then are the header's name
    // and comment set.
    molecule.clear();
    molecule.set_name(header_name_);
    molecule.set_comment(header_comment_);
}

void MdlReader::expect_end_line() const {
    // The match is exact, so "M  END " with a trailing blank fails. The lambda builds the message
    // only when the check fails.
    throw_unless<MdlReaderError>(current_line() == mdl::kEnd, [&] {
        return "Missing '" + std::string(mdl::kEnd) + "' at end - instead found '" +
               current_line() + "'";
    });
}

}  // namespace quorvane
