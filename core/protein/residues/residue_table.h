#pragma once
// The process-wide look-up of residue numbers by one-letter code, three-letter code and
// residue name. All look-ups are exact and case-sensitive; callers that accept lower-case
// input convert it themselves.

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "core/protein/residues/residue_definitions.h"

namespace quorvane {

// By byte: the residue number of a one-letter code, or 0 for a byte that is none; made at
// compile time from the alphabet, for the readers that look up every letter of long sequences.
inline constexpr std::array<unsigned char, 256> residue_letter_numbers = [] {
    std::array<unsigned char, 256> numbers{};
    for (std::size_t i = 0; i < residue_alphabet.size(); ++i) {
        numbers[static_cast<unsigned char>(residue_alphabet[i])] =
            static_cast<unsigned char>(i + 1);
    }
    return numbers;
}();

class ResidueTable {
  public:
    // Numbers the residues by their position in `alphabet`. ResidueTableError when a
    // definition's letter is not the alphabet character at its position.
    ResidueTable(std::span<const ResidueDefinition> definitions, std::string_view alphabet);

    // ResidueTableError naming the code or name when it is unknown.
    int letter2residue_number(char letter) const;
    // A symbol of length 1 is a one-letter code, of length 3 a three-letter code.
    int symbol2residue_number(std::string_view symbol) const;
    int name2residue_number(std::string_view name) const;

    std::map<char, int> letter_map;
    // letter_map by byte, 0 for no residue.
    std::array<unsigned char, 256> letter_numbers{};
    std::map<std::string, int, std::less<>> three_letter_map;
    std::map<std::string, int, std::less<>> name_map;
};

// The table of the built-in residues; built on first call, retried after a failed build.
const ResidueTable& residue_table();

// ResidueTableError "Unknown residue symbol '...'." for a byte that is no one-letter code.
[[noreturn]] void throw_unknown_residue_letter(char letter);

// Look-ups in residue_table(); the one-letter codes by residue_letter_numbers, which the
// table's own letters equal.
inline int letter2residue_number(char letter) {
    const int number = residue_letter_numbers[static_cast<unsigned char>(letter)];
    if (number == 0) [[unlikely]] {
        throw_unknown_residue_letter(letter);
    }
    return number;
}
// The letter at `at` of a text: a letter that is no one-letter code is named as the user typed
// it, the whole of a character of several bytes ("Unknown residue symbol '\u00C4'.").
int letter2residue_number(std::string_view text, std::size_t at);
int symbol2residue_number(std::string_view symbol);
int name2residue_number(std::string_view name);
// The residue whose D form a UniProt modification name such as "D-alanine" names: "D-" and a
// residue name, exactly; 0 for any other name. UniProt texts read such a name so before they
// try it as a UniProt terminal name.
int dform_name2residue_number(std::string_view name);

}  // namespace quorvane
