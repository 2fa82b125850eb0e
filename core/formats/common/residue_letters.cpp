#include "core/formats/common/residue_letters.h"

#include <array>
#include <cstddef>

#include "core/protein/residues/residue_definitions.h"
#include "core/protein/residues/residue_table.h"

namespace quorvane {
namespace {

// By byte: the residue number, or 0 for a byte that is no one-letter code.
std::array<int, 256> make_numbers() {
    std::array<int, 256> numbers{};
    for (std::size_t i = 0; i < residue_alphabet.size(); ++i) {
        numbers[static_cast<unsigned char>(residue_alphabet[i])] = static_cast<int>(i) + 1;
    }
    return numbers;
}

}  // namespace

int residue_number_of(char letter) {
    static const std::array<int, 256> numbers = make_numbers();
    const int number = numbers[static_cast<unsigned char>(letter)];
    // The residue table gives the refusal its message.
    return number != 0 ? number : letter2residue_number(letter);
}

}  // namespace quorvane
