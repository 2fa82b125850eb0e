// Structures nobody here drew: peptides that RDKit wrote (tools/make_mapping_fixtures.py), with
// shuffled atoms, RDKit's coordinates and wedges, some with explicit hydrogens, map to the
// expected proteins. The mapped protein must build the structure whose InChIKey the InChI
// library gave for RDKit's molfile, and write the same structure-key text as the protein
// expected.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/molecule/model/molecule.h"
#include "core/protein/model/protein.h"
#include "core/protein/registry/modification_translator.h"
#include "core/structure/fragments/fragment_finder.h"
#include "core/structure/keys/structure_key_notation.h"
#include "testlib/file_text.h"
#include "testlib/fixture_table.h"
#include "testlib/protein_text.h"
#include "testlib/structure_mapping.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

struct Fixture {
    std::string name;
    std::string file;
    std::string protein;
    std::string inchi_key;
    // Another protein that is the same molecule, where the structure does not tell them apart.
    std::string same_molecule;
};

void PrintTo(const Fixture& fixture, std::ostream* out) {
    *out << fixture.name;
}

std::vector<Fixture> load_fixtures() {
    std::vector<Fixture> rows;
    for (const auto& f : test::fixture_rows("testdata/rdkit_mapping.tsv")) {
        if (f.size() >= 4) {
            rows.push_back({f[0], f[1], f[2], f[3], f.size() > 5 ? f[5] : ""});
        }
    }
    return rows;
}

// An N-methyl residue: the residue's L drawing with a methyl on its nitrogen.
std::shared_ptr<Molecule> n_methyl(int residue_number) {
    auto molecule = test::residue_copy(residue_number);
    Atom* n = molecule->attachment_points.at(0);
    molecule->add_bond(n, molecule->add_atom("C", n->x, n->y - 0.8), 1);
    return molecule;
}

class RdkitMappingTest : public testing::TestWithParam<Fixture> {
  protected:
    static void SetUpTestSuite() {
        default_translator().clear();
        test::register_keyed_modification("AcK", 'K', test::acetyl_lysine());
        test::register_keyed_terminal_modification("Acetyl", ChainTerminal::kN,
                                                   test::acetyl_terminal());
        test::register_keyed_terminal_modification("Amide", ChainTerminal::kC,
                                                   test::amide_terminal());
        expected_.register_modification("AcK", "", "", 'K', test::acetyl_lysine(), "", "");
        expected_.register_modification("MeF", "", "", 'F', n_methyl(14), "", "");
        expected_.register_modification("MeA", "", "", 'A', n_methyl(1), "", "");
        expected_.register_terminal_modification("Acetyl", ChainTerminal::kN,
                                                 test::acetyl_terminal(), "");
        expected_.register_terminal_modification("Amide", ChainTerminal::kC, test::amide_terminal(),
                                                 "");
    }
    static void TearDownTestSuite() { default_translator().clear(); }

    static ModificationTranslator expected_;
};

ModificationTranslator RdkitMappingTest::expected_;

TEST_P(RdkitMappingTest, MapsToTheExpectedProtein) {
    const Fixture& fixture = GetParam();
    const std::string molfile = test::file_text("testdata/" + fixture.file);
    ASSERT_FALSE(molfile.empty()) << fixture.file;
    Protein mapped;
    test::map_molfile(molfile, mapped);
    EXPECT_EQ(test::built_key(mapped), fixture.inchi_key);
    EXPECT_EQ(test::conservation_failure(molfile, mapped), "") << test::mapped_summary(mapped);
    Protein expected;
    test::read_protein_text(expected, fixture.protein, expected_);
    const std::string mapped_text = hvk_by_keys_string(mapped);
    if (!fixture.same_molecule.empty() && mapped_text != hvk_by_keys_string(expected)) {
        Protein alternative;
        test::read_protein_text(alternative, fixture.same_molecule, expected_);
        EXPECT_EQ(mapped_text, hvk_by_keys_string(alternative)) << test::mapped_summary(mapped);
    } else {
        EXPECT_EQ(mapped_text, hvk_by_keys_string(expected)) << test::mapped_summary(mapped);
    }
    EXPECT_EQ(mapped.name, fixture.name);
}

INSTANTIATE_TEST_SUITE_P(Rdkit, RdkitMappingTest, testing::ValuesIn(load_fixtures()),
                         [](const testing::TestParamInfo<Fixture>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace quorvane
