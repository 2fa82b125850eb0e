#pragma once
// The HELM writer: a protein in HELM notation, one simple polymer "PEPTIDE<n>{A.C.D}" per
// chain, a connection for every cyclic chain (last residue R2 to first residue R1) and every
// disulfide bridge (R3 to R3), then the empty polymer-group, attribute and annotation
// sections: "PEPTIDE1{A.C.D}|PEPTIDE2{C.G}$PEPTIDE1,PEPTIDE2,2:R3-1:R3$$$".
//
// HELM here carries the residue sequence, cyclic chains and disulfide bridges only: residue
// and terminal modifications, D forms, lactam and thioether cycles, names, comments and
// inline definitions are left out, and modified or D residues are written as their plain
// one-letter codes. The text is one line without a line break (HELM allows none).

#include <ostream>
#include <string>

namespace quorvane {

class Protein;

// Checks first, so that a refused protein leaves nothing written: ProteinError for a chain
// without residues (a HELM polymer needs a monomer), ResidueTableError for a residue number
// outside the residue table. A protein without chains writes nothing.
void write_helm(const Protein& protein, std::ostream& out);

// The same text as a string.
std::string helm_string(const Protein& protein);

}  // namespace quorvane
