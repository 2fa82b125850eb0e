#pragma once
// The GPMAW reader: a GPMAW sequence file as a protein with its name, id, comments, chains,
// residue and terminal modifications, D forms, disulfide bridges, lactam and thioether
// cycles and inline modification definitions.
//
//   Two chains$                       name line, ended by '$'
//   \SS 2 9                           disulfide bridge, or the bond of a cyclization pair
//   \MR 5 C2H2O1 AcK{d}               modified residue: position, difference formula, name
//   \MR 3 -H1 {cyclo1}                one side-chain end of lactam cycle 1
//   \NT 1 C2H2O1 Acetyl               modified N-terminal end (\CT: C-terminal end)
//   \AN ... \END                      annotation block: comments, inline definitions
//   \ID P1                            protein id
//   ACDKCAG-KCCDE*                    sequence; '-' separates chains, '*' ends it
//
// Positions count the sequence text with its chain separators. Fields are separated by
// single blanks. A side-chain cycle end ("-H1" amino or sulfur, "-H1O1" acid or OH) must be
// the one site of that kind that the residue's structure offers (cycle_end_sites.h), the site
// the writer would tag; any other is refused at its line. Names that the registries cannot map are
// collected and reported at the end by a ModificationTranslatorError (see SequenceFileReader),
// before any crosslink is made.

#include <istream>

#include "core/formats/common/sequence_file_reader.h"
#include "core/formats/errors.h"

namespace quorvane {

class Protein;

class GpmawReader : public SequenceFileReader<GpmawReaderError> {
  public:
    // The process-wide reader; one read at a time.
    static GpmawReader& instance();

    // Replaces the protein's content with the GPMAW text of the stream. Every failure is a
    // GpmawReaderError placed at the line concerned; the protein then holds what was read
    // up to the failure.
    void read(std::istream& in, Protein& protein);

  private:
    class Parse;
    friend class Parse;

    GpmawReader();
};

}  // namespace quorvane
