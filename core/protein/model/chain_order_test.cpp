// Rotating a cyclic chain and reordering chains: the molecule stays the same.

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "core/protein/errors.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/hvk/hvk_writer.h"
#include "core/protein/model/protein.h"
#include "testlib/expect_error.h"
#include "testlib/protein_consistency.h"

namespace quorvane {
namespace {

// Parses hvk text into the protein with a fresh reader.
void read_text(const std::string& text, Protein& protein) {
    HvkReader reader;
    std::istringstream in(text);
    read_hvk(reader, in, protein);
}

TEST(ChainOrderTest, RotatingARingKeepsItsCrosslinks) {
    Protein protein;
    read_text("(cyclo)-GC(1)WC(1)K(lactam1)-(cyclo).H-E(lactam1)-OH", protein);
    // Position 3, the second C, becomes the first residue: "GCWCK" turns into "CKGCW", and the
    // bridge (1) and lactam1 follow their residues.
    protein.chains()[0]->rotate_residues(3);
    EXPECT_EQ(hvk_string({}, protein), "(cyclo)-C(1)K(lactam1)GC(1)W-(cyclo).H-E(lactam1)-OH");
    test::expect_consistent(protein);
    // Rotating to position 0 keeps the order, so the text is unchanged.
    protein.chains()[0]->rotate_residues(0);
    EXPECT_EQ(hvk_string({}, protein), "(cyclo)-C(1)K(lactam1)GC(1)W-(cyclo).H-E(lactam1)-OH");
}

TEST(ChainOrderTest, OnlyRingsRotate) {
    Protein protein;
    read_text("H-GC-OH.(cyclo)-GA-(cyclo)", protein);
    EXPECT_ERROR(protein.chains()[0]->rotate_residues(1), ProteinError,
                 "Cannot rotate chain A: only a cyclic chain can start at another residue.");
    // Chain B is cyclic but has two residues, so index 2 fails with std::out_of_range before
    // anything moves.
    EXPECT_THROW(protein.chains()[1]->rotate_residues(2), std::out_of_range);
    // Neither refusal changed the protein.
    EXPECT_EQ(hvk_string({}, protein), "H-GC-OH.(cyclo)-GA-(cyclo)");
}

TEST(ChainOrderTest, ReorderingChainsRenumbersAndSortsCrosslinks) {
    Protein protein;
    read_text("H-C(1)A-OH.H-K(lactam1)-OH.H-C(1)E(lactam1)-OH", protein);
    // Entry i gives the old index of the chain that goes to position i: old C first, then A, then
    // B.
    protein.reorder_chains({2, 0, 1});
    EXPECT_EQ(hvk_string({}, protein), "H-C(1)E(lactam1)-OH.H-C(1)A-OH.H-K(lactam1)-OH");
    // Old chain A now sits second and takes locant B.
    EXPECT_EQ(protein.chains()[1]->locant(), 'B');
    test::expect_consistent(protein);
}

TEST(ChainOrderTest, ReorderingRefusesWhatIsNoPermutation) {
    Protein protein;
    read_text("H-A-OH.H-W-OH", protein);
    const std::string refusal =
        "Internal bug: reorder_chains(): the new order is not a permutation of the protein's "
        "chains.";
    // Too short, a repeated index, an index past the end, a negative one, and too long.
    for (const std::vector<int>& order :
         {std::vector<int>{0}, std::vector<int>{1, 1}, std::vector<int>{0, 2},
          std::vector<int>{-1, 0}, std::vector<int>{0, 1, 2}}) {
        EXPECT_ERROR(protein.reorder_chains(order), ProteinError, refusal);
    }
    EXPECT_EQ(hvk_string({}, protein), "H-A-OH.H-W-OH");
}

}  // namespace
}  // namespace quorvane
