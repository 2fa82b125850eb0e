// Edits of a crosslinked protein: every edit keeps indexes, crosslinks and modifications
// consistent, checked by the structural checker after each one.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/protein/errors.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/expect_error.h"
#include "testlib/protein_consistency.h"
#include "testlib/protein_summary.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

constexpr int kSide = LactamCycle::kSideChain;
constexpr int kN = ChainTerminal::kN;
constexpr int kC = ChainTerminal::kC;

// Chains A "CAKEC", B "CKE" and C "W" with a bridge between chains, a lactam bond inside A, a
// cycle from a side chain to a C-terminal and one from a side chain to another chain's
// N-terminal.
class ProteinEditTest : public ::testing::Test {
  protected:
    void SetUp() override {
        acetyl =
            translator.register_modification("AcK", "", "", 'K', test::acetyl_lysine(), "", "");
        acetyl_cys =
            translator.register_modification("AcC", "", "", 'C', test::acetyl_cysteine(), "", "");
        for (const std::string text : {"CAKEC", "CKE", "W"}) {
            add_chain(text);
        }
        protein.add_disulfide_bridge(at('A', 1), at('B', 1), "");
        protein.add_lactam_cycle(at('A', 3), at('A', 4), kSide, kSide, 0);
        protein.add_lactam_cycle(at('B', 2), at('B', 3), kSide, kC, 0);
        protein.add_lactam_cycle(at('A', 5), at('C', 1), kSide, kN, 1);
        ASSERT_EQ(test::protein_summary(protein),
                  "A:CAKEC B:CKE C:W | SS A1-B1 | XL A3-A4 | XL B2-B3C | TE A5-C1N");
    }

    Chain* add_chain(const std::string& text) {
        Chain* chain =
            protein.add_chain(std::string(1, static_cast<char>('A' + protein.chains().size())), 0);
        for (const char letter : text) {
            chain->add_residue_letter(letter);
        }
        return chain;
    }

    Residue* at(char locant, int position) {
        return protein.chain_by_locant(locant)->residue(position - 1);
    }

    // Runs a refused edit and checks that it changed nothing.
    void expect_refused(const std::function<void()>& edit, const std::string& failure) {
        const std::string before = test::protein_summary(protein);
        EXPECT_EQ(test::failure_of(edit), failure);
        EXPECT_EQ(test::protein_summary(protein), before);
        test::expect_consistent(protein);
    }

    ModificationTranslator translator;
    ResidueModificationPtr acetyl;
    ResidueModificationPtr acetyl_cys;
    Protein protein;
};

TEST_F(ProteinEditTest, EditsKeepNumberingCrosslinksAndModifications) {
    Chain* a = protein.chains()[0].get();
    Chain* b = protein.chains()[1].get();
    Chain* c = protein.chains()[2].get();

    // Inserting renumbers the residues behind; the crosslinks move with their residues.
    const Residue* glycine = a->insert_residue(3, 8, nullptr, true);
    EXPECT_EQ(glycine->index(), 3);
    EXPECT_EQ(test::protein_summary(protein),
              "A:CAKGEC B:CKE C:W | SS A1-B1 | XL A3-A5 | XL B2-B3C | TE A6-C1N");
    test::expect_consistent(protein);

    // The modification overrides the residue number given; its D form stays (it is chiral).
    a->insert_residue(0, 1, acetyl, true);
    EXPECT_EQ(test::protein_summary(protein),
              "A:d[AcK]CAKGEC B:CKE C:W | SS A2-B1 | XL A4-A6 | XL B2-B3C | TE A7-C1N");
    test::expect_consistent(protein);

    // Replacing keeps the residue object and its crosslinks.
    const Residue* bridged = at('B', 1);
    b->replace_residue(0, 5, acetyl_cys, false);
    EXPECT_EQ(at('B', 1), bridged);
    EXPECT_EQ(test::protein_summary(protein),
              "A:d[AcK]CAKGEC B:[AcC]KE C:W | SS A2-B1 | XL A4-A6 | XL B2-B3C | TE A7-C1N");
    test::expect_consistent(protein);

    // A bridged Cys that becomes Ala leaves an invalid bridge until it is dropped.
    b->replace_residue(0, 1, nullptr, true);
    EXPECT_EQ(test::protein_summary(protein),
              "A:d[AcK]CAKGEC B:dAKE C:W | SS A2-B1 | XL A4-A6 | XL B2-B3C | TE A7-C1N");
    test::expect_consistent(protein, false);
    protein.drop_invalid_crosslinks();
    EXPECT_EQ(test::protein_summary(protein),
              "A:d[AcK]CAKGEC B:dAKE C:W | XL A4-A6 | XL B2-B3C | TE A7-C1N");
    test::expect_consistent(protein);

    c->add_residue_letter('K');
    test::expect_consistent(protein);

    // Removing a cycle's residue takes the cycle along; removing the residue at a cycle's
    // terminal moves the terminal to the new last residue.
    at('A', 7)->markup = Residue::kMarkDeleted;
    at('B', 3)->markup = Residue::kMarkDeleted | Residue::kMarkSubstituted;
    at('B', 1)->markup = Residue::kMarkSubstituted;
    protein.remove_deleted_residues();
    EXPECT_EQ(test::protein_summary(protein), "A:d[AcK]CAKGE B:dAK C:WK | XL A4-A6 | XL B2-B2C");
    test::expect_consistent(protein);

    protein.normalize_crosslinks();
    EXPECT_EQ(test::protein_summary(protein), "A:d[AcK]CAKGE B:dAK C:WK | XL A4-A6 | XL B2-B2C");
    test::expect_consistent(protein);
}

// A chain far longer than its stated capacity, edited at both ends and in the middle: the
// residues the bridges hold stay the same objects with their letters through every edit, and
// removing residues leaves the others intact.
TEST(ProteinLongChainEdits, CrosslinkedResiduesSurviveGrowthInsertionsAndRemovals) {
    Protein protein;
    Chain* chain = protein.add_chain("A", 1);
    constexpr int kLength = 5000;
    for (int i = 0; i < kLength; ++i) {
        chain->add_residue_letter(i % 100 == 0 ? 'C' : "AKEW"[i % 4]);
    }
    std::vector<const Residue*> bridged;
    for (int i = 0; i + 2500 < kLength; i += 500) {
        protein.add_disulfide_bridge(chain->residue(i), chain->residue(i + 2500), "");
        bridged.push_back(chain->residue(i));
        bridged.push_back(chain->residue(i + 2500));
    }
    for (int i = 0; i < 1500; ++i) {
        chain->insert_residue(i % 2 == 0 ? 0 : static_cast<int>(chain->residues().size()) / 2, 8,
                              nullptr, false);
    }
    for (const auto& residue : chain->residues()) {
        if (residue->residue_number() == 8 || residue->letter() == 'W') {
            residue->markup = Residue::kMarkDeleted;
        }
    }
    protein.remove_deleted_residues();
    test::expect_consistent(protein);
    EXPECT_EQ(chain->residues().size(), static_cast<std::size_t>(kLength - kLength / 4));
    ASSERT_EQ(protein.disulfide_bridges().size(), bridged.size() / 2);
    for (std::size_t b = 0; b < protein.disulfide_bridges().size(); ++b) {
        const DisulfideBridge& bridge = *protein.disulfide_bridges()[b];
        EXPECT_EQ(bridge.from(), bridged[2 * b]);
        EXPECT_EQ(bridge.to(), bridged[2 * b + 1]);
        EXPECT_EQ(bridge.from()->letter(), 'C');
        EXPECT_EQ(bridge.to()->letter(), 'C');
        EXPECT_EQ(bridge.to()->index() - bridge.from()->index(), 2500 - 2500 / 4);
    }
}

TEST_F(ProteinEditTest, RefusedEditsChangeNothing) {
    Chain* a = protein.chains()[0].get();
    const std::string protein_error = "class quorvane::ProteinError: ";
    expect_refused(
        [&] { a->insert_residue(5, 1, nullptr, false); },
        protein_error + "Residue insertion index (5) out of range - chain A has 5 residues.");
    expect_refused(
        [&] { a->insert_residue(-1, 1, nullptr, false); },
        protein_error + "Residue insertion index (-1) out of range - chain A has 5 residues.");
    expect_refused([&] { a->insert_residue(0, 24, nullptr, false); },
                   protein_error + "Residue number out of range (24). Must be 1..23.");
    expect_refused([&] { a->replace_residue(5, 1, nullptr, false); },
                   protein_error + "Residue index (5) out of range - chain A has 5 residues.");
    expect_refused([&] { a->replace_residue(0, 0, nullptr, false); },
                   protein_error + "New residue number out of range (0). Must be 1..23.");
    Chain* empty = protein.add_chain("D", 0);
    expect_refused(
        [&] { empty->insert_residue(0, 1, nullptr, false); },
        protein_error + "Residue insertion index (0) out of range - chain D has 0 residues.");
}

TEST_F(ProteinEditTest, RemovingAWholeChain) {
    add_chain("KE");
    protein.add_lactam_cycle(at('C', 1), at('D', 2), kC, kSide, 0);
    protein.add_chain("E", 0);  // no residues: removed too
    for (const auto& residue : protein.chain_by_locant('C')->residues()) {
        residue->markup = Residue::kMarkDeleted;
    }
    const Chain* d = protein.chains()[3].get();
    protein.remove_deleted_residues();
    EXPECT_EQ(protein.chains().size(), 3u);
    EXPECT_EQ(protein.chains()[2].get(), d);
    EXPECT_EQ(d->index(), 2);
    EXPECT_EQ(test::protein_summary(protein),
              "A:CAKEC B:CKE C:KE | SS A1-B1 | XL A3-A4 | XL B2-B3C");
    test::expect_consistent(protein);

    // A bridge loses either end, a chain loses all its residues.
    at('B', 1)->markup = Residue::kMarkDeleted;
    at('B', 2)->markup = Residue::kMarkDeleted;
    at('B', 3)->markup = Residue::kMarkDeleted;
    protein.remove_deleted_residues();
    EXPECT_EQ(test::protein_summary(protein), "A:CAKEC B:KE | XL A3-A4");
    test::expect_consistent(protein);
}

TEST_F(ProteinEditTest, CyclicChainsStayCyclic) {
    Chain* d = add_chain("GAG");
    protein.add_lactam_cycle(at('D', 1), at('D', 3), kN, kC, 0);
    at('D', 1)->markup = Residue::kMarkDeleted;
    protein.remove_deleted_residues();
    EXPECT_TRUE(d->cyclic());
    EXPECT_EQ(test::residue_summary(*d), "AG");
    test::expect_consistent(protein);
}

TEST(NormalizeCrosslinksTest, SortsEndpointsAndCrosslinksAndIsStable) {
    Protein protein;
    for (const std::string text : {"CKEC", "CKEC", "KE"}) {
        Chain* chain = protein.add_chain("", 0);
        for (const char letter : text) {
            chain->add_residue_letter(letter);
        }
    }
    auto at = [&](char locant, int position) {
        return protein.chain_by_locant(locant)->residue(position - 1);
    };
    protein.add_disulfide_bridge(at('A', 4), at('B', 1), "second");
    protein.add_disulfide_bridge(at('A', 1), at('B', 4), "first");
    protein.add_lactam_cycle(at('B', 2), at('B', 4), kSide, kC, 0);
    protein.add_lactam_cycle(at('C', 1), at('C', 1), kSide, kN, 0);
    protein.add_lactam_cycle(at('A', 4), at('A', 4), kC, kSide, 0);
    protein.add_lactam_cycle(at('A', 2), at('A', 3), kSide, kSide, 1);
    EXPECT_EQ(test::protein_summary(protein),
              "A:CKEC B:CKEC C:KE | SS A4-B1 | SS A1-B4 | XL B2-B4C | XL C1-C1N | XL A4C-A4 | "
              "TE A2-A3");

    // Ends on one residue go N-terminal, side chain, C-terminal.
    const std::string normal =
        "A:CKEC B:CKEC C:KE | SS A1-B4 | SS A4-B1 | TE A2-A3 | XL A4-A4C | XL B2-B4C | XL C1N-C1";
    protein.normalize_crosslinks();
    EXPECT_EQ(test::protein_summary(protein), normal);
    EXPECT_EQ(protein.disulfide_bridges()[0]->name, "first");
    test::expect_consistent(protein);
    protein.normalize_crosslinks();
    EXPECT_EQ(test::protein_summary(protein), normal);
}

}  // namespace
}  // namespace quorvane
