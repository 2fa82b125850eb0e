#pragma once
// The fixed knowledge of the 23 built-in residues: their one-letter codes, three-letter
// codes, names, in-chain masses and L and D structure keys. Everything else in the protein
// model names a residue by its residue number 1..23, the position of its one-letter code in
// `residue_alphabet`; fingerprints, formulas, the structure builder and every file format
// rely on that order.

#include <array>
#include <string>
#include <string_view>

namespace quorvane {

inline constexpr int kResidueCount = 23;
inline constexpr std::string_view residue_alphabet = "ARNDCEQGHILKMFPSTWYVUOX";

// The two residues whose residue pseudo-atoms the structure builder draws with their
// chalcogen as a real atom.
inline constexpr int kCysteine = 5;
inline constexpr int kSelenocysteine = 21;

struct ResidueDefinition {
    char letter;
    // Also the symbol of the residue's pseudo-element in the periodic table.
    std::string_view three_letter_code;
    std::string_view name;  // lower case
    // The residue as it sits in a chain, without water.
    double average_mass;
    // Structure keys (InChIKeys) of the L and the D form.
    std::string_view l_key;
    std::string_view d_key;

    // Glycine and the unknown residue have one key for both forms.
    bool has_d_form() const { return l_key != d_key; }
};

// Indexed by residue number - 1.
extern const std::array<ResidueDefinition, kResidueCount> residue_definitions;

// ResidueTableError unless 1 <= n <= 23.
void check_residue_number(int n);

// The definition of residue number n, checked.
const ResidueDefinition& residue_definition(int n);

// The one-letter code of residue number n, checked.
std::string residue_letter(int n);

}  // namespace quorvane
