// The built molecule against outside references: peptides that RDKit built from their
// sequences with its own residue templates (tools/make_builder_references.py), with the formula
// and monoisotopic mass RDKit gives and the InChIKey the InChI library gives for RDKit's
// drawing. The peptides come as HVK text, as the protein functions get them, and as compact
// test text. Every expansion mode must give the same formula; the all-mode build must give
// the same key, before and after layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/molecule/formula/formula.h"
#include "core/molecule/inchi/inchi.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/structure/builder/molecule_builder.h"
#include "testlib/fixture_table.h"
#include "testlib/known_modifications.h"
#include "testlib/molecule_consistency.h"
#include "testlib/protein_summary.h"
#include "testlib/protein_text.h"

namespace quorvane {
namespace {

struct Reference {
    std::string name;
    std::string protein;
    std::string hvk;
    std::string formula;
    double monoisotopic_mass;
    std::string inchi_key;
};

void PrintTo(const Reference& reference, std::ostream* out) {
    *out << reference.name;
}

std::vector<Reference> load_references() {
    std::vector<Reference> rows;
    for (const auto& f : test::fixture_rows("testdata/rdkit_peptides.tsv")) {
        if (f.size() >= 6) {
            rows.push_back({f[0], f[1], f[2], f[3], std::stod(f[4]), f[5]});
        }
    }
    return rows;
}

std::string formula_of(const Molecule& molecule) {
    Formula formula(molecule);
    formula.expand_residue_atoms();
    std::string text = formula.text();
    std::erase(text, ' ');
    return text;
}

// The texts name modifications drawn in code, registered as the database would register them.
class BuilderReferenceTest : public testing::TestWithParam<Reference> {
  protected:
    static void SetUpTestSuite() { test::register_known_modifications(); }
    static void TearDownTestSuite() { test::clear_known_modifications(); }

    // The protein of the HVK text, as the protein functions read it.
    static void read_hvk_text(Protein& protein, const std::string& text) {
        HvkReader reader;
        std::istringstream in(text);
        read_hvk(reader, in, protein);
    }
};

TEST_P(BuilderReferenceTest, HvkTextIsTheSameProtein) {
    const Reference& ref = GetParam();
    Protein from_hvk;
    read_hvk_text(from_hvk, ref.hvk);
    Protein from_text;
    test::read_protein_text(from_text, ref.protein);
    EXPECT_EQ(test::protein_summary(from_hvk), test::protein_summary(from_text));
    for (const auto& chain : from_text.chains()) {
        for (int t = 0; t < 2; ++t) {
            const Chain& other = *from_hvk.chains().at(static_cast<std::size_t>(chain->index()));
            EXPECT_EQ(other.terminal(t)->modification(), chain->terminal(t)->modification());
        }
    }
}

TEST_P(BuilderReferenceTest, FormulaMassAndKeyMatchRdkit) {
    const Reference& ref = GetParam();
    Protein protein;
    read_hvk_text(protein, ref.hvk);
    for (ExpansionMode mode :
         {ExpansionMode::kMinimal, ExpansionMode::kCondensed, ExpansionMode::kAll}) {
        SCOPED_TRACE(static_cast<int>(mode));
        MoleculeBuilder builder(protein, mode);
        builder.build();
        test::expect_consistent(builder.molecule());
        EXPECT_EQ(formula_of(builder.molecule()), ref.formula);
        Formula formula(builder.molecule());
        formula.expand_residue_atoms();
        EXPECT_NEAR(formula.monoisotopic_mass(), ref.monoisotopic_mass, 1e-4);
        if (mode == ExpansionMode::kAll) {
            EXPECT_EQ(inchi_key(builder.molecule()), ref.inchi_key);
        }
        builder.layout();
        test::expect_consistent(builder.molecule());
        EXPECT_EQ(formula_of(builder.molecule()), ref.formula);
        if (mode == ExpansionMode::kAll) {
            EXPECT_EQ(inchi_key(builder.molecule()), ref.inchi_key) << "after layout";
        }
    }
}

TEST_P(BuilderReferenceTest, CondensedWithContextAndThresholdKeepsTheFormula) {
    const Reference& ref = GetParam();
    Protein protein;
    test::read_protein_text(protein, ref.protein);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    for (int context : {1, 2}) {
        MoleculeBuilder builder(protein, ExpansionMode::kCondensed);
        builder.expansion_context = context;
        builder.condensed_chain_threshold = 5;
        builder.layout();
        test::expect_consistent(builder.molecule());
        EXPECT_EQ(formula_of(builder.molecule()), ref.formula) << context;
    }
}

TEST_P(BuilderReferenceTest, WrappedRowsKeepTheKey) {
    const Reference& ref = GetParam();
    Protein protein;
    test::read_protein_text(protein, ref.protein);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    MoleculeBuilder builder(protein, ExpansionMode::kAll);
    builder.layout(3, 800);
    test::expect_consistent(builder.molecule());
    EXPECT_EQ(inchi_key(builder.molecule()), ref.inchi_key);
}

INSTANTIATE_TEST_SUITE_P(Rdkit, BuilderReferenceTest, testing::ValuesIn(load_references()),
                         [](const testing::TestParamInfo<Reference>& info) {
                             return info.param.name;
                         });

TEST(BuilderReferenceTable, HasEveryPeptide) {
    EXPECT_EQ(load_references().size(), 14u);
}

}  // namespace
}  // namespace quorvane
