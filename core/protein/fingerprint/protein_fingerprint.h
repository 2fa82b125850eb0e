#pragma once
// Protein fingerprints: which ordered pairs of neighbouring residues occur in a protein, one
// bit per pair of residue numbers, and the Tanimoto similarity of two fingerprints.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane {

class Protein;

// 529 bits (23 x 23): bit (a - 1) * 23 + (b - 1) stands for residue number a directly
// followed by residue number b.
class ProteinFingerprint {
  public:
    static constexpr int kBits = 529;

    // The bit of residue number a followed by residue number b (both 1..23, unchecked).
    static constexpr int pair_bit(int a, int b) { return (a - 1) * 23 + (b - 1); }

    // std::out_of_range outside 0..528.
    void set(int bit);
    bool test(int bit) const;
    int count() const;

    // 529 characters '0' and '1', bit 528 first and bit 0 last.
    std::string text() const;
    // The bits of such a text: of its first 529 characters the last is bit 0, so a shorter
    // text fills the low bits. FingerprintError naming the first character other than '0' or
    // '1' among them, as typed, and its position; and `which` text it is, when one is named
    // ("the first fingerprint"), for a caller given more than one.
    static ProteinFingerprint from_text(std::string_view text, std::string_view which = {});

    bool operator==(const ProteinFingerprint&) const = default;

  private:
    friend double fingerprint_similarity(const ProteinFingerprint&, const ProteinFingerprint&);
    static constexpr int kWords = 9;  // the highest word uses 17 bits
    std::array<std::uint64_t, kWords> words_{};
};

// Sets the bits of every pair of neighbouring residues of every chain, and of the last and
// first residue of a cyclic chain. A modified residue counts with its base residue; D forms,
// terminal groups and crosslinks do not count. Bits already set stay set.
void protein_fingerprint(const Protein& protein, ProteinFingerprint& fingerprint);

// The Tanimoto coefficient: bits set in both / bits set in either; 0.0 when no bit is set in
// both (also for two empty fingerprints).
double fingerprint_similarity(const ProteinFingerprint& a, const ProteinFingerprint& b);

}  // namespace quorvane
