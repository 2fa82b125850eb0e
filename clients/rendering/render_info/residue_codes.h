#pragma once
// The 23 residues of the pictures: three-letter codes paired by position with the one-letter
// alphabet "ARNDCEQGHILKMFPSTWYVUOX".

#include <string_view>

namespace quorvane::rendering {

inline constexpr int kNoResidue = -1;

// The position of a three-letter code, ignoring letter case; kNoResidue for another text.
int residue_of_code(std::string_view code);
// The position of an upper-case letter of the alphabet; kNoResidue for another character.
int residue_of_letter(char letter);

std::string_view three_letter_code(int residue);
char one_letter_code(int residue);

}  // namespace quorvane::rendering
