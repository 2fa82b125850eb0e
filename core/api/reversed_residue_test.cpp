// A residue modification whose attachment points are numbered the wrong way round builds every
// protein that uses it reversed (a hydrazine and a 1,2-dione where the peptide bonds go), with
// the formula of the right one, so no mass shows it. Stored so by an older program or a hand at
// the database, it is refused by the library's structure check and by the import of a file set
// that holds it; the other records of the set are imported. The structure is N-methyl-alanine
// as RDKit wrote it (tools/make_monomer_fixtures.py).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/api/library_test_support.h"
#include "core/api/vantrel_desktop.h"
#include "core/structure/modification_tools/modification_tools.h"
#include "testlib/file_text.h"
#include "testlib/mdl_text.h"

namespace quorvane {
namespace {

const std::string kMethylAlanineId = "0000000000000000000000000000E001";
const std::string kPhosphoserineId = "0000000000000000000000000000E002";

const std::string kReversed =
    "The structure's attachment points are numbered the wrong way round: point 1 is on a "
    "carbonyl carbon and point 2 on a nitrogen. A residue modification is joined to the chain "
    "at attachment point 1 (amino side) and attachment point 2 (carbonyl side): swap the "
    "numbers of the two attachment points.";

// N-methyl-alanine with attachment point 1 on its nitrogen and 2 on its carbonyl carbon.
std::string n_methyl_alanine() {
    std::string monomer =
        test::file_text("../../clients/admin/testdata/n_methyl_alanine_reversed_rgroups.mol");
    monomer.replace(monomer.find("M  RGP  2   7   2   8   1"), 25, "M  RGP  2   7   1   8   2");
    return transform_modification_molfile(monomer, "MOD", "APO");
}

class ReversedResidueTest : public test::LibraryFixture {};

TEST_F(ReversedResidueTest, TheStructureCheckRefusesIt) {
    const std::string right = n_methyl_alanine();
    const std::string reversed = mdl_test::with_attachment_points_swapped(right);
    double mass = 0;
    double change_mass = 0;
    const char* formula = nullptr;
    const char* change = nullptr;
    ASSERT_EQ(VntlDsk_check_modification_data(right.c_str(), "MOD", 'A', &mass, &formula,
                                              &change_mass, &change),
              0)
        << VntlDsk_latest_error_message();
    EXPECT_EQ(std::string(change), "C1H2");
    EXPECT_EQ(VntlDsk_check_modification_data(reversed.c_str(), "MOD", 'A', &mass, &formula,
                                              &change_mass, &change),
              -1);
    EXPECT_EQ(std::string(VntlDsk_latest_error_message()),
              "class quorvane::StructureCheckError: " + kReversed);
}

// Exported from a database that holds it, and imported into a new one: the record is refused
// with the reason, the others are stored, and the new file, read by a connection of its own,
// holds no reversed residue.
TEST_F(ReversedResidueTest, TheImportOfAFileSetRefusesItAndKeepsTheOthers) {
    const std::string right = n_methyl_alanine();
    test::run_sql(database_file(),
                  test::modification_insert_sql(kMethylAlanineId, "NMeAla", 'A', right) +
                      test::modification_insert_sql(kPhosphoserineId, "Ser(PO3H2)", 'S',
                                                    test::file_text("testdata/phosphoserine.mol")) +
                      "update modifications set structure = '" +
                      mdl_test::with_attachment_points_swapped(right) + "' where id = '" +
                      kMethylAlanineId + "';");
    const std::string sd = folder_.file("set.sdf");
    ASSERT_EQ(
        VntlDsk_export_database_to_file(database_file().c_str(), sd.c_str(), nullptr, nullptr), 0)
        << VntlDsk_latest_error_message();

    const std::string fresh = folder_.file("fresh.database");
    test::make_modification_database(fresh);
    use_database(fresh, false);
    const std::vector<test::ImportedRecord> records =
        test::LibraryFixture::import_file_set(sd, "", "");
    std::string actions;
    for (const test::ImportedRecord& record : records) {
        actions += std::string(1, record.data_type) + record.action + " ";
        if (record.action == 'E') {
            EXPECT_EQ(record.message.substr(record.message.find(": ") + 2), kReversed)
                << record.message;
        }
    }
    EXPECT_EQ(actions, "RE RI ");
    EXPECT_EQ(test::select_rows(fresh, "select primary_name from modifications where id <> ''"),
              std::vector<std::string>{"Ser(PO3H2)"});
}

}  // namespace
}  // namespace quorvane
