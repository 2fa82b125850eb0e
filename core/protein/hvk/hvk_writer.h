#pragma once
// The HVK writer: a protein as one line of HVK text, in one-letter codes
// ("H-C(1)AK[Acetyl]C(1)-OH") or three-letter codes ("H-Cys(1)-Ala-Lys-..."), followed by its
// name and ID properties and its inline modification definitions. What it writes the HVK
// reader reads back into an equal protein (comments, chain names and unexpressed sequences
// are not part of HVK).

#include <ostream>
#include <string>

namespace quorvane {

class Protein;

struct HvkWriterOptions {
    // Three-letter residue codes ("Ala") instead of one-letter codes ("A").
    bool three_letter_codes = false;
};

// Writes the protein; changes nothing but its crosslink label codes. ProteinError, before
// anything is written, for what HVK cannot express: a chain without residues, a thioether
// bond at an N-terminal, a modification name the reader could not take back (brackets that
// do not balance, a line break or NUL) and an inline modification whose name or structure the
// checks of inline definitions refuse.
void write_hvk(const HvkWriterOptions& options, Protein& protein, std::ostream& out);

// The same text as a string.
std::string hvk_string(const HvkWriterOptions& options, Protein& protein);

// A blank, the key, "=" and the value; a value with white space, a double quote or a NUL is
// written in double quotes with each double quote doubled.
void write_hvk_property(const std::string& key, const std::string& value, std::ostream& out);

}  // namespace quorvane
