// The Kivrel difference: chain pairing, cyclic and linear alignment, the expressions it gives
// for known cases, and every pair of small chains.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/formats/kivrel/kivrel_alignment.h"
#include "core/formats/kivrel/kivrel_diff.h"
#include "core/formats/kivrel/kivrel_errors.h"
#include "core/formats/kivrel/kivrel_reader.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/hvk/hvk_writer.h"
#include "core/protein/inline/inline_modifications.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/expect_error.h"
#include "testlib/known_modifications.h"
#include "testlib/protein_chemistry.h"
#include "testlib/protein_generator.h"
#include "testlib/protein_pairs.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

class KivrelDiffTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::register_known_modifications();
        test::register_alias_modifications();
    }
    void TearDown() override {
        test::clear_known_modifications();
        unmapped_modification_names().clear();
    }

    static void read(const std::string& hvk, Protein& protein) {
        HvkReader reader;
        std::istringstream in(hvk);
        read_hvk(reader, in, protein);
    }

    // The expression of query against reference (both HVK); checks that it gives the query.
    static std::string expression(const std::string& query_hvk, const std::string& reference_hvk,
                                  const KivrelWriterOptions& options = {}) {
        Protein query;
        Protein reference;
        read(query_hvk, query);
        read(reference_hvk + " name=Ref", reference);
        KivrelDiff diff;
        diff.compute(query, reference);
        const std::string text = diff.write(options);
        if (diff.ok) {
            std::istringstream in(text);
            KivrelReader().read(in, reference);
            EXPECT_EQ(test::chemical_difference(reference, query), "")
                << query_hvk << " against " << reference_hvk << ": " << text;
        }
        return text;
    }

    static std::size_t distance(const std::string& query_hvk, const std::string& reference_hvk) {
        Protein query;
        Protein reference;
        read(query_hvk, query);
        read(reference_hvk, reference);
        KivrelDiff diff;
        diff.compute(query, reference);
        EXPECT_TRUE(diff.ok);
        return diff.edit_count();
    }
};

TEST_F(KivrelDiffTest, ExpressionsOfKnownPairs) {
    struct Case {
        std::string query;
        std::string reference;
        std::string expression;
    };
    const std::vector<Case> cases = {
        {"H-ACDE-OH", "H-ACDE-OH", "Ref"},
        {"H-AWDE-OH", "H-ACDE-OH", "W(2) Ref"},
        // The run K is taken; A is deleted before it and appended after it.
        {"H-KA-OH", "H-AK-OH", "des-(1) Ref -A-"},
        {"H-WYHACD-OH", "H-QACD-OH", "-WY- H(1) Ref"},
        {"H-HACD-OH", "H-PQACD-OH", "des-(2) H(1) Ref"},
        {"[Acetyl]-ACDE-OH", "H-ACDE-OH", "[Acetyl]- Ref"},
        {"H-ACDE-[Amide]", "H-ACDE-OH", "Ref -[Amide]"},
        {"H-ACDE-OH", "[Acetyl]-ACDE-[Amide]", "H- Ref -OH"},
        {"H-ACWWDE-OH", "H-ACDE-OH", "endo-WW(2) Ref"},
        {"H-ACDEGG-[Amide]", "H-ACDE-OH", "Ref -GG-[Amide]"},
        // Modifications compare by structure: another name, or the mirror image on a D
        // residue, is no edit.
        {"[AcetylAlias]-A[AcKalias]{d}[mirAcK]-OH", "[Acetyl]-A[AcK][AcK]-OH", "Ref"},
        {"H-A{d}[AcK]-OH", "H-A[AcK]-OH", "{d}[AcK](2) Ref"},
        // Rings compare in every rotation.
        {"(cyclo)-DEAC-(cyclo)", "(cyclo)-ACDE-(cyclo)", "Ref"},
        {"(cyclo)-DEWAC-(cyclo)", "(cyclo)-ACDE-(cyclo)", "Ref -W-"},
        // Chains pair by similarity, whatever their order.
        {"H-GGGG-OH.H-ACDEF-OH", "H-ACDEF-OH.H-GGGG-OH", "Ref"},
        {"H-GWGG-OH.H-ACDEF-OH", "H-ACDEF-OH.H-GGGG-OH", "W(B2) Ref"},
        // Equal candidates: the later one wins where its chains score less elsewhere.
        {"H-WW-OH.H-KA-OH", "H-KAW-OH.H-KA-OH", "des-(A2) W(A1) Ref"},
        // A ring of one residue against a ring of two: the second residue goes.
        {"(cyclo)-A-(cyclo)", "(cyclo)-AA-(cyclo)", "des-(2) Ref"},
        // A ring of two inside a ring of four: the run is taken whole on both sides.
        {"(cyclo)-AA-(cyclo)", "(cyclo)-KAAK-(cyclo)", "des-(1)(4) Ref"},
        // A chain of one residue takes appends.
        {"H-AA-OH", "H-A-OH", "Ref -A-"},
        {"H-AAK-[Amide]", "H-A-OH", "Ref -AK-[Amide]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(expression(c.query, c.reference), c.expression)
            << c.query << " against " << c.reference;
    }
}

TEST_F(KivrelDiffTest, DistanceCountsEveryEditAndTerm) {
    EXPECT_EQ(distance("H-ACDE-OH", "H-ACDE-OH"), 0u);
    EXPECT_EQ(distance("[Acetyl]-ACDE-OH", "H-ACDE-OH"), 1u);
    EXPECT_EQ(distance("H-KA-OH", "H-AK-OH"), 2u);
    EXPECT_EQ(distance("[Acetyl]-WWACDEG-[Amide]", "H-ACWE-OH"), 6u);
}

TEST_F(KivrelDiffTest, RefusedComparisons) {
    Protein empty;
    Protein one;
    read("H-ACDE-OH", one);
    KivrelDiff diff;
    EXPECT_ERROR(diff.compute(empty, one), KivrelWriterError, "Empty query protein.");
    Protein cyclic;
    read("(cyclo)-ACDE-(cyclo)", cyclic);
    EXPECT_ERROR(diff.compute(cyclic, one), KivrelWriterError,
                 "No similarity - not all chains could be paired.");
    Protein other;
    read("H-WWW-OH", other);
    EXPECT_ERROR(diff.compute(other, one), KivrelWriterError,
                 "No similarity - not all chains could be paired.");
    Protein two;
    read("H-ACDE-OH.H-GG-OH", two);
    diff.compute(two, one);
    EXPECT_FALSE(diff.ok);
    EXPECT_EQ(diff.write(), ":: ERROR - Differing number of chains.");
    // A cyclic and a linear chain on each side pair by kind.
    Protein mixed_query;
    Protein mixed_reference;
    read("H-ACDE-OH.(cyclo)-ACDE-(cyclo)", mixed_query);
    read("(cyclo)-ACDW-(cyclo).H-ACDE-OH name=Ref", mixed_reference);
    diff.compute(mixed_query, mixed_reference);
    EXPECT_EQ(diff.write(), "E(A4) Ref");
}

TEST_F(KivrelDiffTest, CrosslinksThatTheExpressionCannotCarryAreRefused) {
    struct Case {
        std::string query;
        std::string reference;
        std::string expression;
    };
    const std::vector<Case> cases = {
        {"H-C(1)AC(1)-OH", "H-CAC-OH", ":: ERROR - Crosslinks differ."},
        {"H-CAC-OH", "H-C(1)AC(1)-OH", ":: ERROR - Crosslinks differ."},
        {"H-C(1)AC(1)-OH", "H-C(1)AC(1)-OH", "Ref"},
        // The bridge goes with a deleted or substituted cysteine, as the query has it.
        {"H-CA-OH", "H-C(1)AC(1)-OH", "des-(3) Ref"},
        {"H-CAS-OH", "H-C(1)AC(1)-OH", "S(3) Ref"},
        // A bridge at residues that stay but are matched elsewhere is not carried.
        {"H-C(1)C(1)C-OH", "H-CC(1)C(1)-OH", ":: ERROR - Crosslinks differ."},
        // Lactam cycles map through the alignment, also at chain ends.
        {"H-WK(lactam1)AE(lactam1)-OH", "H-K(lactam1)AE(lactam1)-OH", "-W- Ref"},
        {"(lactam1)-WKAE(lactam1)-OH", "(lactam1)-KAE(lactam1)-OH", "-W- Ref"},
        {"[Acetyl]-WKAE-OH", "(lactam1)-KAE(lactam1)-OH", "[Acetyl]-W- Ref"},
        // A ring stays a ring and a chain a chain.
        {"(cyclo)-AC(1)DC(1)-(cyclo)", "(cyclo)-DC(1)AC(1)-(cyclo)", "Ref"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(expression(c.query, c.reference), c.expression)
            << c.query << " against " << c.reference;
    }
}

TEST_F(KivrelDiffTest, NamesThatWouldReadBackAsAnotherModificationAreRefused) {
    // The reference defines its own "AcK" (a plain lysine copy): the query's default "AcK"
    // written by name would be read as that one.
    Protein own;
    own.make_inline_translator().register_modification("AcK", "", "", 'K', test::residue_copy(12),
                                                       "", "");
    std::ostringstream definition;
    write_inline_mods(own, definition, ' ');
    EXPECT_EQ(expression("H-A[AcK]-OH", "H-AA-OH" + definition.str()),
              ":: ERROR - The modification name 'AcK' would not read back as the same "
              "modification.");
    // Its own name is fine where the structure is the same.
    Protein same;
    same.make_inline_translator().register_modification("AcK", "", "", 'K', test::acetyl_lysine(),
                                                        "", "");
    std::ostringstream same_definition;
    write_inline_mods(same, same_definition, ' ');
    EXPECT_EQ(expression("H-A[AcK]-OH", "H-AA-OH" + same_definition.str()), "[AcK](2) Ref");
}

TEST_F(KivrelDiffTest, LongestCommonRunAgreesWithTheDirectSearch) {
    // The direct search: every start, every run, the first longest one in scan order, an
    // equally long one nearer the main diagonal replacing it.
    auto direct = [](const std::vector<int>& q, int x0, int x1, const std::vector<int>& r, int y0,
                     int y1) {
        CommonRun best;
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y) {
                int l = 0;
                while (x + l <= x1 && y + l <= y1 && q[x + l] == r[y + l]) {
                    ++l;
                }
                if (l == 0) {
                    continue;
                }
                if (l > best.length ||
                    (l == best.length &&
                     std::abs(x - y) < std::abs(best.query_position - best.reference_position))) {
                    best = {l, x, y};
                }
            }
        }
        return best;
    };
    test::SeededRandom random(5);
    for (int round = 0; round < 3000; ++round) {
        const int alphabet = random.between(1, 3);
        std::vector<int> q(static_cast<std::size_t>(random.between(0, 12)));
        std::vector<int> r(static_cast<std::size_t>(random.between(0, 12)));
        for (int& token : q) {
            token = random.below(alphabet);
        }
        for (int& token : r) {
            token = random.below(alphabet);
        }
        const int n = static_cast<int>(q.size());
        const int m = static_cast<int>(r.size());
        const int x0 = random.between(0, n);
        const int x1 = random.between(x0 - 1, n - 1);
        const int y0 = random.between(0, m);
        const int y1 = random.between(y0 - 1, m - 1);
        const CommonRun fast = longest_common_run(q, x0, x1, r, y0, y1);
        const CommonRun slow = direct(q, x0, x1, r, y0, y1);
        ASSERT_EQ(fast.length, slow.length) << "round " << round;
        ASSERT_EQ(fast.query_position, slow.query_position) << "round " << round;
        ASSERT_EQ(fast.reference_position, slow.reference_position) << "round " << round;
    }
}

// Every pair of chains of up to six residues of two kinds, linear and cyclic: the expression
// always gives the query back (these chains have no crosslinks, so every pair is ok).
TEST_F(KivrelDiffTest, EverySmallPairComesBack) {
    std::vector<std::string> sequences;
    for (int length = 1; length <= 6; ++length) {
        for (int bits = 0; bits < (1 << length); ++bits) {
            std::string sequence;
            for (int i = 0; i < length; ++i) {
                sequence += (bits >> i) & 1 ? 'K' : 'A';
            }
            sequences.push_back(sequence);
        }
    }
    auto build = [](const std::string& sequence, bool cyclic, bool acetyl, Protein& protein) {
        protein.clear();
        protein.name = "Ref";
        Chain* chain = protein.add_chain("A", sequence.size());
        for (const char letter : sequence) {
            chain->add_residue_letter(letter);
        }
        if (cyclic) {
            protein.add_lactam_cycle(chain->residues().front().get(),
                                     chain->residues().back().get(), ChainTerminal::kN,
                                     ChainTerminal::kC, LactamCycle::kLactam);
        } else if (acetyl) {
            chain->terminal(ChainTerminal::kN)
                ->set_modification(
                    default_translator().name2terminal_modification("Acetyl", ChainTerminal::kN));
        }
    };
    int pairs = 0;
    Protein query;
    Protein reference;
    Protein applied;
    for (const bool cyclic : {false, true}) {
        for (const std::string& q : sequences) {
            for (const std::string& r : sequences) {
                const bool acetyl = !cyclic && (q.size() + r.size()) % 3 == 0;
                build(q, cyclic, acetyl, query);
                build(r, cyclic, false, reference);
                KivrelDiff diff;
                try {
                    diff.compute(query, reference);
                } catch (const KivrelWriterError&) {
                    // Chains of only A against only K.
                    continue;
                }
                ASSERT_TRUE(diff.ok) << q << " against " << r;
                for (const bool letters : {false, true}) {
                    const std::string text = diff.write({letters, letters, letters});
                    build(r, cyclic, false, applied);
                    std::istringstream in(text);
                    try {
                        KivrelReader().read(in, applied);
                    } catch (const KivrelReaderError& error) {
                        FAIL() << (cyclic ? "ring " : "chain ") << q << " against " << r << ": "
                               << text << ": " << error.what();
                    }
                    ASSERT_EQ(test::chemical_difference(applied, query), "")
                        << (cyclic ? "ring " : "chain ") << q << " against " << r << ": " << text;
                }
                ++pairs;
            }
        }
    }
    EXPECT_GT(pairs, 30000);
}

}  // namespace
}  // namespace quorvane
