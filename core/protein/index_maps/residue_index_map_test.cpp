// Residue index maps: GPMAW positions with one free place between chains, UniProt positions
// over the full sequences with their unexpressed parts.

#include <gtest/gtest.h>

#include <string>

#include "core/protein/errors.h"
#include "core/protein/index_maps/residue_index_map.h"
#include "core/protein/model/protein.h"
#include "testlib/protein_text.h"

namespace quorvane {
namespace {

// "A1" for the residue at a position, or the error message.
std::string at(const ResidueIndexMap& map, int position) {
    // Returns either the chain locant with the 1-based residue index, or the ProteinError message,
    // so that hits and failures compare as plain strings.
    try {
        const Residue* residue = map.residue_at(position);
        return residue->chain()->locant() + std::to_string(residue->index() + 1);
    } catch (const ProteinError& error) {
        return error.what();
    }
}

// GPMAW ignores the leading "MK": A takes 0..2, 3 is the free place, and B takes 4..5. The valid
// range is 0..5, from 5 residues + 2 chains - 2. The full length still counts "MK": 5 + 2 = 7.
TEST(ResidueIndexMapTest, GpmawLeavesOnePlaceBetweenChains) {
    Protein protein;
    test::read_protein_text(protein, "A:ACD B:EF");
    protein.chains()[0]->leading_sequence = "MK";  // no place in the GPMAW numbering
    const GpmawIndexMap map(protein);
    EXPECT_EQ(map.first_positions(), (std::vector<int>{0, 4}));
    EXPECT_EQ(map.last_positions(), (std::vector<int>{2, 5}));
    EXPECT_EQ(map.expressed_length(), 5);
    EXPECT_EQ(map.full_length(), 7);
    const std::string range = "GPMAW residue index out of range (";
    const char* const expected[] = {
        "A1", "A2", "A3", "GPMAW residue number (4) is not within an expressed chain.", "B1", "B2"};
    for (int p = 0; p < 6; ++p) {
        EXPECT_EQ(at(map, p), expected[p]) << p;
    }
    // The out-of-range message shows the raw 0-based position, while the message for the free
    // place at 3 shows the 1-based number 4.
    EXPECT_EQ(at(map, 6), range + "6). Must be 0..5.");
    EXPECT_EQ(at(map, -1), range + "-1). Must be 0..5.");
    EXPECT_EQ(map.position_of(*protein.chains()[1]->residue(1)), 5);
}

// In UniProt numbering "MK" takes 0 and 1, A takes 2..4, "G" takes 5 and B takes 6..7. The full
// length is 8, so 0..7 is valid, and the unexpressed places are reported 1-based as 1, 2 and 6.
TEST(ResidueIndexMapTest, UniprotCountsUnexpressedParts) {
    Protein protein;
    test::read_protein_text(protein, "A:ACD B:EF");
    protein.chains()[0]->leading_sequence = "MK";
    protein.chains()[0]->trailing_sequence = "G";
    const UniprotIndexMap map(protein);
    EXPECT_EQ(map.first_positions(), (std::vector<int>{2, 6}));
    EXPECT_EQ(map.last_positions(), (std::vector<int>{4, 7}));
    EXPECT_EQ(map.full_length(), 8);
    const std::string outside = "UniProt residue number (";
    const std::string outside_end = ") is not within an expressed chain.";
    const std::string expected[] = {outside + "1" + outside_end,
                                    outside + "2" + outside_end,
                                    "A1",
                                    "A2",
                                    "A3",
                                    outside + "6" + outside_end,
                                    "B1",
                                    "B2"};
    for (int p = 0; p < 8; ++p) {
        EXPECT_EQ(at(map, p), expected[p]) << p;
    }
    EXPECT_EQ(at(map, 8), "UniProt residue index out of range (8). Must be 0..7.");
}

// In UniProt numbering, B starts after A's last residue 1, plus 1, plus A's trail 2, plus B's lead
// 1: that is 5. C starts at 6 + 1 = 7. In GPMAW numbering, A takes 0..1, B takes 3..4 and C takes
// 6; the last valid position is 5 + 3 - 2 = 6.
TEST(ResidueIndexMapTest, LeadingPartOfALaterChainFollowsTheTrailOfTheEarlierOne) {
    Protein protein;
    test::read_protein_text(protein, "A:AC B:DE C:F");
    protein.chains()[0]->trailing_sequence = "GG";
    protein.chains()[1]->leading_sequence = "M";
    const UniprotIndexMap uniprot(protein);
    EXPECT_EQ(uniprot.first_positions(), (std::vector<int>{0, 5, 7}));
    EXPECT_EQ(at(uniprot, 5), "B1");
    const GpmawIndexMap gpmaw(protein);
    EXPECT_EQ(gpmaw.first_positions(), (std::vector<int>{0, 3, 6}));
    EXPECT_EQ(at(gpmaw, 6), "C1");
    EXPECT_EQ(at(gpmaw, 7), "GPMAW residue index out of range (7). Must be 0..6.");
}

// A chain of zero residues gets the last position -1. Because no residue is expressed, every
// look-up fails with the no-expressed-chains message before any range check, in both numberings;
// the same holds for a protein without chains.
TEST(ResidueIndexMapTest, NoExpressedResiduesFailEveryLookUp) {
    const std::string none = "Cannot do residue index mapping: No expressed chains in protein.";
    Protein protein;
    protein.add_chain("A", 0);
    const GpmawIndexMap gpmaw(protein);
    const UniprotIndexMap uniprot(protein);
    EXPECT_EQ(gpmaw.last_positions(), (std::vector<int>{-1}));
    EXPECT_EQ(at(gpmaw, 0), none);
    EXPECT_EQ(at(uniprot, 0), none);
    Protein empty;
    EXPECT_EQ(at(UniprotIndexMap(empty), 0), none);
}

}  // namespace
}  // namespace quorvane
