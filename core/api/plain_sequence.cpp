#include "core/api/plain_sequence.h"

#include <array>
#include <cstddef>
#include <limits>

#include "core/api/protein_input.h"
#include "core/protein/residues/residue_table.h"
#include "core/structure/builder/summed_formula.h"

namespace quorvane {
namespace {

constexpr std::string_view kPlainStart = "H-";
constexpr std::string_view kPlainEnd = "-OH";

}  // namespace

std::optional<Formula> plain_hvk_formula(std::string_view text) {
    text.remove_prefix(pasted_text_start(text));
    if (text.size() <= kPlainStart.size() + kPlainEnd.size() || !text.starts_with(kPlainStart) ||
        !text.ends_with(kPlainEnd)) {
        return std::nullopt;
    }
    const std::string_view letters =
        text.substr(kPlainStart.size(), text.size() - kPlainStart.size() - kPlainEnd.size());
    if (letters.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    std::array<int, kResidueCount> counts{};
    for (const char letter : letters) {
        const int number = residue_letter_numbers[static_cast<unsigned char>(letter)];
        if (number == 0) {
            return std::nullopt;
        }
        ++counts[static_cast<std::size_t>(number - 1)];
    }
    Formula formula = plain_chain_formula(counts);
    formula.expand_residue_atoms();
    return formula;
}

}  // namespace quorvane
