// A residue's attachment points given on several "M  APO" lines are one list: a point given
// twice, or more than two, is refused with the message a single line of them gets, wherever a
// residue's structure is read (the check and transform of the administration program, a
// stored record, which fails as one with a single line of three points does). Taken line by
// line, the last line's point won and the peptide was joined at
// the wrong atom without a word. The structure is N-methyl-alanine as RDKit wrote it
// (tools/make_monomer_fixtures.py), its atoms N 1, C-alpha 2, N-methyl C 3, C' 4, C-beta 5,
// O 6.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/api/library_test_support.h"
#include "core/api/vantrel_desktop.h"
#include "testlib/file_text.h"

namespace quorvane {
namespace {

const std::string kRecordId = "0000000000000000000000000000E003";

std::string n_methyl_alanine_with(const std::vector<std::string>& apo_lines) {
    std::string molfile = test::file_text("testdata/n_methyl_alanine_residue.mol");
    std::string lines;
    for (const std::string& line : apo_lines) {
        lines += line + "\n";
    }
    return molfile.insert(molfile.find("M  END"), lines);
}

const std::vector<std::string> kRightLines = {"M  APO  1   1   1", "M  APO  1   4   2"};

struct Refused {
    const char* name;
    std::vector<std::string> lines;
    const char* reason;
};

// The points of the right structure, and what a file may add to them on lines of their own.
const Refused kRefused[] = {
    {"a third point, on the N-methyl carbon",
     {"M  APO  1   1   1", "M  APO  1   4   2", "M  APO  1   3   1"},
     "line 18: APO count out of range (3). Must be 1..2."},
    {"a third point after a line of two",
     {"M  APO  2   1   1   4   2", "M  APO  1   3   1"},
     "line 17: APO count out of range (3). Must be 1..2."},
    {"point 1 given twice",
     {"M  APO  1   1   1", "M  APO  1   3   1"},
     "line 17: Attachment point 1 is given more than once (atoms 1 and 3)."},
    {"point 1 given twice on one line",
     {"M  APO  2   1   1   3   1"},
     "line 16: Attachment point 1 is given more than once (atoms 1 and 3)."},
    {"point 2 given again after an atom that is both",
     {"M  APO  1   1   3", "M  APO  1   4   2"},
     "line 17: Attachment point 2 is given more than once (atoms 1 and 4)."},
};

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class AttachmentPointLinesTest : public test::LibraryFixture {};

TEST_F(AttachmentPointLinesTest, TheCheckAndTheTransformTakeThePointsOfEveryLineAsOneList) {
    double mass = 0;
    double change_mass = 0;
    const char* formula = nullptr;
    const char* change = nullptr;
    const std::string right = n_methyl_alanine_with(kRightLines);
    ASSERT_EQ(VntlDsk_check_modification_data(right.c_str(), "MOD", 'A', &mass, &formula,
                                              &change_mass, &change),
              0)
        << VntlDsk_latest_error_message();
    EXPECT_EQ(std::string(formula), "C4 H7 N O");
    for (const Refused& refused : kRefused) {
        SCOPED_TRACE(refused.name);
        const std::string molfile = n_methyl_alanine_with(refused.lines);
        EXPECT_EQ(VntlDsk_check_modification_data(molfile.c_str(), "MOD", 'A', &mass, &formula,
                                                  &change_mass, &change),
                  -1);
        const std::string checked = VntlDsk_latest_error_message();
        EXPECT_TRUE(ends_with(checked, refused.reason)) << checked;
        const char* result = nullptr;
        int length = 0;
        EXPECT_EQ(VntlDsk_transform_modification_structure(molfile.c_str(), "MOD", "APO", &result,
                                                           &length),
                  -1);
        const std::string transformed = VntlDsk_latest_error_message();
        EXPECT_TRUE(ends_with(transformed, refused.reason)) << transformed;
    }
}

// Stored by an earlier version or by SQL. The right lines build RDKit's Gly-MeAla-Gly (its
// InChIKey read from RDKit's molfile); with a third point on the N-methyl carbon the peptide was
// built joined there, a ketone for the amide, and now fails saying why.
TEST_F(AttachmentPointLinesTest, AStoredRecordIsReadAsOneListToo) {
    const std::string peptide = "H-G[NMeAlaLines]G-OH";
    const std::string right = n_methyl_alanine_with(kRightLines);
    test::run_sql(database_file(),
                  test::modification_insert_sql(kRecordId, "NMeAlaLines", 'A', right));
    const std::string molfile = protein_function(peptide, VNTLDSK_AS_MOLFILE);
    ASSERT_EQ(molfile.rfind("error: ", 0), std::string::npos) << molfile;
    EXPECT_EQ(protein_function(molfile, VNTLDSK_INCHI_KEY),
              protein_function(test::file_text("testdata/gly_n_methyl_alanine_gly_right.mol"),
                               VNTLDSK_INCHI_KEY));

    const std::string third = n_methyl_alanine_with(kRefused[0].lines);
    test::run_sql(database_file(), "update modifications set structure = '" + third +
                                       "' where id = '" + kRecordId + "';");
    VntlDsk_reset();
    // Named with its record and how to mend it, as a record stored reversed is.
    for (const int code : {VNTLDSK_AS_MOLFILE, VNTLDSK_SUM_FORMULA, VNTLDSK_PROTEIN_KEY}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(protein_function(peptide, code),
                  std::string("error: class quorvane::ModificationDataError: The residue "
                              "modification 'NMeAlaLines' (residue A) is stored with a structure "
                              "that cannot be read: ") +
                      kRefused[0].reason +
                      " To mend the record, edit it in the administration program and load or "
                      "paste its structure anew, or untick \"Enabled\" to leave it unused.");
    }
}

}  // namespace
}  // namespace quorvane
