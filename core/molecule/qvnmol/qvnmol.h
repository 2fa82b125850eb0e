#pragma once
// The binary molecule format "QVNM": a compact encoding of a molecule's atoms,
// bonds, R-group atoms, attachment points, charges, isotopes and repeating
// groups. Names, comments, the chiral flag, abbreviations, annotations and
// highlights are not carried.

#include <iosfwd>

namespace quorvane {

class Molecule;

// Writes the molecule. QvnMolWriterError for a value that does not fit its field
// and for a failed stream; the stream then holds a partial blob to discard.
void write_qvnmol(const Molecule& molecule, std::ostream& out);

// Replaces the molecule's contents with the one read from the stream, consuming
// it up to and including the end byte. Any input either gives a molecule or a
// QvnMolReaderError; input failing the header check leaves the molecule as it
// was, a later failure leaves what was read until then. The chiral flag is kept.
void read_qvnmol(std::istream& in, Molecule& molecule);

}  // namespace quorvane
