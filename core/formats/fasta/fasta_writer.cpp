#include "core/formats/fasta/fasta_writer.h"

#include <cstddef>
#include <string>

#include "core/formats/common/format_text.h"
#include "core/protein/model/protein.h"
#include "core/protein/residues/residue_definitions.h"

namespace quorvane {
namespace {

const std::string kStreamNotOpen = "Output fasta stream is not open";
const std::string kUntitled = "Untitled";

}  // namespace

FastaWriter::FastaWriter() : StreamWriter<FastaWriterError>(kStreamNotOpen) {}

FastaWriter& FastaWriter::instance() {
    static FastaWriter writer;
    return writer;
}

void FastaWriter::write(std::ostream& out, const Protein& protein) {
    begin_write(out);
    run_guarded([&] { write_record(out, protein); });
}

void FastaWriter::write_record(std::ostream& out, const Protein& protein) const {
    // As the reader will take it back: on one line, without leading blanks.
    std::string name = one_line(protein.name);
    name.erase(0, name.find_first_not_of(' '));
    check_writable(protein);
    out << '>' << (name.empty() ? kUntitled : name) << '\n';
    std::size_t count = 0;
    for (const auto& residue : protein.chains().front()->residues()) {
        check_residue_number(residue->residue_number());
        out << residue_alphabet[static_cast<std::size_t>(residue->residue_number() - 1)];
        if (++count % kResiduesPerLine == 0) {
            out << '\n';
        }
    }
    if (count % kResiduesPerLine != 0) {
        out << '\n';
    }
}

// A record is one chain of at least one residue, as the reader takes it: the chains of a
// longer protein would read back run together, as another molecule.
void FastaWriter::check_writable(const Protein& protein) {
    const std::size_t chains = protein.chains().size();
    throw_unless<FastaWriterError>(chains <= 1, [&] {
        return "FASTA cannot state a protein of more than one chain: this one has " +
               std::to_string(chains) + " chains.";
    });
    throw_unless<FastaWriterError>(chains == 1 && !protein.chains().front()->residues().empty(),
                                   "FASTA cannot state a protein without residues.");
}

}  // namespace quorvane
