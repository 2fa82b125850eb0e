#pragma once
// Protein arguments of the exported functions: a protein as HVK, FASTA, GPMAW or UniProt text,
// or as an MDL molfile. The format is guessed from the first characters; the readers of the
// candidates are tried in a fixed order until one takes the text. When the text names
// modifications that the registry lacks, they are loaded from the modification database and
// the text is read once more.

#include <string_view>

#include "core/molecule/model/molecule.h"
#include "core/protein/model/protein.h"

namespace quorvane {

struct ProteinInput {
    // Before a read the candidates of detection; after a successful read exactly the format
    // read.
    bool is_hvk = false;
    bool is_fasta = false;
    bool is_gpmaw = false;
    bool is_uniprot = false;
    bool is_molfile = false;
    // Read from a sequence format, or mapped from the molfile's structure on request.
    Protein protein;
    // The structure of a molfile; empty for the other formats.
    Molecule molecule;

    void clear_flags();
};

// Where the text of a format that is pasted from editors starts (HVK, FASTA, UniProt): after
// a UTF-8 byte-order mark and after leading blanks, tabs and line breaks.
std::size_t pasted_text_start(std::string_view text);

// Sets the candidate flags (several may be set). ProteinParseError for a text shorter than 3
// bytes.
void detect_input_format(std::string_view text, ProteinInput& input);

// Reads the text with the first candidate's reader: HVK, FASTA, GPMAW, UniProt, then molfile.
// A reader that fails makes way for the next candidate, unless it failed on a modification
// name the registry lacks: then the flags are left at that format and its error passes on.
// When no candidate is left the last reader's error passes on; ProteinParseError when there was
// none. The list of unmapped names is emptied before each reader.
void read_protein_input(std::string_view text, ProteinInput& input);

// Empties the input and fills it from the text, as a plain molfile when as_molfile is set,
// else by detection and read_protein_input. Names that a reader could not map are loaded from
// the modification database, and the text is read again with the format found.
void parse_protein_input(std::string_view text, ProteinInput& input, bool as_molfile);

// Maps the input's structure onto its protein (the fragment finder); the modification database
// is asked for the structures the registry does not know.
void map_structure_onto_protein(ProteinInput& input);

}  // namespace quorvane
