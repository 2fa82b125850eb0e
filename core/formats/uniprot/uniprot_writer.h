#pragma once
// The UniProt flat-file writer: a protein as one entry in the layout the UniProt reader
// reads (see uniprot_reader.h): "ID" and "DE" lines, "CC" comment lines with the inline
// modification definitions between their markers, CHAIN, DISULFID, CROSSLNK, MOD_RES and
// NON_STD features, the "SQ" line with length and average mass, the sequence in groups of
// ten and "//".
//
// What the reader would read differently is refused, never written: a chain without
// residues, a position beyond the six columns of a feature line, a comment line that would
// read as an inline-definition marker. Terminal modifications go through the UniProt
// terminal names of the default registry where that is unambiguous, else through
// "/N-terminal=" and "/C-terminal=" qualifiers; cycle ends on a one-residue chain name their
// end. Descriptions over 40 characters continue on further lines, cut between words only.

#include <cstddef>
#include <ostream>

#include "core/base/stream_frame.h"
#include "core/formats/errors.h"

namespace quorvane {

class Protein;

class UniprotWriter : public StreamWriter<UniprotWriterError> {
  public:
    static constexpr int kMaxPosition = 999999;
    static constexpr std::size_t kDescriptionWidth = 40;

    // The process-wide writer; one write at a time.
    static UniprotWriter& instance();

    // Writes the whole entry or, on a failure, nothing: every failure is a
    // UniprotWriterError.
    void write(const Protein& protein, std::ostream& out);

  private:
    UniprotWriter();
};

}  // namespace quorvane
