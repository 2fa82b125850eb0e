// Property test: generated proteins written as HVK, read back and written again give the same
// text and an equal protein, in one- and three-letter codes.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/protein/errors.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/hvk/hvk_writer.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/known_modifications.h"
#include "testlib/protein_consistency.h"
#include "testlib/protein_equality.h"
#include "testlib/protein_generator.h"

namespace quorvane {
namespace {

// What the generated proteins held, so that the round trip is known to have met it all.
struct Coverage {
    int chains = 0;
    int dforms = 0;
    int cyclic_chains = 0;
    int inline_definitions = 0;
    int known_modifications = 0;
    int terminal_modifications = 0;
    int bridges_between_chains = 0;
    int lactam_cycles = 0;
    int thioether_cycles_between_chains = 0;
    int thioether_cycles_within_chains = 0;
    int cycles_at_chain_ends = 0;
    // Residue endpoints of lactam cycles, thioether ones included, that are also one of a
    // disulfide bridge's two residues.
    int side_chains_in_bridge_and_cycle = 0;
    int quoted_names = 0;

    // Adds one protein's features. The text is its one-letter HVK and is used only to see whether
    // the name had to be quoted.
    void add(const Protein& protein, const std::string& text) {
        chains += static_cast<int>(protein.chains().size());
        for (const auto& chain : protein.chains()) {
            // A bool added to an int counts 1 when true.
            cyclic_chains += chain->cyclic();
            for (int t = 0; t < 2; ++t) {
                terminal_modifications += chain->terminal(t)->modification() != nullptr;
            }
            for (const auto& residue : chain->residues()) {
                dforms += residue->dform();
                // Only modifications from the default registry count here; inline records are
                // counted below from the inline registry.
                known_modifications +=
                    residue->modification() && residue->modification()->is_default_translator();
            }
        }
        if (const ModificationTranslator* own = protein.inline_translator()) {
            // Counts every record in all three tables of the inline registry, whether used or not.
            inline_definitions += static_cast<int>(own->residue_modifications().size() +
                                                   own->terminal_modifications(0).size() +
                                                   own->terminal_modifications(1).size());
        }
        for (const auto& bridge : protein.disulfide_bridges()) {
            bridges_between_chains += bridge->from()->chain() != bridge->to()->chain();
            // Nested in the bridge loop, so a cycle endpoint adds one for each bridge it belongs
            // to.
            for (const auto& cycle : protein.lactam_cycles()) {
                for (int e = 0; e < 2; ++e) {
                    side_chains_in_bridge_and_cycle +=
                        (cycle->residue_endpoint(e) == bridge->from() ||
                         cycle->residue_endpoint(e) == bridge->to());
                }
            }
        }
        for (const auto& cycle : protein.lactam_cycles()) {
            // A plain lactam cycle counts once wherever its ends lie; thioether cycles are split
            // by whether both ends are in one chain.
            const bool within =
                cycle->endpoint_residue(0)->chain() == cycle->endpoint_residue(1)->chain();
            if (!cycle->is_thioether()) {
                ++lactam_cycles;
            } else if (within) {
                ++thioether_cycles_within_chains;
            } else {
                ++thioether_cycles_between_chains;
            }
            // A cycle with an end at a terminal counts once, even when both of its ends are at
            // terminals.
            cycles_at_chain_ends += cycle->terminal_endpoint(0) || cycle->terminal_endpoint(1);
        }
        // The writer puts a space before each property, so a quoted name always shows as `
        // name="`.
        quoted_names += text.find(" name=\"") != std::string::npos;
    }
};

class HvkRoundTripTest : public ::testing::Test {
  protected:
    void SetUp() override { test::register_known_modifications(); }
    void TearDown() override { test::clear_known_modifications(); }

    // Checks one protein; returns the one-letter text.
    std::string round_trip(std::uint64_t seed, Protein& original) {
        std::string one_letter;
        for (const bool three_letter : {false, true}) {
            const HvkWriterOptions options{three_letter};
            const std::string text = hvk_string(options, original);
            if (!three_letter) {
                one_letter = text;
            }
            Protein back;
            std::istringstream in(text);
            try {
                read_hvk(reader, in, back);
            } catch (const HvkReaderError& error) {
                // A read failure is recorded with its seed and text, and the comparisons for this
                // code style are skipped, since `back` is incomplete.
                ADD_FAILURE() << "seed " << seed << ": " << error.what() << "\n" << text;
                continue;
            }
            EXPECT_EQ(test::protein_difference(original, back), "") << "seed " << seed << "\n"
                                                                    << text;
            // Rewriting the protein that was read must give the same text, character for
            // character.
            EXPECT_EQ(hvk_string(options, back), text) << "seed " << seed;
            test::expect_consistent(back);
        }
        return one_letter;
    }

    HvkReader reader;
};

// 2000 seeds in eight shards, which the test runner can run side by side: the InChI library,
// which decides D forms of inline modifications, takes most of the time.
constexpr std::uint64_t kShards = 8;
// Shard s takes seeds s × 250 + 1 through (s + 1) × 250; for example, shard 7 runs seeds 1751 to
// 2000.
constexpr std::uint64_t kSeedsPerShard = 250;

class HvkRoundTripShard : public HvkRoundTripTest,
                          public ::testing::WithParamInterface<std::uint64_t> {};

TEST_P(HvkRoundTripShard, GeneratedProteins) {
    test::ProteinGeneratorOptions options;
    options.known = &default_translator();
    const test::ProteinGenerator generator(options);
    Coverage coverage;
    const std::uint64_t first = GetParam() * kSeedsPerShard + 1;
    for (std::uint64_t seed = first; seed < first + kSeedsPerShard; ++seed) {
        Protein original;
        generator.generate(seed, original);
        test::expect_consistent(original);
        coverage.add(original, round_trip(seed, original));
        // Stops at the first failing seed, so the coverage thresholds below are checked only when
        // every seed passed.
        if (HasFailure()) {
            return;
        }
    }
    // Every shard meets every feature many times.
    EXPECT_GT(coverage.dforms, 20);
    EXPECT_GT(coverage.cyclic_chains, 20);
    EXPECT_GT(coverage.inline_definitions, 20);
    EXPECT_GT(coverage.known_modifications, 20);
    EXPECT_GT(coverage.terminal_modifications, 20);
    EXPECT_GT(coverage.bridges_between_chains, 20);
    EXPECT_GT(coverage.lactam_cycles, 20);
    EXPECT_GT(coverage.thioether_cycles_between_chains, 20);
    EXPECT_GT(coverage.thioether_cycles_within_chains, 20);
    EXPECT_GT(coverage.cycles_at_chain_ends, 20);
    // Side chains in both a bridge and a cycle are rarer than the other features, so their
    // threshold is lower.
    EXPECT_GT(coverage.side_chains_in_bridge_and_cycle, 2);
    EXPECT_GT(coverage.quoted_names, 20);
}

// One test for each shard number from 0 to 7.
INSTANTIATE_TEST_SUITE_P(Seeds, HvkRoundTripShard, ::testing::Range<std::uint64_t>(0, kShards));

// Fewer but larger proteins: 20 to 26 chains, up to 20 bridges and up to 20 cycles, which tests
// the 26-chain limit and texts with many labels.
TEST_F(HvkRoundTripTest, LargeGeneratedProteins) {
    test::ProteinGeneratorOptions options;
    options.known = &default_translator();
    options.min_chains = 20;
    options.max_chains = 26;
    options.max_residues = 60;
    options.max_bridges = 20;
    options.max_cycles = 20;
    options.max_inline_modifications = 12;
    const test::ProteinGenerator generator(options);
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        Protein original;
        generator.generate(seed, original);
        round_trip(seed, original);
        if (HasFailure()) {
            break;
        }
    }
}

// Failures are reported by seed, so the generator must be deterministic. The extra options are
// turned on so that their output is compared too.
TEST(ProteinGeneratorTest, SameSeedSameProtein) {
    test::ProteinGeneratorOptions options;
    options.comments = true;
    options.chain_names = true;
    options.unexpressed_sequences = true;
    const test::ProteinGenerator generator(options);
    Protein one;
    Protein two;
    generator.generate(77, one);
    generator.generate(77, two);
    EXPECT_EQ(test::protein_difference(one, two), "");
    // The inline records are made anew for each protein and compared by structure.
    EXPECT_EQ(hvk_string({}, one), hvk_string({}, two));
    // A different seed must change the protein, so the equality above is not trivial.
    generator.generate(78, two);
    EXPECT_NE(test::protein_difference(one, two), "");
}

// Each awkward name, registered as an inline N-terminal record that no chain uses, must still pass
// the writer's checks on inline records.
TEST(ProteinGeneratorTest, AwkwardNamesPassTheNameRules) {
    for (const std::string& name : test::awkward_modification_names()) {
        Protein protein;
        protein.add_chain("A", 1)->add_residue_letter('A');
        protein.make_inline_translator().register_terminal_modification(
            name, ChainTerminal::kN, test::acetyl_terminal(), "");
        EXPECT_NO_THROW(hvk_string({}, protein)) << name;
    }
}

}  // namespace
}  // namespace quorvane
