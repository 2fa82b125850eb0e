#pragma once
// Test helper: an identity text (canonical text, protein key) must tell apart generated
// proteins that differ in one stereo centre, one modification site or one crosslink.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "testlib/protein_generator.h"
#include "testlib/protein_variants.h"

namespace quorvane::test {

// For seeds 1..`seeds`: a generated protein and its mutant, rearranged (chain order, ring
// rotation), get different texts; each kind of mutation must make more than `minimum_pairs`.
template <class IdentityText>
void expect_mutants_differ(IdentityText&& text_of, std::uint64_t seeds, int minimum_pairs) {
    ProteinGeneratorOptions options;
    options.known = &default_translator();
    options.modified_residue_percent = 30;
    const ProteinGenerator generator(options);
    for (const auto mutation : {ProteinMutation::kStereoCentre, ProteinMutation::kModificationSite,
                                ProteinMutation::kCrosslink}) {
        int pairs = 0;
        for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
            Protein original;
            generator.generate(seed, original);
            Protein mutant;
            generator.generate(seed, mutant);
            if (!mutate_protein(mutation, seed, mutant)) {
                continue;
            }
            ++pairs;
            rearrange_protein(seed, mutant);
            EXPECT_NE(text_of(original), text_of(mutant))
                << mutation_name(mutation) << ", seed " << seed;
        }
        EXPECT_GT(pairs, minimum_pairs) << mutation_name(mutation);
    }
}

}  // namespace quorvane::test
