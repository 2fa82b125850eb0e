// The built molecule against outside references: peptides that RDKit built from their
// sequences with its own residue templates (tools/make_builder_references.py), with the formula
// and monoisotopic mass RDKit gives and the InChIKey the InChI library gives for RDKit's
// drawing. Every expansion mode must give the same formula; the all-mode build must give the
// same key, before and after layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/molecule/formula/formula.h"
#include "core/molecule/inchi/inchi.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/structure/builder/molecule_builder.h"
#include "testlib/molecule_consistency.h"
#include "testlib/protein_text.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

struct Reference {
    std::string name;
    std::string protein;
    std::string formula;
    double monoisotopic_mass;
    std::string inchi_key;
};

void PrintTo(const Reference& reference, std::ostream* out) {
    *out << reference.name;
}

std::vector<Reference> load_references() {
    std::ifstream in("testdata/rdkit_peptides.tsv");
    std::vector<Reference> rows;
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (header) {
            header = false;
            continue;
        }
        std::vector<std::string> f;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '\t')) {
            f.push_back(field);
        }
        if (f.size() >= 5) {
            rows.push_back({f[0], f[1], f[2], std::stod(f[3]), f[4]});
        }
    }
    return rows;
}

// The modifications the reference texts name, drawn in code.
const ModificationTranslator& reference_registry() {
    static const auto registry = [] {
        auto made = std::make_unique<ModificationTranslator>();
        made->register_terminal_modification("Ac", ChainTerminal::kN, test::acetyl_terminal(), "");
        made->register_terminal_modification("NH2", ChainTerminal::kC, test::amide_terminal(), "");
        made->register_modification("AcK", "", "", 'K', test::acetyl_lysine(), "", "");
        return made;
    }();
    return *registry;
}

std::string formula_of(const Molecule& molecule) {
    Formula formula(molecule);
    formula.expand_residue_atoms();
    std::string text = formula.text();
    std::erase(text, ' ');
    return text;
}

class BuilderReferenceTest : public testing::TestWithParam<Reference> {};

TEST_P(BuilderReferenceTest, FormulaMassAndKeyMatchRdkit) {
    const Reference& ref = GetParam();
    Protein protein;
    test::read_protein_text(protein, ref.protein, reference_registry());
    ASSERT_FALSE(testing::Test::HasFatalFailure());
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
    test::read_protein_text(protein, ref.protein, reference_registry());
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
    test::read_protein_text(protein, ref.protein, reference_registry());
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
