/*
 * Maps between the 23 residues' one-letter and three-letter codes through two tables kept in the
 * same order, so a residue is just its index in both. Lookups by code or letter give the index or
 * kNoResidue; lookups by index give the codes back.
 */
#include "clients/rendering/render_info/residue_codes.h"

#include <array>
#include <cctype>

namespace quorvane::rendering {
namespace {

constexpr std::string_view kLetters = "ARNDCEQGHILKMFPSTWYVUOX";
constexpr std::array<std::string_view, 23> kCodes = {
    "Ala", "Arg", "Asn", "Asp", "Cys", "Glu", "Gln", "Gly", "His", "Ile", "Leu", "Lys",
    "Met", "Phe", "Pro", "Ser", "Thr", "Trp", "Tyr", "Val", "Sec", "Pyl", "Xaa"};
// The two tables are paired by index, e.g. 'G' is index 7 and kCodes[7] is "Gly"; this keeps their
// lengths equal.
static_assert(kLetters.size() == kCodes.size());

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Characters are cast to unsigned char because std::tolower is undefined for negative
        // values other than EOF.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

int residue_of_code(std::string_view code) {
    for (std::size_t i = 0; i < kCodes.size(); ++i) {
        // A linear search of 23 entries; "ala", "ALA" and "Ala" all give index 0.
        if (same_ignoring_case(code, kCodes[i])) {
            return static_cast<int>(i);
        }
    }
    return kNoResidue;
}

int residue_of_letter(char letter) {
    // The search is case-sensitive, so a lower-case letter gives kNoResidue.
    const std::size_t found = kLetters.find(letter);
    return found == std::string_view::npos ? kNoResidue : static_cast<int>(found);
}

std::string_view three_letter_code(int residue) {
    // at() throws std::out_of_range for an index outside 0..22, kNoResidue included.
    return kCodes.at(static_cast<std::size_t>(residue));
}

char one_letter_code(int residue) {
    return kLetters.at(static_cast<std::size_t>(residue));
}

}  // namespace quorvane::rendering
