#include "core/protein/canonical/canonical_form.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/protein/canonical/canonical_order.h"
#include "core/protein/errors.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/hvk/hvk_writer.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/expect_error.h"
#include "testlib/known_modifications.h"
#include "testlib/mutant_checks.h"
#include "testlib/protein_consistency.h"
#include "testlib/protein_equality.h"
#include "testlib/protein_generator.h"
#include "testlib/protein_variants.h"

namespace quorvane {
namespace {

void read_text(const std::string& text, Protein& protein) {
    HvkReader reader;
    std::istringstream in(text);
    read_hvk(reader, in, protein);
}

std::string canonical_text_of(const std::string& text) {
    Protein protein;
    read_text(text, protein);
    return canonical_hvk_string(protein);
}

std::string key_of(const std::string& text) {
    Protein protein;
    read_text(text, protein);
    return canonical_key(protein);
}

class CanonicalFormTest : public ::testing::Test {
  protected:
    void SetUp() override { test::register_known_modifications(); }
    void TearDown() override { test::clear_known_modifications(); }
};

TEST_F(CanonicalFormTest, CanonicalKeySortsChainsAndNormalisesRings) {
    struct Case {
        const char* text;
        const char* key;
    };
    const Case cases[] = {
        {"H-ACD-OH.H-AW-OH", "ACD.AW"},
        {"H-AW-OH.H-ACD-OH", "ACD.AW"},
        {"(cyclo)-CAW-(cyclo)", "AWC"},
        // Modifications, D forms, terminals and crosslinks do not count.
        {"[Acetyl]-{d}K[AcK]C(1)-[Amide].H-C(1)-OH", "C.KKC"},
        // Cyclic and linear chains sort together by their letters.
        {"H-GG-OH.(cyclo)-WAG-(cyclo)", "AGW.GG"},
        // Rings open at the smallest residue number: N (3) comes before D (4).
        {"(cyclo)-DN-(cyclo)", "ND"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(key_of(c.text), c.key) << c.text;
    }
    EXPECT_EQ(canonical_key(Protein()), "");
}

TEST(NormalizeCyclicSequenceTest, SmallestRotationByResidueNumber) {
    EXPECT_EQ(normalize_cyclic_sequence("CAB"), "ABC");
    EXPECT_EQ(normalize_cyclic_sequence("BABA"), "ABAB");
    EXPECT_EQ(normalize_cyclic_sequence("GAGA"), "AGAG");
    // R (2) before D (4) before C (5), though byte order says otherwise.
    EXPECT_EQ(normalize_cyclic_sequence("CDR"), "RCD");
    EXPECT_EQ(normalize_cyclic_sequence("AAGAAC"), "AACAAG");
    EXPECT_EQ(normalize_cyclic_sequence("K"), "K");
    EXPECT_ERROR(normalize_cyclic_sequence(""), ProteinError,
                 "Internal bug: Request for normalization of a cyclic chain with no residues.");
}

TEST(ResidueIndexKeyTest, SixDigitsOrX) {
    EXPECT_EQ(residue_index_key(0), "000000");
    EXPECT_EQ(residue_index_key(42), "000042");
    EXPECT_EQ(residue_index_key(999999), "999999");
    EXPECT_EQ(residue_index_key(-1), "x");
    EXPECT_ERROR(residue_index_key(1000000), std::runtime_error,
                 "Internal bug: Residue index (1000000) too large for this version (max "
                 "999999).");
}

TEST_F(CanonicalFormTest, ResidueRangeTextAndRotation) {
    Protein protein;
    read_text("(cyclo)-G{d}K[AcK]{d}[AcK]A-(cyclo)", protein);
    const Chain& chain = *protein.chains()[0];
    EXPECT_EQ(residue_range_text(chain, 0, 4), "G{d}K[AcK]{d}[AcK]A");
    const CyclicRotation rotation = choose_cyclic_rotation(chain);
    EXPECT_EQ(rotation.start, chain.residue(4));
    EXPECT_EQ(rotation.text, "AG{d}K[AcK]{d}[AcK]");
}

TEST_F(CanonicalFormTest, RingsWithEqualLettersOpenAtTheSmallestToken) {
    // The rotations from either A have the same residue numbers (AcK is based on K); then the
    // tokens decide, and "K" sorts before "[AcK]".
    Protein protein;
    read_text("(cyclo)-A[AcK]AK-(cyclo)", protein);
    const CyclicRotation rotation = choose_cyclic_rotation(*protein.chains()[0]);
    EXPECT_EQ(rotation.start->index(), 2);
    EXPECT_EQ(rotation.text, "AKA[AcK]");
}

TEST_F(CanonicalFormTest, BothRotationChoicesAgreeOnThePlainSequence) {
    // Fault: the normalised sequence took the smallest byte while the canonical rotation took
    // the smallest residue number, so the two opened "DN" at different residues.
    const char* const rings[] = {"(cyclo)-DN-(cyclo)", "(cyclo)-CDRW-(cyclo)",
                                 "(cyclo)-YVUOX-(cyclo)", "(cyclo)-{d}K[AcK]NDK-(cyclo)"};
    for (const char* text : rings) {
        Protein protein;
        read_text(text, protein);
        const Chain& chain = *protein.chains()[0];
        std::string letters;
        for (const auto& residue : chain.residues()) {
            letters += residue->letter();
        }
        const CyclicRotation rotation = choose_cyclic_rotation(chain);
        std::string rotated;
        for (std::size_t k = 0; k < letters.size(); ++k) {
            rotated +=
                chain
                    .residue(static_cast<int>(
                        (static_cast<std::size_t>(rotation.start->index()) + k) % letters.size()))
                    ->letter();
        }
        EXPECT_EQ(rotated, normalize_cyclic_sequence(letters)) << text;
    }
}

TEST_F(CanonicalFormTest, CrosslinkMarkers) {
    Protein protein;
    // The cycle joins K's side chain to the C-terminal, which counts as the last residue.
    read_text("H-C(1)AAAAC(1)K(cyclo1)-(cyclo1).H-C(2)E(lactam1)-OH.H-C(2)K(lactam1)-OH", protein);
    const Chain& a = *protein.chains()[0];
    EXPECT_EQ(crosslink_markers(a), "SS000000,000005XL000006,000006");
    EXPECT_EQ(crosslink_markers(*protein.chains()[1]), "SS000000,xXL000001,x");
    // Either end named first gives the same key.
    const Residue& from = *a.residue(0);
    const Residue& to = *a.residue(5);
    EXPECT_EQ(crosslink_pair_key(a, from, to), "000000,000005");
    EXPECT_EQ(crosslink_pair_key(a, to, from), "000000,000005");
    EXPECT_EQ(crosslink_pair_key(a, *protein.chains()[1]->residue(0), from), "000000,x");
}

TEST_F(CanonicalFormTest, CanonicalTexts) {
    struct Case {
        const char* text;
        const char* canonical;
    };
    const Case cases[] = {
        // Sorted by text; name and ID go.
        {"H-W-OH.H-A-OH name=x id=P1", "H-A-OH.H-W-OH"},
        // A modified N-terminal ('[') sorts after the plain one ('H').
        {"[Acetyl]-A-OH.H-W-OH", "H-W-OH.[Acetyl]-A-OH"},
        // Chains equal but for their crosslinks sort by their markers.
        {"H-CAAAAC(1)-OH.H-C(1)AAAAC-OH", "H-C(1)AAAAC-OH.H-CAAAAC(1)-OH"},
        {"H-C(1)AAAAC(1)-OH.H-CAAAAC-OH", "H-CAAAAC-OH.H-C(1)AAAAC(1)-OH"},
        // Rings open at their smallest residue; both A of GAGA give the same text.
        {"(cyclo)-GAGA-(cyclo)", "(cyclo)-AGAG-(cyclo)"},
        {"(cyclo)-AGAG-(cyclo)", "(cyclo)-AGAG-(cyclo)"},
        // Crosslinks follow their residues into the new positions.
        {"(cyclo)-GC(1)WC(1)-(cyclo)", "(cyclo)-C(1)GC(1)W-(cyclo)"},
        {"H-K(lactam1)-OH.H-E(lactam1)-OH", "H-E(lactam1)-OH.H-K(lactam1)-OH"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(canonical_text_of(c.text), c.canonical) << c.text;
    }
    Protein empty;
    EXPECT_EQ(canonical_hvk_string(empty), "");
}

TEST_F(CanonicalFormTest, CanonicalizeKeepsWhatIsNotOrdered) {
    Protein protein;
    read_text("H-W-OH.H-A-OH name=x id=P1", protein);
    protein.add_comment("kept");
    protein.chains()[1]->leading_sequence = "MK";
    canonicalize(protein);
    EXPECT_EQ(protein.name, "");
    EXPECT_EQ(protein.id(), "");
    ASSERT_EQ(protein.comments().size(), 1U);
    EXPECT_EQ(protein.chains()[0]->leading_sequence, "MK");
    EXPECT_EQ(protein.chains()[0]->locant(), 'A');
    EXPECT_EQ(protein.chains()[0]->residue(0)->letter(), 'A');
    test::expect_consistent(protein);
}

TEST_F(CanonicalFormTest, SymmetricRingsAndEqualChainsFollowTheirCrosslinks) {
    // Fault: of several starts with the same text (and of chains equal in text and markers)
    // the first in the given order was taken, so the crosslinks of the same molecule came
    // out in different places depending on how it was written.
    const char* const writings[][2] = {
        {"(cyclo)-C(1)C(2)-(cyclo).H-C(1)A-OH.H-C(2)G-OH",
         "(cyclo)-C(2)C(1)-(cyclo).H-C(1)A-OH.H-C(2)G-OH"},
        {"(cyclo)-C(1)AC(2)A-(cyclo).H-C(1)W-OH.H-C(2)Y-OH",
         "(cyclo)-C(2)AC(1)A-(cyclo).H-C(1)W-OH.H-C(2)Y-OH"},
        {"H-C(1)-OH.H-C(2)-OH.H-C(1)A-OH.H-C(2)G-OH", "H-C(2)-OH.H-C(1)-OH.H-C(1)A-OH.H-C(2)G-OH"},
        {"H-K(lactam1)-OH.H-K(lactam2)-OH.H-E(lactam1)A-OH.H-E(lactam2)G-OH",
         "H-K(lactam2)-OH.H-K(lactam1)-OH.H-E(lactam1)A-OH.H-E(lactam2)G-OH"},
        // The partners are equal chains too, told apart only by what they bond to further on.
        {"(cyclo)-C(1)C(2)-(cyclo).H-C(1)K(lactam1)-OH.H-C(2)K-OH.H-E(lactam1)-OH",
         "(cyclo)-C(2)C(1)-(cyclo).H-C(1)K(lactam1)-OH.H-C(2)K-OH.H-E(lactam1)-OH"},
        {"H-C(1)-OH.H-C(2)-OH.H-C(1)K(lactam1)-OH.H-C(2)K-OH.H-E(lactam1)-OH",
         "H-C(2)-OH.H-C(1)-OH.H-C(1)K(lactam1)-OH.H-C(2)K-OH.H-E(lactam1)-OH"},
    };
    for (const auto& pair : writings) {
        EXPECT_EQ(canonical_text_of(pair[0]), canonical_text_of(pair[1])) << pair[0];
    }
}

// The working buffers kept per thread between calls: what a large protein left in them must
// not reach the next protein, and a spelling that itself canonicalises (a nested call) must
// not disturb the call it serves.
TEST_F(CanonicalFormTest, KeptBuffersCarryNothingOver) {
    const char* const texts[] = {
        "(cyclo)-C(1)AC(2)A-(cyclo).H-C(1)W-OH.H-C(2)Y-OH",
        "H-K(lactam1)-OH.H-E(lactam1)A-OH",
        "(cyclo)-GAGA-(cyclo)",
        "H-A-OH",
        "[Acetyl]-{d}K[AcK]C(1)-[Amide].H-C(1)-OH",
    };
    const char* const large =
        "(cyclo)-C(1)C(2)KC(3)C(4)K(lactam1)GAGAGAGAE(lactam2)-(cyclo).H-C(1)C(2)-OH."
        "H-C(3)E(lactam1)C(4)-OH.(cyclo)-K(lactam2)C(5)C(5)WYWYWYWYWYW-(cyclo).H-AAAAAAAAAA-OH";
    for (const char* text : texts) {
        std::string fresh;
        std::thread([&] { fresh = canonical_text_of(text); }).join();
        canonical_text_of(large);
        EXPECT_EQ(canonical_text_of(text), fresh) << text;
    }

    Protein inner;
    read_text(large, inner);
    const ChainSpelling nesting{[&](const Residue& residue) {
                                    Protein copy;
                                    read_text(large, copy);
                                    canonicalize(copy);
                                    return residue_canonical_token(residue);
                                },
                                [](const ChainTerminal&) { return std::string("t"); }, "-"};
    const ChainSpelling plain{
        [](const Residue& residue) { return residue_canonical_token(residue); },
        [](const ChainTerminal&) { return std::string("t"); }, "-"};
    const CanonicalArrangement nested = canonical_arrangement(inner, nesting);
    const CanonicalArrangement expected = canonical_arrangement(inner, plain);
    ASSERT_EQ(nested.entries.size(), expected.entries.size());
    for (std::size_t k = 0; k < nested.entries.size(); ++k) {
        EXPECT_EQ(nested.entries[k].text, expected.entries[k].text);
        EXPECT_EQ(nested.entries[k].shape, expected.entries[k].shape);
    }
    EXPECT_EQ(nested.first_residue, expected.first_residue);
    EXPECT_EQ(nested.new_chain_index, expected.new_chain_index);
}

// Generated proteins: the canonical forms are unchanged by chain order, ring rotation and
// the one- or three-letter writing, and a second canonicalization changes nothing.
TEST_F(CanonicalFormTest, InvariantUnderRewriting) {
    test::ProteinGeneratorOptions options;
    options.known = &default_translator();
    options.cyclic_chain_percent = 40;
    const test::ProteinGenerator generator(options);
    int rings = 0;
    for (std::uint64_t seed = 1; seed <= 400; ++seed) {
        Protein original;
        generator.generate(seed, original);
        Protein rewritten;
        generator.generate(seed, rewritten);
        test::rearrange_protein(seed * 7 + 3, rewritten);
        for (const auto& chain : original.chains()) {
            rings += chain->cyclic();
        }

        EXPECT_EQ(canonical_key(original), canonical_key(rewritten)) << "seed " << seed;
        Protein three_letter;
        read_text(hvk_string(HvkWriterOptions{true}, rewritten), three_letter);

        const std::string text = canonical_hvk_string(original);
        EXPECT_EQ(canonical_hvk_string(rewritten), text) << "seed " << seed;
        EXPECT_EQ(canonical_hvk_string(three_letter), text) << "seed " << seed;
        EXPECT_EQ(test::protein_difference(original, rewritten), "") << "seed " << seed;
        test::expect_consistent(original);

        Protein again;
        read_text(text, again);
        EXPECT_EQ(canonical_hvk_string(again), text) << "seed " << seed;
        canonicalize(original);
        EXPECT_EQ(hvk_string({}, original), text) << "seed " << seed;
        if (HasFailure()) {
            return;
        }
    }
    EXPECT_GT(rings, 100);
}

// Pairs of generated proteins that differ in one stereo centre, one modification site or one
// crosslink never share a canonical text.
TEST_F(CanonicalFormTest, DifferentMoleculesDifferentTexts) {
    test::expect_mutants_differ([](Protein& protein) { return canonical_hvk_string(protein); }, 150,
                                100);
}

}  // namespace
}  // namespace quorvane
