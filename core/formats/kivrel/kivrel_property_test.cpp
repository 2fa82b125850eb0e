// Property test: for generated pairs of a reference and a query (an edited copy of the
// reference, or an unrelated protein), whenever the difference is ok, its expression, written
// with every set of options and applied to the reference, gives the query: the same protein in
// the canonical structure-key form (chains in canonical order, rings at their canonical start,
// residues and terminals by structure key, crosslinks by position), and the same compound by
// a search over chain orders and rotations.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/formats/kivrel/kivrel_diff.h"
#include "core/formats/kivrel/kivrel_errors.h"
#include "core/formats/kivrel/kivrel_reader.h"
#include "core/protein/hvk/hvk_writer.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/structure/keys/structure_key_notation.h"
#include "testlib/known_modifications.h"
#include "testlib/protein_chemistry.h"
#include "testlib/protein_consistency.h"
#include "testlib/protein_generator.h"
#include "testlib/protein_pairs.h"

namespace quorvane {
namespace {

// What the pairs held, so that the test is known to have met every kind of edit.
struct Tally {
    int pairs = 0;
    int ok = 0;
    std::map<std::string, int> refused;
    int cyclic_chains = 0;
    int one_residue_rings = 0;
    int prepends = 0;
    int appends = 0;
    int insertions = 0;
    int deletions = 0;
    int substitutions = 0;
    int terminal_changes = 0;
    int inline_definitions = 0;
    int renamed_definitions = 0;
    int aliases = 0;
    int unchanged = 0;

    // Called once for each pair whose difference is ok, with the expression written under the
    // default options. Query counts come from the chains. Here "aliases" counts residues whose
    // modification carries one of the two alias names. Difference counts come from the extension
    // terms and edits. The bool expressions are added as 0 or 1.
    void add(const KivrelDiff& diff, const Protein& query, const std::string& expression) {
        ++ok;
        for (const auto& chain : query.chains()) {
            cyclic_chains += chain->cyclic();
            one_residue_rings += chain->cyclic() && chain->residues().size() == 1;
            for (const auto& residue : chain->residues()) {
                const auto& modification = residue->modification();
                aliases += modification &&
                           (modification->name == "AcKalias" || modification->name == "mirAcK");
            }
        }
        // Pointers to both term lists let one loop cover prepend and append terms without copying
        // them, and a term counts as a terminal change only when it carries a terminal
        // modification.
        for (const auto* terms : {&diff.prepend_terms, &diff.append_terms}) {
            for (const KivrelExtensionTerm& term : *terms) {
                terminal_changes += term.terminal != nullptr;
            }
        }
        prepends += !diff.prepend_terms.empty();
        appends += !diff.append_terms.empty();
        for (const KivrelEdit& edit : diff.edits) {
            insertions += edit.kind == KivrelEdit::kInsertion;
            deletions += edit.kind == KivrelEdit::kDeletion;
            substitutions += edit.kind == KivrelEdit::kSubstitution;
        }
        // A pair counts as having inline definitions when the written expression holds the inline
        // definition prefix, however many definitions it has.
        inline_definitions += expression.find("inline-mod=") != std::string::npos;
        unchanged += diff.edit_count() == 0;
    }
};

// Each set pairs a label with writer options. The label appears in failure messages, and the empty
// label is the default set used for tally counting. The static vector is built on first use and
// shared by all shards.
const std::vector<std::pair<std::string, KivrelWriterOptions>>& option_sets() {
    static const std::vector<std::pair<std::string, KivrelWriterOptions>> sets = {
        {"", {}},
        {"*", {true, false, false}},
        {"L", {false, true, false}},
        {"D", {false, false, true}},
        {"*LD", {true, true, true}},
    };
    return sets;
}

class KivrelPropertyTest : public ::testing::TestWithParam<int> {
  protected:
    // The reader appends every name it cannot map to the list returned by
    // unmapped_modification_names(), so the list is cleared before and after each test to keep
    // shards from seeing each other's names.
    void SetUp() override {
        test::register_known_modifications();
        test::register_alias_modifications();
        unmapped_modification_names().clear();
    }
    void TearDown() override {
        test::clear_known_modifications();
        unmapped_modification_names().clear();
    }

    // Small proteins, with 1 to 3 chains of at most 9 residues, plus the given shares of rings,
    // modified and D-form residues, keep each pair cheap while still producing bridges and cycles.
    static test::ProteinGeneratorOptions generator_options() {
        test::ProteinGeneratorOptions options;
        options.known = &default_translator();
        options.min_chains = 1;
        options.max_chains = 3;
        options.max_residues = 9;
        options.cyclic_chain_percent = 30;
        options.modified_residue_percent = 20;
        options.dform_percent = 20;
        options.max_bridges = 2;
        options.max_cycles = 2;
        return options;
    }

    // A refused difference, thrown or not ok, is tallied by its message and is not a failure. An
    // ok difference must round-trip under all five option sets, each on its own copy of the
    // reference.
    void check_pair(std::uint64_t seed, Tally& tally) {
        const test::ProteinGenerator generator(generator_options());
        Protein reference;
        generator.generate(seed, reference);
        Protein query;
        // One seed in eight builds an unrelated query from a derived seed. For example, seed 16
        // generates its query from 16 * 7919 + 13 = 126717, while every other seed edits a copy of
        // the reference.
        if (seed % 8 == 0) {
            generator.generate(seed * 7919 + 13, query);
        } else {
            test::edit_protein_copy(seed, reference, query);
        }
        ++tally.pairs;
        KivrelDiff diff;
        try {
            diff.compute(query, reference);
        } catch (const KivrelWriterError& error) {
            ++tally.refused[error.what()];
            return;
        }
        if (!diff.ok) {
            ++tally.refused[diff.error_text];
            return;
        }
        // The query's structure-key form is computed once and compared against the applied protein
        // for every option set.
        const std::string query_keys = hvk_by_keys_string(query);
        bool counted = false;
        for (const auto& [letters, options] : option_sets()) {
            const std::string expression = diff.write(options);
            // The flag makes the tally count the pair once, from the first option set, even though
            // the loop writes the expression five times.
            if (!counted) {
                tally.add(diff, query, expression);
                counted = true;
            }
            Protein applied;
            test::copy_protein(reference, applied);
            std::istringstream in(expression);
            try {
                // Any exception from reading fails the pair, with the expression and both proteins
                // in the message, and skips the remaining option sets.
                KivrelReader().read(in, applied);
            } catch (const std::exception& error) {
                ADD_FAILURE() << "seed " << seed << " options '" << letters << "': " << error.what()
                              << "\nexpression " << expression << "\nreference "
                              << hvk_string({}, reference) << "\nquery     "
                              << hvk_string({}, query);
                return;
            }
            test::expect_consistent(applied);
            // Registered names starting with "._inline_" are the renamed inline definitions. They
            // are counted only for the default option set, so the other sets do not count them
            // again.
            if (letters.empty() && applied.inline_translator() != nullptr) {
                for (const auto& [name, record] :
                     applied.inline_translator()->residue_modifications()) {
                    tally.renamed_definitions += name.starts_with("._inline_");
                }
            }
            const std::string applied_keys = hvk_by_keys_string(applied);
            const std::string chemistry = test::chemical_difference(applied, query);
            // The check passes only when both comparisons agree: the canonical structure-key
            // strings must be equal and the chemical difference must be empty.
            if (applied_keys != query_keys || !chemistry.empty()) {
                ADD_FAILURE() << "seed " << seed << " options '" << letters << "'"
                              << "\nstructure-key form " << applied_keys << "\nof the query      "
                              << query_keys << "\nas compounds: " << chemistry << "\nexpression "
                              << expression << "\nreference " << hvk_string({}, reference)
                              << "\nquery     " << hvk_string({}, query) << "\napplied   "
                              << hvk_string({}, applied);
                return;
            }
        }
    }
};

// Shard k checks seeds 200k through 200k + 199, so the 16 shards cover seeds 0 through 3199
// without overlap.
constexpr std::uint64_t kSeedsPerShard = 200;

TEST_P(KivrelPropertyTest, AppliedDifferenceGivesTheQuery) {
    Tally tally;
    const std::uint64_t first = static_cast<std::uint64_t>(GetParam()) * kSeedsPerShard;
    for (std::uint64_t seed = first; seed < first + kSeedsPerShard; ++seed) {
        check_pair(seed, tally);
        // The loop stops at the first failing pair, so a shard reports one failure rather than a
        // cascade.
        if (HasFailure()) {
            break;
        }
    }
    // The seeds are fixed: every shard meets every kind of edit and pair.
    EXPECT_GT(tally.ok, tally.pairs / 2);
    // Each counter must be positive. Because the seeds are fixed, a generator or writer change
    // that stops producing some kind of edit, ring, alias or rename fails here rather than going
    // untested.
    for (const int count :
         {tally.cyclic_chains, tally.one_residue_rings, tally.prepends, tally.appends,
          tally.insertions, tally.deletions, tally.substitutions, tally.terminal_changes,
          tally.inline_definitions, tally.renamed_definitions, tally.aliases, tally.unchanged}) {
        EXPECT_GT(count, 0);
    }
    // The refusal reasons are listed in map order with their counts. The whole summary is printed
    // even when the shard passes.
    std::ostringstream refused;
    for (const auto& [reason, count] : tally.refused) {
        refused << "\n  " << count << " " << reason;
    }
    std::cout << "pairs " << tally.pairs << ", ok " << tally.ok << " (unchanged " << tally.unchanged
              << "), refused:" << refused.str() << "\n  cyclic chains " << tally.cyclic_chains
              << ", one-residue rings " << tally.one_residue_rings << ", prepends "
              << tally.prepends << ", appends " << tally.appends << ", insertions "
              << tally.insertions << ", deletions " << tally.deletions << ", substitutions "
              << tally.substitutions << ", terminal changes " << tally.terminal_changes
              << ", with inline definitions " << tally.inline_definitions << ", renamed "
              << tally.renamed_definitions << ", alias residues " << tally.aliases << "\n";
}

// The parameters 0 through 15 give 16 shards, each running as its own test.
INSTANTIATE_TEST_SUITE_P(Shards, KivrelPropertyTest, ::testing::Range(0, 16));

}  // namespace
}  // namespace quorvane
