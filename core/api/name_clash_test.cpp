// Two enabled modifications that share a name, made by SQL as an older program or a hand at
// the database could: neither a text that names them nor a drawn structure that the database
// would name so may compute as whichever record the library happened to load. Structures and
// formulas come from RDKit (tools/make_name_clash_fixtures.py).

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/api/library_test_support.h"
#include "core/api/vantrel_desktop.h"
#include "core/database/modification_loading.h"
#include "core/structure/modification_tools/modification_tools.h"
#include "testlib/file_text.h"
#include "testlib/modification_file_sets.h"
#include "testlib/test_modifications.h"

namespace quorvane {
namespace {

const std::string kPhosphoserineId = "0000000000000000000000000000A001";
const std::string kEthylAlanineId = "0000000000000000000000000000A002";

// RDKit's formula of the peptide (tools/make_name_clash_fixtures.py).
std::string rdkit_formula(const std::string& peptide) {
    return test::rdkit_formula("testdata/name_clash_formulas.tsv", peptide);
}

class NameClashTest : public test::LibraryFixture {
  protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        test::run_sql(
            database_file(),
            test::modification_insert_sql(kPhosphoserineId, "Ser(PO3H2)", 'S',
                                          test::file_text("testdata/phosphoserine.mol")) +
                test::modification_insert_sql(kEthylAlanineId, "NEtAla", 'A',
                                              test::file_text("testdata/n_ethyl_alanine.mol")));
    }

    // Changes rows behind the library's back; the registry forgets what it had loaded.
    void change_rows(const std::string& sql) {
        test::run_sql(database_file(), sql);
        VntlDsk_reset();
    }

    const std::string peptide_ = test::file_text("testdata/gly_n_ethyl_alanine_phe.mol");
};

TEST_F(NameClashTest, ANameOfTwoModificationsComputesNeitherByTextNorByStructure) {
    // Apart, each name computes its own structure, and the drawn peptide reads back as itself.
    EXPECT_EQ(protein_function("H-G[Ser(PO3H2)]F-OH", VNTLDSK_SUM_FORMULA),
              rdkit_formula("Gly-Ser(PO3H2)-Phe"));
    EXPECT_EQ(protein_function(peptide_, VNTLDSK_AS_HVK), "H-G[NEtAla]F-OH name=Gly-NEtAla-Phe");
    EXPECT_EQ(protein_function("H-G[NEtAla]F-OH", VNTLDSK_SUM_FORMULA),
              rdkit_formula("Gly-NEtAla-Phe"));

    change_rows("update modifications set primary_name = 'Ser(PO3H2)' where id = '" +
                kEthylAlanineId + "';");
    const std::string both =
        "error: class quorvane::ModificationDataError: The name 'Ser(PO3H2)' names two enabled "
        "modifications in the database: ";
    const std::string serine =
        "the Ser residue modification 'Ser(PO3H2)' (C3 H6 N O5 P; its "
        "primary name)";
    const std::string alanine =
        "the Ala residue modification 'Ser(PO3H2)' (C5 H9 N O; its "
        "primary name)";
    for (const std::string& answer : {protein_function("H-G[Ser(PO3H2)]F-OH", VNTLDSK_SUM_FORMULA),
                                      protein_function(peptide_, VNTLDSK_AS_HVK),
                                      protein_function("H-G[ser(po3h2)]F-OH", VNTLDSK_AS_HVK)}) {
        EXPECT_TRUE(answer.starts_with(both)) << answer;
        EXPECT_NE(answer.find(serine), std::string::npos) << answer;
        EXPECT_NE(answer.find(alanine), std::string::npos) << answer;
        EXPECT_TRUE(answer.ends_with(". Rename or disable one of them.")) << answer;
    }
    // The structure as drawn still weighs what it is.
    EXPECT_EQ(protein_function(peptide_, VNTLDSK_SUM_FORMULA), rdkit_formula("Gly-NEtAla-Phe"));

    // Once one of them is disabled the name means the other, by text and by structure alike.
    change_rows("update modifications set is_enabled = 'N' where id = '" + kPhosphoserineId + "';");
    EXPECT_EQ(protein_function(peptide_, VNTLDSK_AS_HVK),
              "H-G[Ser(PO3H2)]F-OH name=Gly-NEtAla-Phe");
    EXPECT_EQ(protein_function("H-G[Ser(PO3H2)]F-OH", VNTLDSK_SUM_FORMULA),
              rdkit_formula("Gly-NEtAla-Phe"));
}

// A name differing only in case, or one record's alternative name the other's primary name:
// the registry would find either, so the library refuses both ways of naming them.
TEST_F(NameClashTest, NamesMatchIgnoringCaseAndAcrossKindsOfName) {
    change_rows("update modifications set primary_name = 'SER(po3h2)' where id = '" +
                kEthylAlanineId + "';");
    EXPECT_NE(protein_function("H-G[SER(po3h2)]F-OH", VNTLDSK_AS_HVK).find("names two enabled"),
              std::string::npos);
    change_rows("update modifications set primary_name = 'NEtAla' where id = '" + kEthylAlanineId +
                "'; insert into alt_mod_names (id, alternative_name, modification_id) values "
                "('0000000000000000000000000000B001', 'Ser(PO3H2)', '" +
                kEthylAlanineId + "');");
    const std::string answer = protein_function("H-G[NEtAla]F-OH", VNTLDSK_SUM_FORMULA);
    EXPECT_NE(answer.find("the Ala residue modification 'NEtAla' (C5 H9 N O; its alternative "
                          "name)"),
              std::string::npos)
        << answer;
    EXPECT_NE(answer.find("the Ser residue modification 'Ser(PO3H2)' (C3 H6 N O5 P; its "
                          "primary name)"),
              std::string::npos)
        << answer;
    // A disabled alternative name names nothing.
    change_rows("update alt_mod_names set is_enabled = 'N';");
    EXPECT_EQ(protein_function("H-G[NEtAla]F-OH", VNTLDSK_SUM_FORMULA),
              rdkit_formula("Gly-NEtAla-Phe"));
}

// The check that the administration program runs before it stores names: any of the names
// given (separated by TAB characters) that leads to another enabled modification of the
// namespace is a finding that names that modification; the record's own names, and another
// namespace, are none.
TEST_F(NameClashTest, TheNameCheckFindsANameOfAnotherModification) {
    const std::string serine =
        "already names the Ser residue modification 'Ser(PO3H2)' (C3 H6 N O5 P; its primary "
        "name). Protein texts could not tell the two apart: choose another name, or disable "
        "that modification first.";
    struct Case {
        const char* what;
        std::string id;
        std::string names;
        std::string gpmaw_name;
        char residue;
        char endpoint;
        std::string finding;
    };
    const Case cases[] = {
        {"a new record's second name", "", "Foo\tser(po3h2)", "", 'A', ' ',
         "The name 'ser(po3h2)' " + serine},
        {"another record's name", kEthylAlanineId, "NEtAla\tSer(PO3H2)", "", 'A', ' ',
         "The name 'Ser(PO3H2)' " + serine},
        {"a GPMAW name against a name on another residue", "", "Foo", "SER(PO3H2)", 'A', ' ',
         "The name 'SER(PO3H2)' " + serine},
        {"the record's own name", kPhosphoserineId, "Ser(PO3H2)", "", 'S', ' ', ""},
        {"a terminal modification's namespace", "", "Ser(PO3H2)", "", ' ', 'N', ""},
        {"names of no other record", "", "Foo\t\tBar", "Baz", 'A', ' ', ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const char* finding = nullptr;
        ASSERT_EQ(
            VntlDsk_dupcheck_modification_names(c.id.c_str(), c.names.c_str(), c.gpmaw_name.c_str(),
                                                c.residue, c.endpoint, &finding),
            0)
            << VntlDsk_latest_error_message();
        EXPECT_EQ(std::string(finding), c.finding);
    }

    // What the check cannot work with fails the call, saying why.
    const char* finding = nullptr;
    EXPECT_EQ(VntlDsk_dupcheck_modification_names("", "Foo", "", 'A', 'X', &finding), -1);
    EXPECT_EQ(std::string(VntlDsk_latest_error_message()),
              "class std::runtime_error: Invalid terminal endpoint - expected ' ', 'N', or 'C'.");
    EXPECT_EQ(VntlDsk_dupcheck_modification_names("", nullptr, "", 'A', ' ', &finding), -1);
    EXPECT_EQ(std::string(VntlDsk_latest_error_message()),
              "class std::invalid_argument: The names given to "
              "VntlDsk_dupcheck_modification_names is a null pointer.");
    EXPECT_EQ(VntlDsk_dupcheck_modification_names("", "Foo", "", 'A', ' ', nullptr), -1);
    EXPECT_EQ(std::string(VntlDsk_latest_error_message()),
              "class std::invalid_argument: The place for the finding given to "
              "VntlDsk_dupcheck_modification_names is a null pointer.");
}

const std::string kAmideId = "0000000000000000000000000000C001";
const std::string kMethylEsterId = "0000000000000000000000000000C002";
const std::string kAmideNameId = "0000000000000000000000000000D001";
const std::string kMethylEsterNameId = "0000000000000000000000000000D002";

// An entry whose phenylalanine at the end carries the UniProt terminal name.
const std::string kAmideEntry =
    "ID   TEST_HUMAN              Reviewed;           4 AA.\n"
    "FT   MOD_RES       4      4       Phenylalanine amide.\n"
    "SQ   SEQUENCE   4 AA;  1 MW;\n"
    "     MGKF\n"
    "//\n";

std::string uniprot_terminal_name_sql(const std::string& id, const std::string& name,
                                      const std::string& terminal_mod_id, char residue) {
    return "insert into uniprot_terminal_names (id, name, terminal_mod_id, residue_code, "
           "residue_mod_id, residue_transform) values ('" +
           id + "', '" + name + "', '" + terminal_mod_id + "', '" + residue + "', '', '');";
}

// The C-terminal amide and methyl ester, and "Phenylalanine amide" naming the amide on Phe.
class UniprotTerminalNameClashTest : public NameClashTest {
  protected:
    void SetUp() override {
        NameClashTest::SetUp();
        test::run_sql(
            database_file(),
            test::modification_insert_sql(kAmideId, "NH2", ' ',
                                          test::molfile_text(*test::amide_terminal()), 'C') +
                test::modification_insert_sql(
                    kMethylEsterId, "OMe", ' ',
                    test::molfile_text(*test::terminal_group({"O", "C"}, false)), 'C') +
                uniprot_terminal_name_sql(kAmideNameId, "Phenylalanine amide", kAmideId, 'F'));
    }
};

// A second enabled UniProt terminal name alike, made by SQL: the entry computes as neither, and
// the message names both records; disabled, the name means the other again.
TEST_F(UniprotTerminalNameClashTest, AnEntryNamingTwoRecordsComputesAsNeither) {
    EXPECT_EQ(protein_function(kAmideEntry, VNTLDSK_SUM_FORMULA),
              rdkit_formula("Met-Gly-Lys-Phe-NH2"));

    change_rows(
        uniprot_terminal_name_sql(kMethylEsterNameId, "PHENYLALANINE AMIDE", kMethylEsterId, 'F'));
    const std::string answer = protein_function(kAmideEntry, VNTLDSK_SUM_FORMULA);
    EXPECT_TRUE(answer.starts_with("error: class quorvane::ModificationDataError: The name '"))
        << answer;
    EXPECT_NE(answer.find("' names two enabled modifications in the database: "), std::string::npos)
        << answer;
    for (const char* record :
         {"the C-terminal modification 'NH2' (H2 N; its UniProt terminal name with Phe)",
          "the C-terminal modification 'OMe' (C H3 O; its UniProt terminal name with Phe)"}) {
        EXPECT_NE(answer.find(record), std::string::npos) << answer;
    }

    change_rows("update uniprot_terminal_names set is_enabled = 'N' where id = '" + kAmideNameId +
                "';");
    EXPECT_EQ(protein_function(kAmideEntry, VNTLDSK_SUM_FORMULA),
              rdkit_formula("Met-Gly-Lys-Phe-OMe"));
    // A name whose terminal modification is disabled is in no use either.
    change_rows(
        "update uniprot_terminal_names set is_enabled = 'Y'; "
        "update modifications set is_enabled = 'N' where id = '" +
        kMethylEsterId + "';");
    EXPECT_EQ(protein_function(kAmideEntry, VNTLDSK_SUM_FORMULA),
              rdkit_formula("Met-Gly-Lys-Phe-NH2"));
}

// With "Phenylalanine amide" naming both the amide and the methyl ester on Phe, as a database
// edited elsewhere can, a text gives one answer however often it is asked and whatever came
// before it: a text that reads only the modifications computes every time, and a UniProt entry
// that reads the name fails every time, naming both records. The registry is empty at first as
// in a new process; the entry asked first or after the other text answers the same.
TEST_F(UniprotTerminalNameClashTest, ATextGetsOneAnswerWhateverWasAskedBefore) {
    test::run_sql(
        database_file(),
        uniprot_terminal_name_sql(kMethylEsterNameId, "Phenylalanine amide", kMethylEsterId, 'F'));
    const std::string ester = rdkit_formula("Gly-Phe-OMe");
    EXPECT_EQ(ester, "C12 H16 N2 O3");
    const auto entry_fails = [](const std::string& answer) {
        EXPECT_TRUE(answer.starts_with(
            "error: class quorvane::ModificationDataError: The name 'Phenylalanine amide' names "
            "two enabled modifications in the database: "))
            << answer;
        for (const char* record :
             {"the C-terminal modification 'NH2' (H2 N; its UniProt terminal name with Phe)",
              "the C-terminal modification 'OMe' (C H3 O; its UniProt terminal name with Phe)"}) {
            EXPECT_NE(answer.find(record), std::string::npos) << answer;
        }
    };
    for (const bool entry_first : {false, true}) {
        SCOPED_TRACE(entry_first ? "the entry first" : "the ester first");
        VntlDsk_reset();
        std::string first_entry_answer;
        if (entry_first) {
            first_entry_answer = protein_function(kAmideEntry, VNTLDSK_SUM_FORMULA);
            entry_fails(first_entry_answer);
        }
        for (int call = 0; call < 3; ++call) {
            EXPECT_EQ(protein_function("H-GF-[OMe]", VNTLDSK_SUM_FORMULA), ester);
            const std::string answer = protein_function(kAmideEntry, VNTLDSK_SUM_FORMULA);
            entry_fails(answer);
            if (!first_entry_answer.empty()) {
                EXPECT_EQ(answer, first_entry_answer);
            }
        }
    }
    // Resolved, the entry reads as the one record left.
    change_rows("update uniprot_terminal_names set is_enabled = 'N' where id = '" +
                kMethylEsterNameId + "';");
    EXPECT_EQ(protein_function(kAmideEntry, VNTLDSK_SUM_FORMULA),
              rdkit_formula("Met-Gly-Lys-Phe-NH2"));
    EXPECT_EQ(protein_function("H-GF-[OMe]", VNTLDSK_SUM_FORMULA), ester);
}

// A UniProt text reads one UniProt terminal name for a terminal modification with its residue,
// the first the registry files, and reads "D-" and a residue's name as that residue's D form
// before it tries any UniProt terminal name. A name that would never be read so is refused
// before it is stored, naming what holds that reading.
TEST_F(UniprotTerminalNameClashTest, ANameThatWouldNeverBeReadIsRefused) {
    const std::string same_meaning =
        "' would never be read: the UniProt terminal name 'Phenylalanine amide' already names "
        "the C-terminal modification 'NH2' (H2 N) with Phe, and UniProt texts read and write one "
        "name for a terminal modification with its residue. Use that name, or disable it first.";
    const std::string d_alanine =
        "The name 'D-alanine' would never be read as a UniProt terminal name: UniProt texts read "
        "it as the D form of alanine (Ala) first. Choose another name.";
    const struct {
        const char* what;
        std::string id;
        std::string name;
        std::string terminal_mod_id;
        std::string residue_code;
        std::string residue_mod_id;
        std::string transform;
        std::string finding;
    } cases[] = {
        {"another name for the amide on Phe", "", "Phe amide", kAmideId, "F", "", "",
         "The name 'Phe amide" + same_meaning},
        {"the code in lower case", "", "Phe amide", kAmideId, "f", "", "",
         "The name 'Phe amide" + same_meaning},
        {"the D form of Phe", "", "D-Phe amide", kAmideId, "F", "", "d", ""},
        {"the ester on Phe", "", "Phe methyl ester", kMethylEsterId, "F", "", "", ""},
        {"the amide on a phosphoserine", "", "Phosphoserine amide", kAmideId, "", kPhosphoserineId,
         "", ""},
        {"the record itself, renamed", kAmideNameId, "Phe amide", kAmideId, "F", "", "", ""},
        {"the D form of a residue", "", "D-alanine", kAmideId, "A", "", "", d_alanine},
        {"not the form the reader takes", "", "d-alanine", kAmideId, "A", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const char* finding = nullptr;
        ASSERT_EQ(
            VntlDsk_dupcheck_uniprot_terminal_name2(
                c.id.c_str(), c.name.c_str(), c.terminal_mod_id.c_str(), c.residue_code.c_str(),
                c.residue_mod_id.c_str(), c.transform.c_str(), &finding),
            0)
            << VntlDsk_latest_error_message();
        EXPECT_EQ(std::string(finding), c.finding);
    }
    // The first export, given the rows alone, still finds what the name alone tells.
    const char* finding = nullptr;
    ASSERT_EQ(
        VntlDsk_dupcheck_uniprot_terminal_name("", "D-alanine", kAmideId.c_str(), "", &finding), 0);
    EXPECT_EQ(std::string(finding), d_alanine);

    // Enabling the ester brings its names into use: a second name for the ester on Phe is
    // refused then.
    test::run_sql(database_file(),
                  "update modifications set is_enabled = 'N' where id = '" + kMethylEsterId +
                      "'; " +
                      uniprot_terminal_name_sql(kMethylEsterNameId, "Phenylalanine methyl ester",
                                                kMethylEsterId, 'F') +
                      uniprot_terminal_name_sql("0000000000000000000000000000D003",
                                                "Phe methyl ester", kMethylEsterId, 'F'));
    ASSERT_EQ(
        VntlDsk_dupcheck_modification_names(kMethylEsterId.c_str(), "OMe", "", ' ', 'C', &finding),
        0);
    EXPECT_NE(std::string(finding).find(" would never be read: the UniProt terminal name '"),
              std::string::npos)
        << finding;

    EXPECT_EQ(VntlDsk_dupcheck_uniprot_terminal_name2("", "x", "", nullptr, "", "", &finding), -1);
    EXPECT_EQ(std::string(VntlDsk_latest_error_message()),
              "class std::invalid_argument: The residue code given to "
              "VntlDsk_dupcheck_uniprot_terminal_name2 is a null pointer.");
}

// The import of a file set refuses those names as the check does, stores the others, and the
// database file, read by a connection of its own, holds no name that would never be read.
TEST_F(UniprotTerminalNameClashTest, TheImportRefusesANameThatWouldNeverBeRead) {
    const std::string uniterms = folder_.file("set.uniterms.tsv");
    std::string text =
        "id\tname\tterminal\tterminal_mod_name\tresidue_code\tresidue_mod_name\t"
        "residue_transform\tcomments\tflags\n";
    for (const auto& [id, name, code] :
         {std::tuple{"E1", "Phe amide", "F"}, std::tuple{"E2", "D-alanine", "A"},
          std::tuple{"E3", "Alanine amide", "A"}}) {
        text += std::string(30, '0') + id + "\t" + name + "\tC\tNH2\t" + code + "\t\t\t\tNY\n";
    }
    test::write_file(uniterms, text);
    const std::vector<test::ImportedRecord> records = import_file_set("", "", uniterms);
    ASSERT_EQ(records.size(), 3u);
    const auto reason = [&](std::size_t i) {
        const std::string& message = records.at(i).message;
        return message.substr(message.find(": ") + 2);
    };
    EXPECT_EQ(records[0].action, 'E');
    EXPECT_TRUE(
        reason(0).starts_with("The name 'Phe amide' would never be read: the UniProt "
                              "terminal name 'Phenylalanine amide' already names"))
        << reason(0);
    EXPECT_EQ(records[1].action, 'E');
    EXPECT_TRUE(
        reason(1).starts_with("The name 'D-alanine' would never be read as a UniProt "
                              "terminal name: UniProt texts read it as the D form of "
                              "alanine (Ala) first."))
        << reason(1);
    EXPECT_EQ(records[2].action, 'I');
    EXPECT_EQ(
        test::select_rows(database_file(), "select name from uniprot_terminal_names order by name"),
        (std::vector<std::string>{"Alanine amide", "Phenylalanine amide"}));
}

// The check that runs before a UniProt terminal name is stored enabled, and the one before a
// modification's names are: a UniProt text reads a name as a residue modification first, then
// as a UniProt terminal name at either end, so those names meet; GPMAW names and terminal
// modifications' names, which it never reads there, do not.
TEST_F(UniprotTerminalNameClashTest, TheChecksFindAUniprotTerminalNameOfAnotherRecord) {
    const std::string amide_name =
        "already names the C-terminal modification 'NH2' (H2 N; its UniProt terminal name "
        "with Phe). Protein texts could not tell the two apart: choose another name, or "
        "disable that UniProt terminal name first.";
    const std::string serine =
        "already names the Ser residue modification 'Ser(PO3H2)' (C3 H6 N O5 P; its primary "
        "name). Protein texts could not tell the two apart: choose another name, or disable "
        "that modification first.";
    test::run_sql(database_file(), "update modifications set gpmaw_name = 'pS' where id = '" +
                                       kPhosphoserineId + "';");
    const struct {
        const char* what;
        std::string id;
        std::string name;
        std::string terminal_mod_id;
        std::string residue_mod_id;
        std::string finding;
    } cases[] = {
        {"another record's name, in another case", "", "phenylalanine AMIDE", kMethylEsterId, "",
         "The name 'phenylalanine AMIDE' " + amide_name},
        {"the record's own name", kAmideNameId, "Phenylalanine amide", kAmideId, "", ""},
        {"a residue modification's name", "", "Ser(PO3H2)", kMethylEsterId, "",
         "The name 'Ser(PO3H2)' " + serine},
        {"with a residue modification", "", "Phenylalanine amide", kMethylEsterId, kPhosphoserineId,
         "The name 'Phenylalanine amide' " + amide_name},
        {"a GPMAW name", "", "pS", kMethylEsterId, "", ""},
        {"a terminal modification's name", "", "NH2", kMethylEsterId, "", ""},
        {"a name of no other record", "", "Phenylalanine methyl ester", kMethylEsterId, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const char* finding = nullptr;
        ASSERT_EQ(VntlDsk_dupcheck_uniprot_terminal_name(c.id.c_str(), c.name.c_str(),
                                                         c.terminal_mod_id.c_str(),
                                                         c.residue_mod_id.c_str(), &finding),
                  0)
            << VntlDsk_latest_error_message();
        EXPECT_EQ(std::string(finding), c.finding);
    }

    // A residue modification's name meets the UniProt terminal names in use.
    const char* finding = nullptr;
    ASSERT_EQ(
        VntlDsk_dupcheck_modification_names("", "Foo\tPHENYLALANINE AMIDE", "", 'K', ' ', &finding),
        0);
    EXPECT_EQ(std::string(finding), "The name 'PHENYLALANINE AMIDE' " + amide_name);
    ASSERT_EQ(
        VntlDsk_dupcheck_modification_names("", "Phenylalanine amide", "", ' ', 'C', &finding), 0);
    EXPECT_EQ(std::string(finding), "");

    // Disabled, the methyl ester's own name alike is in no use; enabling the ester would bring
    // it into use, and is refused.
    test::run_sql(database_file(),
                  "update modifications set is_enabled = 'N' where id = '" + kMethylEsterId +
                      "'; " +
                      uniprot_terminal_name_sql(kMethylEsterNameId, "Phenylalanine amide",
                                                kMethylEsterId, 'F'));
    ASSERT_EQ(
        VntlDsk_dupcheck_uniprot_terminal_name(kMethylEsterNameId.c_str(), "Phenylalanine amide",
                                               kMethylEsterId.c_str(), "", &finding),
        0);
    EXPECT_EQ(std::string(finding), "");
    ASSERT_EQ(
        VntlDsk_dupcheck_modification_names(kMethylEsterId.c_str(), "OMe", "", ' ', 'C', &finding),
        0);
    EXPECT_EQ(std::string(finding), "The name 'Phenylalanine amide' " + amide_name);

    EXPECT_EQ(VntlDsk_dupcheck_uniprot_terminal_name("", nullptr, "", "", &finding), -1);
    EXPECT_EQ(std::string(VntlDsk_latest_error_message()),
              "class std::invalid_argument: The name given to "
              "VntlDsk_dupcheck_uniprot_terminal_name is a null pointer.");
}

}  // namespace
}  // namespace quorvane
