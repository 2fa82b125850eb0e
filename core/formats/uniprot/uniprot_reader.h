#pragma once
// The UniProt flat-file reader: the first entry of a UniProt knowledge-base text as a
// protein. The entry name becomes the id, the "DE" lines the name, the "CC" lines the
// comments (and the inline modification definitions between their markers), the CHAIN
// (else PEPTIDE) features cut the sequence into chains with their unexpressed parts, and
// the DISULFID, MOD_RES and CROSSLNK features add bridges, residue and terminal
// modifications, D forms and cycles. Feature lines are read in the layout with fixed
// columns: key 6-13, from 15-20, to 22-27, description from 35, continued on lines whose
// columns 6-29 are blank:
//
//   FT   CHAIN         1     30       Insulin A chain.
//   FT   DISULFID      6     11
//   FT   MOD_RES       1      1       N-acetylglycine.
//   FT   CROSSLNK     12     20       Cyclization. /EndpointOne=Terminal
//
// A MOD_RES name, and a CROSSLNK type, is the text before a ';', after which UniProt qualifies
// it ("Phosphoserine; by CK2."), without an evidence note of older entries (" (By similarity)",
// " (Probable)", " (Potential)"). Two notes limit a MOD_RES or CROSSLNK: one that holds only in a
// variant ("N-acetylalanine; in variant Raleigh.") is skipped, as it is not about the entry's
// sequence; of alternatives at one position ("N6-acetyllysine; alternate." beside
// "N6-succinyllysine; alternate." and an isopeptide bond to ubiquitin "...; alternate.") the
// first is taken and the others are skipped, as the model holds one modification a residue.
// A disulfide bond to another protein (one cysteine as both ends) and unknown positions
// ("?") are refused with their own messages.
//
// The layout UniProt writes since 2019 (locations like "1..246" from column 22 and "/note="
// qualifier lines) is refused as a whole. Other feature keys are ignored whole. Names that
// the registries cannot map are reported at the end (see SequenceFileReader).

#include <istream>

#include "core/formats/common/sequence_file_reader.h"
#include "core/formats/errors.h"

namespace quorvane {

class Protein;

class UniprotReader : public SequenceFileReader<UniprotReaderError> {
  public:
    // The process-wide reader; one read at a time.
    static UniprotReader& instance();

    // Replaces the protein's content with the first entry of the stream and leaves the
    // stream after its "//" line. Every failure is a UniprotReaderError placed at the line
    // concerned; the protein then holds what was read up to the failure.
    void read(std::istream& in, Protein& protein);

  private:
    class Parse;
    friend class Parse;

    UniprotReader();
};

}  // namespace quorvane
