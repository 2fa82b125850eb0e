// A residue modification whose attachment points are numbered the wrong way round builds every
// protein that uses it reversed (a hydrazine and a 1,2-dione where the peptide bonds go), with
// the formula of the right one, so no mass shows it. Stored so by an older program or a hand at
// the database, it is refused by the library's structure check and by the import of a file set
// that holds it; the other records of the set are imported. The structure is N-methyl-alanine
// as RDKit wrote it (tools/make_monomer_fixtures.py).

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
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
// with the reason and its name, the others are stored, and the new file, read by a connection of
// its own, holds no such residue. So is a record with both attachment points on its nitrogen,
// which no chain could be built through.
TEST_F(ReversedResidueTest, TheImportOfAFileSetRefusesItAndKeepsTheOthers) {
    const std::string right = n_methyl_alanine();
    const struct {
        std::string structure;
        std::string reason;
    } cases[] = {
        {mdl_test::with_attachment_points_swapped(right), kReversed},
        {mdl_test::with_both_attachment_points_on_the_first(right),
         "Residue structures must have their two attachment points on two distinct atoms: points "
         "1 and 2 are both on a nitrogen."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const std::string source = folder_.file("source.database");
        std::filesystem::remove(source);
        test::make_modification_database(source);
        use_database(source, false);
        test::run_sql(
            source,
            test::modification_insert_sql(kMethylAlanineId, "NMeAla", 'A', right) +
                test::modification_insert_sql(kPhosphoserineId, "Ser(PO3H2)", 'S',
                                              test::file_text("testdata/phosphoserine.mol")) +
                "update modifications set structure = '" + c.structure + "' where id = '" +
                kMethylAlanineId + "';");
        const std::string sd = folder_.file("set.sdf");
        std::filesystem::remove(sd);
        ASSERT_EQ(VntlDsk_export_database_to_file(source.c_str(), sd.c_str(), nullptr, nullptr), 0)
            << VntlDsk_latest_error_message();

        const std::string fresh = folder_.file("fresh.database");
        std::filesystem::remove(fresh);
        test::make_modification_database(fresh);
        use_database(fresh, false);
        const std::vector<test::ImportedRecord> records =
            test::LibraryFixture::import_file_set(sd, "", "");
        std::string actions;
        for (const test::ImportedRecord& record : records) {
            actions += std::string(1, record.data_type) + record.action + " ";
            if (record.action == 'E') {
                EXPECT_TRUE(std::regex_match(record.message,
                                             std::regex("Record 1, line [0-9]+, \"NMeAla\": .*")))
                    << record.message;
                EXPECT_EQ(record.message.substr(record.message.find(": ") + 2), c.reason);
            }
        }
        EXPECT_EQ(actions, "RE RI ");
        EXPECT_EQ(test::select_rows(fresh, "select primary_name from modifications where id <> ''"),
                  std::vector<std::string>{"Ser(PO3H2)"});
    }
}

// RDKit's formula of the peptide (tools/make_monomer_fixtures.py), as the library writes it.
std::string rdkit_formula(const std::string& name) {
    return test::rdkit_formula("testdata/gly_n_methyl_alanine_gly.tsv", name);
}

// A database made by an older program holds the record reversed. What the joins decide fails,
// naming the record and how to mend it; the formula and the masses, which they do not change,
// still come. Mended with the structure numbered the right way round, the peptide is RDKit's
// Gly-MeAla-Gly, not the hydrazine and 1,2-dione the reversed record made of it.
TEST_F(ReversedResidueTest, AStoredReversedRecordFailsWhatItsJoinsDecideNamingIt) {
    const std::string right = n_methyl_alanine();
    test::run_sql(database_file(),
                  test::modification_insert_sql(kMethylAlanineId, "NMeAla", 'A', right) +
                      "update modifications set structure = '" +
                      mdl_test::with_attachment_points_swapped(right) + "' where id = '" +
                      kMethylAlanineId + "';");
    const std::string peptide = "H-G[NMeAla]G-OH";
    const std::string lactam = "H-K(lactam1)[NMeAla]D(lactam1)-OH";
    const std::string failure =
        "error: class quorvane::MoleculeBuilderError: Cannot place residue A2: the residue "
        "modification 'NMeAla' is stored the wrong way round. " +
        kReversed +
        " To mend the record, edit it in the administration program and load or paste its "
        "structure numbered the right way round, or untick \"Enabled\" to leave it unused.";
    for (const int code :
         {VNTLDSK_AS_MOLFILE, VNTLDSK_MOLECULE_RENDER_INFO, VNTLDSK_INCHI, VNTLDSK_INCHI_KEY}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(protein_function(peptide, code), failure);
    }
    EXPECT_EQ(protein_function(peptide, VNTLDSK_SUM_FORMULA), rdkit_formula("right"));
    double mass = 0;
    double formula_mass = 0;
    ASSERT_EQ(VntlDsk_protein_mw(peptide.c_str(), VNTLDSK_MONOISOTOPIC_MASS, &mass), 0)
        << VntlDsk_latest_error_message();
    ASSERT_EQ(VntlDsk_unary_formula_func(rdkit_formula("right").c_str(),
                                         VNTLDSK_FORMULA_MONOISOTOPIC_MASS, &formula_mass),
              0);
    EXPECT_NEAR(mass, formula_mass, 1e-6);
    // A lactam takes its formula from a build: the build for a formula only takes the record.
    const std::string lactam_formula = protein_function(lactam, VNTLDSK_SUM_FORMULA);
    EXPECT_EQ(lactam_formula.rfind("C", 0), 0u) << lactam_formula;

    test::run_sql(database_file(), "update modifications set structure = '" + right +
                                       "' where id = '" + kMethylAlanineId + "';");
    VntlDsk_reset();
    const std::string key = protein_function(peptide, VNTLDSK_INCHI_KEY);
    EXPECT_EQ(key, protein_function(test::file_text("testdata/gly_n_methyl_alanine_gly_right.mol"),
                                    VNTLDSK_INCHI_KEY));
    EXPECT_NE(key,
              protein_function(test::file_text("testdata/gly_n_methyl_alanine_gly_reversed.mol"),
                               VNTLDSK_INCHI_KEY));
    EXPECT_EQ(protein_function(lactam, VNTLDSK_SUM_FORMULA), lactam_formula);
}

// What each function code of the interface gives for a text using a record stored so that no
// chain is joined through it as its structure says: made from the residue's structure (the
// molfile, the picture, the InChI and InChIKey, the protein key and its checksum, the Kivrel
// functions, which compare residues by structure key) it fails, naming the residue, the record,
// why and how to mend it; the others answer, the formula and masses of a reversed record from
// the record's formula. With both points on one atom, whose formula counts no two joins, the
// formula, the masses and the GPMAW text fail too.
const int kStructureCodes[] = {VNTLDSK_AS_MOLFILE,  VNTLDSK_MOLECULE_RENDER_INFO,
                               VNTLDSK_INCHI,       VNTLDSK_INCHI_KEY,
                               VNTLDSK_PROTEIN_KEY, VNTLDSK_PROTEIN_KEY_MD5};

bool made_from_the_structure(int code, bool joins_counted) {
    for (const int structure_code : kStructureCodes) {
        if (code == structure_code) {
            return true;
        }
    }
    return !joins_counted && (code == VNTLDSK_SUM_FORMULA || code == VNTLDSK_AS_GPMAW);
}

std::string binary_function(const std::string& protein, const std::string& reference, int code) {
    const char* result = nullptr;
    int length = 0;
    if (VntlDsk_binary_protein_func(protein.c_str(), reference.c_str(), code, nullptr, &result,
                                    &length) != 0) {
        return std::string("error: ") + VntlDsk_latest_error_message();
    }
    return std::string(result, static_cast<std::size_t>(length));
}

std::string mending_failure(const std::string& state, const std::string& reason,
                            const std::string& mended) {
    return "error: class quorvane::MoleculeBuilderError: Cannot place residue A2: the residue "
           "modification 'NMeAla' is stored " +
           state + ". " + reason +
           " To mend the record, edit it in the administration program and load or paste its "
           "structure " +
           mended + ", or untick \"Enabled\" to leave it unused.";
}

TEST_F(ReversedResidueTest, EveryFunctionMadeFromAStoredRecordsStructureRefusesIt) {
    const std::string right = n_methyl_alanine();
    const struct {
        const char* name;
        std::string stored;
        std::string failure;
        bool joins_counted;
    } records[] = {
        {"reversed", mdl_test::with_attachment_points_swapped(right),
         mending_failure("the wrong way round", kReversed, "numbered the right way round"), true},
        {"both on one atom", mdl_test::with_both_attachment_points_on_the_first(right),
         mending_failure("with both attachment points on one atom",
                         "Residue structures must have their two attachment points on two "
                         "distinct atoms: points 1 and 2 are both on a nitrogen.",
                         "with the two attachment points on two distinct atoms"),
         false},
    };
    test::run_sql(database_file(),
                  test::modification_insert_sql(kMethylAlanineId, "NMeAla", 'A', right));
    const std::string peptide = "H-G[NMeAla]G-OH";
    for (const auto& record : records) {
        SCOPED_TRACE(record.name);
        test::run_sql(database_file(), "update modifications set structure = '" + record.stored +
                                           "' where id = '" + kMethylAlanineId + "';");
        VntlDsk_reset();
        for (int code = VNTLDSK_FORMAT_READ; code <= VNTLDSK_RESIDUE_LISTING; ++code) {
            SCOPED_TRACE(code);
            const std::string answer = protein_function(peptide, code);
            if (made_from_the_structure(code, record.joins_counted)) {
                EXPECT_EQ(answer, record.failure);
            } else {
                EXPECT_EQ(answer.rfind("error: ", 0), std::string::npos) << answer;
            }
        }
        // The Kivrel functions say which of them failed.
        for (const int code : {VNTLDSK_KIVREL_DIFF, VNTLDSK_KIVREL_DISTANCE}) {
            SCOPED_TRACE(code);
            EXPECT_EQ(binary_function(peptide, "H-GAG-OH", code),
                      "error: class quorvane::KivrelWriterError: " +
                          record.failure.substr(std::string("error: ").size()));
        }
        double sequence_mass = 0;
        EXPECT_EQ(
            VntlDsk_protein_mw(peptide.c_str(), VNTLDSK_SEQUENCE_AVERAGE_MASS, &sequence_mass), 0)
            << VntlDsk_latest_error_message();
        if (!record.joins_counted) {
            double mass = 0;
            EXPECT_EQ(VntlDsk_protein_mw(peptide.c_str(), VNTLDSK_AVERAGE_MASS, &mass), -1);
            EXPECT_EQ("error: " + std::string(VntlDsk_latest_error_message()), record.failure);
            continue;
        }
        const std::string formula = protein_function(peptide, VNTLDSK_SUM_FORMULA);
        for (const auto& [code, formula_code] :
             {std::pair{VNTLDSK_AVERAGE_MASS, VNTLDSK_FORMULA_AVERAGE_MASS},
              std::pair{VNTLDSK_MONOISOTOPIC_MASS, VNTLDSK_FORMULA_MONOISOTOPIC_MASS}}) {
            double mass = 0;
            double formula_mass = 0;
            ASSERT_EQ(VntlDsk_protein_mw(peptide.c_str(), code, &mass), 0)
                << VntlDsk_latest_error_message();
            ASSERT_EQ(VntlDsk_unary_formula_func(formula.c_str(), formula_code, &formula_mass), 0);
            EXPECT_NEAR(mass, formula_mass, 1e-6);
        }
    }
    // With both joins on one atom, a lactam, whose formula comes from a build, fails naming the
    // record (reversed, the build for the formula alone takes it: see above).
    EXPECT_EQ(protein_function("H-K(lactam1)[NMeAla]D(lactam1)-OH", VNTLDSK_SUM_FORMULA),
              records[1].failure);

    // Mended, the protein key is that of N-methyl-alanine, not of what the reversed record made.
    test::run_sql(database_file(), "update modifications set structure = '" + right +
                                       "' where id = '" + kMethylAlanineId + "';");
    VntlDsk_reset();
    const std::string key = protein_function(peptide, VNTLDSK_PROTEIN_KEY);
    EXPECT_EQ(key.rfind("Gly-[KKCJJJQRMCNVKC-", 0), 0u) << key;
}

// A record's structure out of the default file set (lines ended by CR LF), found by its name.
std::string default_set_structure(const std::string& name) {
    const std::string set = test::file_text("../../data/modifications/default_modifications.sdf");
    const std::size_t named = set.find(">  <primary_name>\r\n" + name + "\r\n");
    const std::size_t start = set.rfind("$$$$\r\n", named) + 6;
    const std::size_t end = set.find("M  END\r\n", start) + 6;
    std::string structure;
    for (const char c : set.substr(start, end - start)) {
        if (c != '\r') {
            structure += c;
        }
    }
    return structure + "\n";
}

// The answers that a formula, a mass or a GPMAW text gives of the peptide.
std::vector<std::string> formula_answers(const std::string& peptide) {
    std::vector<std::string> answers;
    for (const int code : {VNTLDSK_SUM_FORMULA, VNTLDSK_AS_GPMAW}) {
        answers.push_back(test::LibraryFixture::protein_function(peptide, code));
    }
    for (const int code : {VNTLDSK_AVERAGE_MASS, VNTLDSK_MONOISOTOPIC_MASS}) {
        double mass = 0;
        answers.push_back(VntlDsk_protein_mw(peptide.c_str(), code, &mass) == 0
                              ? std::to_string(mass)
                              : std::string("error: ") + VntlDsk_latest_error_message());
    }
    return answers;
}

// Every formula, mass and GPMAW text made of a stored record, by the sum of the parts or by a
// build (a lactam): stored the wrong way round, the record answers what the right record
// answers, a lactam it cannot close refused alike (its build joined it reversed and closed the
// lactam at its backbone nitrogen, and its GPMAW text found two amino sites in hydroxylysine);
// with both points on one atom it is refused naming it (the sum counted no join where the atom
// had one hydrogen: Gly-MeAla-Gly came out C8 H17 N3 O4, its GPMAW text "\MR 2 C1H4").
TEST_F(ReversedResidueTest, FormulasMassesAndGpmawTextsOfAStoredRecordAreTheRightRecords) {
    const struct {
        const char* name;
        char residue;
        std::string right;
        std::vector<std::string> peptides;
    } records[] = {
        {"NMeAla",
         'A',
         n_methyl_alanine(),
         {"H-G[NMeAla]G-OH", "H-K(lactam1)[NMeAla]D(lactam1)-OH",
          "H-G[NMeAla](lactam1)GD(lactam1)-OH", "H-[NMeAla]C(1)GC(1)-OH"}},
        {"Hyl5",
         'K',
         default_set_structure("Hyl"),
         {"H-A[Hyl5](lactam1)GD(lactam1)A-OH", "H-A[Hyl5]G-OH"}},
    };
    for (const auto& record : records) {
        SCOPED_TRACE(record.name);
        test::run_sql(database_file(),
                      "delete from modifications where id = '" + kMethylAlanineId + "';" +
                          test::modification_insert_sql(kMethylAlanineId, record.name,
                                                        record.residue, record.right));
        const auto stored = [&](const std::string& structure) {
            test::run_sql(database_file(), "update modifications set structure = '" + structure +
                                               "' where id = '" + kMethylAlanineId + "';");
            VntlDsk_reset();
        };
        stored(record.right);
        std::vector<std::vector<std::string>> right;
        for (const std::string& peptide : record.peptides) {
            right.push_back(formula_answers(peptide));
        }
        // What the right record says of the first peptide, as RDKit and GPMAW would.
        if (record.residue == 'A') {
            EXPECT_EQ(right[0][0], rdkit_formula("right"));
            EXPECT_EQ(right[0][1].find("\\MR 2 C1H2 NMeAla\n") != std::string::npos, true)
                << right[0][1];
            // A lactam at a residue whose record offers no amino site is refused naming it.
            EXPECT_EQ(right[2][0],
                      "error: class quorvane::MoleculeBuilderError: Trying to build "
                      "cyclization/bridge from A-2 ('NMeAla') to D-4: No amino site found");
            EXPECT_EQ(right[2][1],
                      "error: class quorvane::GpmawWriterError: Writing to 'std::ostream': "
                      "Invalid cyclization - residue has no reactive sites: Cycle from residue 2 "
                      "('NMeAla') to residue 4.");
        } else {
            EXPECT_EQ(right[0][0].rfind("error: ", 0), std::string::npos) << right[0][0];
        }

        stored(mdl_test::with_attachment_points_swapped(record.right));
        for (std::size_t i = 0; i < record.peptides.size(); ++i) {
            SCOPED_TRACE(record.peptides[i]);
            EXPECT_EQ(formula_answers(record.peptides[i]), right[i]);
        }

        stored(mdl_test::with_both_attachment_points_on_the_first(record.right));
        const std::string refused = "the residue modification '" + std::string(record.name) +
                                    "' is stored with both attachment points on one atom.";
        for (const std::string& peptide : record.peptides) {
            SCOPED_TRACE(peptide);
            for (const std::string& answer : formula_answers(peptide)) {
                EXPECT_EQ(answer.rfind("error: class quorvane::MoleculeBuilderError: Cannot "
                                       "place residue A",
                                       0),
                          0u)
                    << answer;
                EXPECT_NE(answer.find(refused), std::string::npos) << answer;
            }
        }
    }
}

}  // namespace
}  // namespace quorvane
