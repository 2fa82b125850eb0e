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
// The shortest text that the input detection reads at all.
constexpr std::size_t kShortestInput = 3;

// A line as the line reader leaves it: without one carriage return at its end, then one at
// its start.
std::string_view stripped_line(std::string_view line) {
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    if (line.starts_with('\r')) {
        line.remove_prefix(1);
    }
    return line;
}

// Appends the line's letters, blanks left out; false at a byte that is no one-letter code.
bool append_letters(std::string_view line, std::string& sequence) {
    for (const char letter : line) {
        if (letter == ' ') {
            continue;
        }
        if (residue_letter_numbers[static_cast<unsigned char>(letter)] == 0) {
            return false;
        }
        sequence += letter;
    }
    return true;
}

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

bool plain_fasta_sequence(std::string_view text, std::string& sequence) {
    if (text.size() < kShortestInput) {
        return false;
    }
    text.remove_prefix(pasted_text_start(text));
    if (!text.starts_with('>')) {
        return false;
    }
    sequence.clear();
    // The record's lines follow its header up to an empty line, the next header or the end.
    std::size_t start = text.find('\n');
    while (start != std::string_view::npos && ++start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line = stripped_line(text.substr(start, end - start));
        if (line.empty() || line.front() == '>') {
            break;
        }
        if (!append_letters(line, sequence)) {
            return false;
        }
        start = end;
    }
    return !sequence.empty();
}

}  // namespace quorvane
