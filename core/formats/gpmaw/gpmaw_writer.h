#pragma once
// The GPMAW writer: a protein as a GPMAW sequence file in the layout the GPMAW reader reads
// (see gpmaw_reader.h): the name line, "\SS" lines for bridges and cyclizations, "\MR"
// lines for modified, D-form and free cysteine residues and cycle ends, "\NT" and "\CT"
// lines for terminal modifications and cycle ends, an annotation block with warnings,
// comments and inline definitions, the id and the sequence, 60 characters a line.
//
// What the reader would read differently is refused, never written: a chain without
// residues, a modification name or difference formula over 20 characters, a thioether bond
// at an N-terminal, a cycle end without exactly one reactive site, a comment line that would
// read as an inline-definition marker. Names and comments keep to one line; a name over 59
// bytes is cut to 56 (on a UTF-8 character boundary) and "...".

#include <ostream>

#include "core/base/stream_frame.h"
#include "core/formats/errors.h"

namespace quorvane {

class Protein;

class GpmawWriter : public StreamWriter<GpmawWriterError> {
  public:
    static constexpr std::size_t kMaxFieldLength = 20;
    static constexpr std::size_t kMaxNameLength = 59;
    static constexpr std::size_t kSequenceLineLength = 60;

    // The process-wide writer; one write at a time.
    static GpmawWriter& instance();

    // Writes the whole file or, on a failure, nothing: every failure is a GpmawWriterError.
    void write(const Protein& protein, std::ostream& out);

  private:
    GpmawWriter();
};

}  // namespace quorvane
