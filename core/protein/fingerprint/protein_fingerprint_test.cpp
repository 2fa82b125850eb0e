/*
 * Tests fingerprints built from HVK protein texts: which pair bits they set, the 529-character
 * text form and its parsing, and the Tanimoto similarity. fingerprint_of reads a text into a
 * Protein and fingerprints it, and bits_of and with_bits convert between fingerprints and sets of
 * bit numbers. The fixture registers the known modifications so that texts naming [Acetyl], [AcK]
 * or [Amide] can be read.
 */
#include "core/protein/fingerprint/protein_fingerprint.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "core/protein/errors.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/model/protein.h"
#include "testlib/expect_error.h"
#include "testlib/known_modifications.h"

namespace quorvane {
namespace {

using namespace std::string_literals;

ProteinFingerprint fingerprint_of(const std::string& text) {
    Protein protein;
    HvkReader reader;
    std::istringstream in(text);
    read_hvk(reader, in, protein);
    ProteinFingerprint fingerprint;
    protein_fingerprint(protein, fingerprint);
    return fingerprint;
}

// Probes every bit through test, so the set lists exactly the bits that are on.
std::set<int> bits_of(const ProteinFingerprint& fingerprint) {
    std::set<int> bits;
    for (int bit = 0; bit < ProteinFingerprint::kBits; ++bit) {
        if (fingerprint.test(bit)) {
            bits.insert(bit);
        }
    }
    return bits;
}

ProteinFingerprint with_bits(const std::set<int>& bits) {
    ProteinFingerprint fingerprint;
    for (const int bit : bits) {
        fingerprint.set(bit);
    }
    return fingerprint;
}

class ProteinFingerprintTest : public ::testing::Test {
  protected:
    void SetUp() override { test::register_known_modifications(); }
    void TearDown() override { test::clear_known_modifications(); }
};

TEST_F(ProteinFingerprintTest, BitsOfNeighbouringPairs) {
    struct Case {
        const char* text;
        std::set<int> bits;
    };
    // Residue numbers: A 1, R 2, C 5, G 8, K 12, W 18, X 23.
    const Case cases[] = {
        {"H-AC-OH", {4}},
        {"(cyclo)-AC-(cyclo)", {4, 92}},
        {"H-A-OH", {}},
        {"(cyclo)-A-(cyclo)", {}},
        {"H-AAAA-OH", {0}},
        {"H-XX-OH", {528}},
        {"H-RA-OH.H-AR-OH", {23, 1}},
        // A modified residue counts as its base residue; D forms, terminals and crosslinks do
        // not count.
        {"[Acetyl]-{d}A[AcK]C(1)-[Amide].H-C(1)G-OH", {11, 12 * 23 - 23 + 4, 4 * 23 + 7}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bits_of(fingerprint_of(c.text)), c.bits) << c.text;
    }
}

TEST_F(ProteinFingerprintTest, TextHasBit528First) {
    const std::string text = fingerprint_of("H-AC-OH").text();
    ASSERT_EQ(text.size(), 529U);
    // Bit 4 sits at index 528 - 4 = 524, and it is the only '1'.
    EXPECT_EQ(text[524], '1');
    EXPECT_EQ(text.find('1'), 524U);
    EXPECT_EQ(text.rfind('1'), 524U);
    EXPECT_EQ(ProteinFingerprint::from_text(text), fingerprint_of("H-AC-OH"));
    EXPECT_EQ(fingerprint_of("H-XX-OH").text().find('1'), 0U);
}

TEST(FingerprintTextTest, ShortTextsFillTheLowBitsAndLongOnesAreCut) {
    EXPECT_EQ(bits_of(ProteinFingerprint::from_text("")), std::set<int>{});
    EXPECT_EQ(bits_of(ProteinFingerprint::from_text("100")), std::set<int>{2});
    EXPECT_EQ(bits_of(ProteinFingerprint::from_text("0011")), (std::set<int>{0, 1}));
    // Characters after the 529th are not read, even when they are not '0' or '1'.
    const std::string full = std::string(528, '0') + "1";
    // The first 529 characters already end in bit 0, so the trailing "1x" is ignored.
    EXPECT_EQ(bits_of(ProteinFingerprint::from_text(full + "1x")), std::set<int>{0});
    const char* const only = ": a fingerprint holds only the characters '0' and '1'.";
    EXPECT_ERROR(ProteinFingerprint::from_text("01a"), FingerprintError,
                 "Invalid fingerprint character 'a' at position 3"s + only);
    EXPECT_ERROR(ProteinFingerprint::from_text("1 0"), FingerprintError,
                 "Invalid fingerprint character ' ' at position 2"s + only);
    // A valid multi-byte character is reported as typed; the next case shows that a lone invalid
    // byte is reported as an escape.
    EXPECT_ERROR(ProteinFingerprint::from_text("0\xC3\x84"), FingerprintError,
                 "Invalid fingerprint character '\xC3\x84' at position 2"s + only)
        << "the character as typed";
    EXPECT_ERROR(ProteinFingerprint::from_text("0\xC4\x01"), FingerprintError,
                 "Invalid fingerprint character '\\xC4' at position 2"s + only)
        << "a byte that is no character";
    EXPECT_THROW(ProteinFingerprint().set(529), std::out_of_range);
    EXPECT_THROW(ProteinFingerprint().set(-1), std::out_of_range);
}

TEST(FingerprintSimilarityTest, Tanimoto) {
    struct Case {
        std::set<int> a;
        std::set<int> b;
        double similarity;
    };
    const Case cases[] = {
        {{4, 92}, {4, 92}, 1.0},
        {{4, 92}, {4}, 0.5},
        {{4}, {92}, 0.0},
        {{}, {}, 0.0},
        {{}, {7}, 0.0},
        // Across word boundaries: 2 common of 5 bits set in either.
        {{0, 63, 64, 528}, {63, 64, 300}, 0.4},
        {{1, 2, 3}, {2, 3, 4, 5}, 0.4},
    };
    // Both argument orders are checked, because the coefficient must not depend on which
    // fingerprint comes first.
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(fingerprint_similarity(with_bits(c.a), with_bits(c.b)), c.similarity);
        EXPECT_DOUBLE_EQ(fingerprint_similarity(with_bits(c.b), with_bits(c.a)), c.similarity);
    }
}

TEST_F(ProteinFingerprintTest, SimilarityOfSequencesWithKnownOverlap) {
    // ACDE and ACDW share AC and CD; each has one pair of its own: 2 / 4.
    EXPECT_DOUBLE_EQ(
        fingerprint_similarity(fingerprint_of("H-ACDE-OH"), fingerprint_of("H-ACDW-OH")), 0.5);
    // Closing the ring adds EA: 3 common of 4.
    EXPECT_DOUBLE_EQ(
        fingerprint_similarity(fingerprint_of("H-ACDE-OH"), fingerprint_of("(cyclo)-ACDE-(cyclo)")),
        0.75);
    // The same pairs in another chain order and rotation are the same fingerprint.
    EXPECT_EQ(fingerprint_of("H-GW-OH.(cyclo)-ACDE-(cyclo)"),
              fingerprint_of("(cyclo)-DEAC-(cyclo).H-GW-OH"));
    // A repeated pair sets one bit, so KKKK and KK both have only the K-K bit and score 1.0.
    EXPECT_DOUBLE_EQ(fingerprint_similarity(fingerprint_of("H-KKKK-OH"), fingerprint_of("H-KK-OH")),
                     1.0);
}

}  // namespace
}  // namespace quorvane
