#pragma once
// The FASTA reader: the first record of a FASTA text as a protein of one chain. FASTA
// carries only a name and one-letter residue codes; the reader is the simplest of the
// sequence file readers, which all follow its pattern: one process-wide object, the stream
// frame for line counting and placed messages, an error class of its own.

#include <istream>
#include <string>
#include <vector>

#include "core/formats/common/sequence_file_reader.h"
#include "core/formats/errors.h"

namespace quorvane {

class Protein;

class FastaReader : public SequenceFileReader<FastaReaderError> {
  public:
    // The process-wide reader; one read at a time.
    static FastaReader& instance();

    // Replaces the protein's content with the first record of the stream: the header line
    // after '>' and its leading blanks is the name, the sequence lines up to an empty line,
    // the next '>' line or the end of input make chain "A" (blanks skipped). A record
    // without residues is refused. Every failure is a FastaReaderError placed at the line
    // concerned: a bad letter's own line, else the line read last.
    void read(std::istream& in, Protein& protein);

  private:
    FastaReader();
    void parse(std::istream& in, Protein& protein);

    // The residue numbers (1..23) of the record's sequence lines; kept from read to read so
    // that reading many records allocates the list once.
    std::vector<unsigned char> residue_numbers_;
};

}  // namespace quorvane
