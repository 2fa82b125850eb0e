#pragma once
// The binary protein functions, built on the Kivrel notation: codes 3000 (the expression that
// turns the reference into the protein), 3001 (the protein an expression makes of the
// reference) and 3002 (the number of edits between the two).

#include <string>

namespace quorvane {

class Protein;
struct ProteinInput;

// Parses the reference into `reference` and, for 3000 and 3002, the first text into `input`
// (molfiles mapped onto their proteins); for 3001 the first text is the expression, applied to
// the reference protein. `parameter` (may be null): the writer options of 3000.
std::string run_binary_protein_func(const std::string& text, const std::string& reference_text,
                                    int code, const char* parameter, ProteinInput& input,
                                    ProteinInput& reference);

// 3000: the expression with the options of the parameter bytes: '*' the reference named "*",
// 'L' chain letters in every locant, 'D' deleted residues listed; blanks are skipped.
std::string kivrel_diff_text(const char* parameter, const Protein& protein,
                             const Protein& reference);

// 3002: the number of edits, "-1" when the proteins have nothing in common, "-2" when their
// chain counts differ.
std::string kivrel_distance(const Protein& protein, const Protein& reference);

}  // namespace quorvane
