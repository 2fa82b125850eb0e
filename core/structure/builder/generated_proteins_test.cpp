// Random proteins from the seeded generator, with residue and terminal modifications, D forms,
// cyclic chains, bridges and cycles within and between chains: every expansion mode builds a
// consistent molecule or refuses the protein with the same builder error, with at least the
// atoms fewest_built_atoms promises; all modes give one formula; layout, labels, repeating-group
// enumeration and hydrogens keep the molecule whole, and layout never changes the InChIKey.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/molecule/errors.h"
#include "core/molecule/formula/formula.h"
#include "core/molecule/inchi/inchi.h"
#include "core/molecule/render/molecule_render_info.h"
#include "core/protein/index_maps/residue_index_map.h"
#include "core/protein/model/protein.h"
#include "core/structure/builder/fewest_atoms.h"
#include "core/structure/builder/molecule_builder.h"
#include "core/structure/errors.h"
#include "core/structure/layout/labels.h"
#include "core/structure/layout/repeating_groups.h"
#include "testlib/builder_checks.h"
#include "testlib/expect_error.h"
#include "testlib/known_modifications.h"
#include "testlib/molecule_consistency.h"
#include "testlib/protein_generator.h"

namespace quorvane {
namespace {

class GeneratedProteinsTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { test::register_known_modifications(); }
    static void TearDownTestSuite() { test::clear_known_modifications(); }
};

std::string formula_of(const Molecule& molecule) {
    Formula formula(molecule);
    formula.expand_residue_atoms();
    return formula.text();
}

// A mask that adds hydrogens to every drawn residue and every terminal group there is.
std::string full_mask(const MoleculeBuilder& builder) {
    std::string mask;
    for (const auto& chain : builder.chain_layouts()) {
        const bool cyclic = chain->chain->cyclic();
        mask += mask.empty() ? "" : ".";
        mask += cyclic ? '-' : '+';
        for (const ResidueLayout& layout : chain->residue_layouts) {
            mask += layout.expanded ? 'X' : 'i';
        }
        mask += cyclic ? '-' : '+';
    }
    return mask;
}

// Builds the generated proteins of the seeds in every mode; returns how many built.
int check_generated(const test::ProteinGenerator& generator, std::uint64_t seeds) {
    int built = 0;
    for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Protein protein;
        generator.generate(seed, protein);
        std::string first_failure;
        std::string first_formula;
        for (ExpansionMode mode :
             {ExpansionMode::kAll, ExpansionMode::kCondensed, ExpansionMode::kMinimal}) {
            SCOPED_TRACE(static_cast<int>(mode));
            MoleculeBuilder builder(protein, mode);
            builder.expansion_context = mode == ExpansionMode::kCondensed ? 1 : 0;
            const std::string failure = test::failure_of([&] { builder.build(); });
            if (mode == ExpansionMode::kAll) {
                first_failure = failure;
            }
            // Crosslinks the chemistry refuses are refused whatever is drawn around them.
            EXPECT_EQ(failure, first_failure);
            if (failure != "(no exception)") {
                EXPECT_NE(failure.find("MoleculeBuilderError"), std::string::npos) << failure;
                continue;
            }
            const Molecule& molecule = builder.molecule();
            test::expect_consistent(molecule);
            test::expect_valid_layouts(builder);
            const std::string formula = formula_of(molecule);
            if (mode == ExpansionMode::kAll) {
                first_formula = formula;
                ++built;
                // The bound that refuses huge proteins before their build never refuses one
                // that fits.
                EXPECT_LE(fewest_built_atoms(protein), molecule.atoms.size());
            }
            EXPECT_EQ(formula, first_formula);
            const bool with_key =
                mode == ExpansionMode::kAll && seed % 5 == 0 && molecule.repeating_groups.empty();
            const std::string key = with_key ? inchi_key(molecule) : "";

            builder.layout(1 + static_cast<int>(seed % 7), seed % 2 == 0 ? 900 : 2147483647);
            test::expect_consistent(molecule);
            test::expect_valid_layouts(builder);
            EXPECT_EQ(formula_of(molecule), first_formula);
            if (with_key) {
                EXPECT_EQ(inchi_key(molecule), key);
            }

            Bounds box;
            builder.bounding_box(box, true, true);
            MoleculeRenderInfoWriter writer;
            std::string text = writer.render_info_in_bounds(molecule, box);
            add_name_labels(builder, text, box);
            add_number_labels(builder, seed % 3 == 0, 3, text, box, UniprotIndexMap(protein));
            EXPECT_TRUE(text.ends_with(":ED"));

            enumerate_repeating_groups(builder, 3);
            EXPECT_TRUE(molecule.repeating_groups.empty());
            builder.add_explicit_hydrogens(full_mask(builder));
            test::expect_consistent(molecule);
            test::expect_valid_layouts(builder);
        }
    }
    return built;
}

TEST_F(GeneratedProteinsTest, EveryModeBuildsTheSameChemistry) {
    test::ProteinGeneratorOptions options;
    options.known = &default_translator();
    options.unexpressed_sequences = true;
    // Without lactam and thioether bonds every protein is chemically sound: bridges join
    // cysteines and selenocysteines only.
    options.max_cycles = 0;
    EXPECT_EQ(check_generated(test::ProteinGenerator(options), 120), 120);
    // Cycles between random residues are often refused: the same way in every mode.
    options.max_cycles = 3;
    EXPECT_GT(check_generated(test::ProteinGenerator(options), 120), 10);
}

}  // namespace
}  // namespace quorvane
