#pragma once
// The mass functions of a protein argument, codes 2000 to 2002.

namespace quorvane {

struct ProteinInput;

// 2000: the average mass of the bare sequence (every chain with its unexpressed parts, plus one
// water); 2001 and 2002: the average and monoisotopic mass of the whole structure. A molfile
// argument is mapped onto its protein for 2000 and weighed as it stands otherwise.
double run_protein_mw_func(ProteinInput& input, int code);

}  // namespace quorvane
