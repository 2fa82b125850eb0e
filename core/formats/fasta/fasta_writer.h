#pragma once
// The FASTA writer: a protein of one chain as one FASTA record, the name on the header line
// and the residue codes, 60 a line. FASTA carries no chemistry: modifications, D forms,
// crosslinks and cyclic chains are not written. A protein of several chains, or of none or
// no residues, is refused: its record would read back as another molecule, or not at all.

#include <ostream>

#include "core/base/stream_frame.h"
#include "core/formats/errors.h"

namespace quorvane {

class Protein;

class FastaWriter : public StreamWriter<FastaWriterError> {
  public:
    static constexpr int kResiduesPerLine = 60;

    // The process-wide writer; one write at a time.
    static FastaWriter& instance();

    // Writes '>', the name (line breaks become blanks, leading blanks are left out, and
    // "Untitled" stands for a name that is then empty) and the sequence lines. Every failure
    // is a FastaWriterError.
    void write(std::ostream& out, const Protein& protein);

  private:
    FastaWriter();
    void write_record(std::ostream& out, const Protein& protein) const;
    static void check_writable(const Protein& protein);
};

}  // namespace quorvane
