// HELM texts checked against an outside HELM reader: RDKit read the texts this writer
// writes for unmodified proteins (testdata/helm_rdkit.tsv, made by tools/make_helm_fixtures.py)
// and its formula of each must be the all-atom builder's formula of the same protein:
// linear chains, chains joined by bridges, cyclic chains.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/formats/helm/helm_writer.h"
#include "core/molecule/formula/formula.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/model/protein.h"
#include "core/structure/builder/molecule_builder.h"
#include "testlib/fixture_table.h"

namespace quorvane {
namespace {

struct HelmReference {
    std::string name;
    std::string hvk;
    std::string helm;
    std::string formula;
};

std::vector<HelmReference> references() {
    std::vector<HelmReference> rows;
    for (const auto& f : test::fixture_rows("testdata/helm_rdkit.tsv")) {
        EXPECT_GE(f.size(), 4u);
        if (f.size() >= 4) {
            rows.push_back({f[0], f[1], f[2], f[3]});
        }
    }
    return rows;
}

TEST(HelmWriterAgainstRdkit, WritesTextsWhoseMoleculeIsTheBuiltOne) {
    const std::vector<HelmReference> rows = references();
    ASSERT_EQ(rows.size(), 7u);
    for (const HelmReference& row : rows) {
        SCOPED_TRACE(row.name);
        Protein protein;
        HvkReader reader;
        std::istringstream in(row.hvk);
        read_hvk(reader, in, protein);
        EXPECT_EQ(helm_string(protein), row.helm);
        MoleculeBuilder builder(protein, ExpansionMode::kAll);
        builder.build();
        Formula built(builder.molecule());
        built.expand_residue_atoms();
        EXPECT_EQ(built.text(), Formula(row.formula).text());
    }
}

}  // namespace
}  // namespace quorvane
