#pragma once
// The residue number of a one-letter code by a table made at compile time, for readers that
// look up every letter of long sequences; letters outside the alphabet fail as in the residue
// table.

#include <array>
#include <cstddef>

#include "core/protein/residues/residue_definitions.h"

namespace quorvane {
namespace residue_letters {

// By byte: the residue number, or 0 for a byte that is no one-letter code.
constexpr std::array<unsigned char, 256> make_numbers() {
    std::array<unsigned char, 256> numbers{};
    for (std::size_t i = 0; i < residue_alphabet.size(); ++i) {
        numbers[static_cast<unsigned char>(residue_alphabet[i])] =
            static_cast<unsigned char>(i + 1);
    }
    return numbers;
}

inline constexpr std::array<unsigned char, 256> numbers = make_numbers();

// The residue table's answer for a byte the table above lacks.
int number_from_residue_table(char letter);

}  // namespace residue_letters

// 1..23; ResidueTableError "Unknown residue symbol '...'." for any other byte.
inline int residue_number_of(char letter) {
    const int number = residue_letters::numbers[static_cast<unsigned char>(letter)];
    return number != 0 ? number : residue_letters::number_from_residue_table(letter);
}

}  // namespace quorvane
