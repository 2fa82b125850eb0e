/*
 * Stores protein fingerprints as 529 bits packed into nine 64-bit words, with bit b in word b /
 * 64. set and test check the range, while text, from_text and fingerprint_similarity work on the
 * words directly. protein_fingerprint feeds residue-number pairs through pair_bit into set.
 * Similarity is the Tanimoto coefficient, counted word by word with popcount.
 */
#include "core/protein/fingerprint/protein_fingerprint.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "core/base/text_utils.h"
#include "core/protein/errors.h"
#include "core/protein/model/protein.h"

namespace quorvane {
namespace {

// Example: bit 300 lies in word 4 at position 300 % 64 = 44.
std::size_t word_of(int bit) {
    return static_cast<std::size_t>(bit / 64);
}

std::uint64_t mask_of(int bit) {
    return std::uint64_t{1} << (bit % 64);
}

}  // namespace

void ProteinFingerprint::set(int bit) {
    // Only set and test check the range; from_text keeps its bits in range by reading at most
    // kBits characters.
    if (bit < 0 || bit >= kBits) {
        throw std::out_of_range("Fingerprint bit (" + std::to_string(bit) +
                                ") out of range 0..528.");
    }
    words_[word_of(bit)] |= mask_of(bit);
}

bool ProteinFingerprint::test(int bit) const {
    if (bit < 0 || bit >= kBits) {
        throw std::out_of_range("Fingerprint bit (" + std::to_string(bit) +
                                ") out of range 0..528.");
    }
    return (words_[word_of(bit)] & mask_of(bit)) != 0;
}

int ProteinFingerprint::count() const {
    int bits = 0;
    for (const std::uint64_t word : words_) {
        bits += std::popcount(word);
    }
    return bits;
}

std::string ProteinFingerprint::text() const {
    // The text is written high bit first: bit b goes to index 528 - b, so bit 0 is the last
    // character and bit 528 the first.
    std::string text(kBits, '0');
    for (int bit = 0; bit < kBits; ++bit) {
        if ((words_[word_of(bit)] & mask_of(bit)) != 0) {
            text[static_cast<std::size_t>(kBits - 1 - bit)] = '1';
        }
    }
    return text;
}

ProteinFingerprint ProteinFingerprint::from_text(std::string_view text, std::string_view which) {
    // Reads only the first min(size, 529) characters, so later ones, even invalid ones, are never
    // checked. Within those, the last character is bit 0: "100" gives n = 3, and j = 0 sets bit 2.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(kBits));
    ProteinFingerprint fingerprint;
    for (std::size_t j = 0; j < n; ++j) {
        const char c = text[j];
        if (c == '1') {
            const int bit = static_cast<int>(n - 1 - j);
            fingerprint.words_[word_of(bit)] |= mask_of(bit);
        } else if (c != '0') {
            // The position is 1-based (j + 1), and the label from `which` is added only when one
            // is given.
            throw FingerprintError("Invalid fingerprint character '" +
                                   text_char_for_message(text, j) + "' at position " +
                                   to_string(j + 1) +
                                   (which.empty() ? std::string() : " of " + std::string(which)) +
                                   ": a fingerprint holds only the characters '0' and '1'.");
        }
    }
    return fingerprint;
}

void protein_fingerprint(const Protein& protein, ProteinFingerprint& fingerprint) {
    for (const auto& chain : protein.chains()) {
        const auto& residues = chain->residues();
        // A chain with fewer than two residues has no pair, so a one-residue ring sets no bit
        // either.
        if (residues.size() < 2) {
            continue;
        }
        for (std::size_t i = 0; i + 1 < residues.size(); ++i) {
            fingerprint.set(ProteinFingerprint::pair_bit(residues[i]->residue_number(),
                                                         residues[i + 1]->residue_number()));
        }
        // A cyclic chain adds the closing pair: for ACDE that is E followed by A.
        if (chain->cyclic()) {
            fingerprint.set(ProteinFingerprint::pair_bit(residues.back()->residue_number(),
                                                         residues.front()->residue_number()));
        }
    }
}

double fingerprint_similarity(const ProteinFingerprint& a, const ProteinFingerprint& b) {
    int both = 0;
    int only_a = 0;
    int only_b = 0;
    for (std::size_t w = 0; w < a.words_.size(); ++w) {
        both += std::popcount(a.words_[w] & b.words_[w]);
        only_a += std::popcount(a.words_[w] & ~b.words_[w]);
        only_b += std::popcount(b.words_[w] & ~a.words_[w]);
    }
    // Also covers two empty fingerprints, where the division would be 0 / 0. A set bit of only one
    // side still gives 0.0.
    if (both == 0) {
        return 0.0;
    }
    // Example: {1, 2, 3} against {2, 3, 4, 5} has both = 2, only_a = 1, only_b = 2, giving 2 / 5 =
    // 0.4.
    return static_cast<double>(both) / static_cast<double>(only_a + only_b + both);
}

}  // namespace quorvane
