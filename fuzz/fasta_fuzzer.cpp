// FASTA text comes from downloads and pastes: any input must give a protein or a
// FastaReaderError. A protein that was read writes, reads back with the same name and
// sequence, and writes the same text again.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/formats/fasta/fasta_reader.h"
#include "core/formats/fasta/fasta_writer.h"
#include "core/protein/model/protein.h"
#include "core/protein/texts/protein_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    quorvane::Protein protein;
    std::istringstream in(text);
    try {
        quorvane::FastaReader::instance().read(in, protein);
    } catch (const quorvane::FastaReaderError&) {
        return 0;
    }
    // The sequence survives a round trip; the name settles after one (a FASTA name cannot
    // begin with a blank or hold a line break).
    quorvane::Protein back;
    quorvane::Protein twice;
    std::string texts[2];
    for (int round = 0; round < 2; ++round) {
        std::ostringstream out;
        quorvane::FastaWriter::instance().write(out, round == 0 ? protein : back);
        texts[round] = out.str();
        std::istringstream again(texts[round]);
        quorvane::FastaReader::instance().read(again, round == 0 ? back : twice);
    }
    if (quorvane::full_sequence(back) != quorvane::full_sequence(protein) ||
        twice.name != back.name ||
        quorvane::full_sequence(twice) != quorvane::full_sequence(back)) {
        __builtin_trap();
    }
    std::ostringstream third;
    quorvane::FastaWriter::instance().write(third, twice);
    if (third.str() != texts[1]) {
        __builtin_trap();
    }
    return 0;
}
