#include "core/formats/fasta/fasta_reader.h"

#include <string>
#include <vector>

#include "core/protein/model/protein.h"
#include "core/protein/residues/residue_table.h"

namespace quorvane {
namespace {

const std::string kStreamNotOpen = "Input fasta stream is not open";
constexpr char kHeaderMark = '>';

}  // namespace

FastaReader::FastaReader() : SequenceFileReader<FastaReaderError>(kStreamNotOpen) {}

FastaReader& FastaReader::instance() {
    static FastaReader reader;
    return reader;
}

void FastaReader::read(std::istream& in, Protein& protein) {
    begin_sequence_read(in);
    run_guarded([&] { parse(in, protein); });
}

void FastaReader::parse(std::istream& in, Protein& protein) {
    protein.clear();
    next_line(in);
    const std::string& header = current_line();
    throw_unless<FastaReaderError>(!header.empty() && header[0] == kHeaderMark, [&] {
        return std::string("FASTA files must start with an '") + kHeaderMark + "' character.";
    });
    const std::size_t name_start = header.find_first_not_of(' ', 1);
    if (name_start != std::string::npos) {
        protein.name.assign(header, name_start);
    }

    // Each letter is looked up once, on its own line, so that a bad letter is reported there.
    std::vector<unsigned char>& numbers = residue_numbers_;
    numbers.clear();
    next_line(in);
    while (!in.fail() && !current_line().empty() && current_line()[0] != kHeaderMark) {
        const std::string& line = current_line();
        for (std::size_t at = 0; at < line.size(); ++at) {
            if (line[at] != ' ') {
                numbers.push_back(static_cast<unsigned char>(letter2residue_number(line, at)));
            }
        }
        next_line(in);
    }
    // A protein without residues has no chemistry to state (its InChI would be empty). The
    // record is placed at its header line.
    if (numbers.empty()) {
        set_line_count(1);
        throw FastaReaderError("The FASTA record holds no residues.");
    }
    Chain* chain = protein.add_chain("A", numbers.size());
    for (const unsigned char number : numbers) {
        chain->add_residue(number);
    }
}

}  // namespace quorvane
