#pragma once
// Substructure queries that the client tests and the screenshot programs search with.

namespace quorvane::client {

// P(=O)(O)(O)O, the phosphate of phosphorylated residues.
inline constexpr char kPhosphateQuery[] =
    "phosphate\n\n\n  5  4  0  0  0  0  0  0  0  0999 V2000\n"
    "    1.2990    0.7500    0.0000 P   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    2.5981    1.5000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    2.0490   -0.5490    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.5490    2.0490    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  2  0\n  1  3  1  0\n  1  4  1  0\n  1  5  1  0\nM  END\n";

}  // namespace quorvane::client
