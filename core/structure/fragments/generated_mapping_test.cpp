// Round trips over generated proteins, with modifications, D forms, cyclic chains, bridges and
// cycles: protein -> all-atom molecule -> molfile -> read -> fragment finder. The mapped protein
// must build the same molecule (InChIKey) and, in structure-key notation (canonical order,
// modifications by structure), equal the original protein as the finder names it: a
// modification whose structure is a standard residue comes back as that residue.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/protein/hvk/hvk_writer.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/protein/residues/residue_key_map.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/errors.h"
#include "core/structure/fragments/fragment_finder.h"
#include "core/structure/fragments/fragment_steps.h"
#include "core/structure/keys/structure_key_notation.h"
#include "testlib/expect_error.h"
#include "testlib/protein_generator.h"
#include "testlib/structure_mapping.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

// Replaces every modified residue whose structure is a standard residue by that residue.
void name_as_the_finder_does(Protein& protein) {
    for (const auto& chain : protein.chains()) {
        for (const auto& residue : chain->residues()) {
            const ResidueModificationPtr modification = residue->modification();
            if (!modification) {
                continue;
            }
            const std::string& key = residue->dform() ? modification->structure_key_mirrored()
                                                      : modification->structure_key();
            const ResidueKeyMatch match =
                key2residue(key, !needs_full_key(*modification->structure));
            if (match.residue_number != 0) {
                chain->replace_residue(residue->index(), match.residue_number, nullptr,
                                       match.d_form);
            }
        }
    }
}

bool has_cycles(const Protein& protein) {
    return !protein.lactam_cycles().empty();
}

class GeneratedMappingTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        default_translator().clear();
        test::register_keyed_modification("AcK", 'K', test::acetyl_lysine());
        test::register_keyed_modification("AcC", 'C', test::acetyl_cysteine());
        test::register_keyed_terminal_modification("Acetyl", ChainTerminal::kN,
                                                   test::acetyl_terminal());
        test::register_keyed_terminal_modification("Amide", ChainTerminal::kC,
                                                   test::amide_terminal());
    }
    static void TearDownTestSuite() { default_translator().clear(); }
};

struct Tally {
    int built = 0;
    int exact = 0;
    int refused = 0;
};

Tally round_trips(const test::ProteinGeneratorOptions& options, std::uint64_t seeds) {
    const test::ProteinGenerator generator(options);
    Tally tally;
    for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Protein original;
        generator.generate(seed, original);
        std::string molfile;
        try {
            molfile = test::built_molfile(original);
        } catch (const MoleculeBuilderError&) {
            continue;  // chemistry the builder refuses has no structure to map
        }
        ++tally.built;
        Protein mapped;
        const std::string failure = test::failure_of([&] { test::map_molfile(molfile, mapped); });
        if (failure != "(no exception)") {
            // Only crosslinks beyond bridges and known lactams may be refused, and only by
            // the finder.
            EXPECT_TRUE(has_cycles(original)) << failure;
            EXPECT_NE(failure.find("FragmentFinderError"), std::string::npos) << failure;
            ++tally.refused;
            continue;
        }
        EXPECT_EQ(test::conservation_failure(molfile, mapped), "") << test::mapped_summary(mapped);
        // The protein as the finder names it must build the very molecule the mapped one does
        // (a modification drawn without stereo that is a standard residue's skeleton comes
        // back as the L residue).
        name_as_the_finder_does(original);
        EXPECT_EQ(test::built_key(mapped), test::built_key(original))
            << test::mapped_summary(mapped) << "\n"
            << hvk_string(HvkWriterOptions{}, original);
        const std::string expected = hvk_by_keys_string(original);
        const std::string got = hvk_by_keys_string(mapped);
        if (got == expected) {
            ++tally.exact;
        } else {
            // A cycle's two residues may be named the other way round when the molecule
            // cannot tell them apart (Cys-Ser thioether is Ser-Cys too); the key above holds.
            EXPECT_TRUE(has_cycles(original)) << got << "\n" << expected;
        }
    }
    return tally;
}

TEST_F(GeneratedMappingTest, BridgesModificationsAndDFormsComeBackExactly) {
    test::ProteinGeneratorOptions options;
    options.known = &default_translator();
    options.min_residues = 2;  // a residue on its own is no chain
    options.max_cycles = 0;
    const Tally tally = round_trips(options, 60);
    EXPECT_EQ(tally.exact, tally.built);
    EXPECT_GT(tally.built, 50);
}

TEST_F(GeneratedMappingTest, LactamAndThioetherCyclesKeepTheirChemistry) {
    test::ProteinGeneratorOptions options;
    options.known = &default_translator();
    options.min_residues = 2;
    options.max_cycles = 3;
    const Tally tally = round_trips(options, 120);
    // Random cycles are often refused by the builder already; most that build map back.
    EXPECT_GT(tally.built, 20);
    EXPECT_GT(tally.exact, tally.built / 2)
        << "built " << tally.built << ", refused " << tally.refused;
}

}  // namespace
}  // namespace quorvane
