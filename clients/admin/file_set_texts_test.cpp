/*
 * Checks the file set texts against exact expected strings. The import caption is tried with a
 * file and without one, the overwrite question with two files and with none. The suggestions file
 * name is tried on paths whose extension, folder dot or missing folder each move where the name is
 * cut.
 */
#include "clients/admin/file_set_texts.h"

#include <gtest/gtest.h>

namespace quorvane::admin {
namespace {

TEST(FileSetTexts, ImportCaptionNamesTheFileOrItsAbsence) {
    EXPECT_EQ(ImportFileCaption("modification structures", "/d/x.sdf"),
              "Importing modification structures from \"/d/x.sdf\".");
    EXPECT_EQ(ImportFileCaption("UniProt terminal names", ""),
              "No UniProt terminal names data file.");
}

TEST(FileSetTexts, OverwriteQuestionListsEachFile) {
    EXPECT_EQ(OverwriteQuestion({"/d/x.sdf", "/d/x.uniterms.tsv"}),
              "The following file(s) already exist(s). Do you want to overwrite\n\n"
              "  /d/x.sdf\n  /d/x.uniterms.tsv\n?");
    // Even an empty list keeps the heading and its blank line, so the question mark stands alone
    // on the last line.
    EXPECT_EQ(OverwriteQuestion({}),
              "The following file(s) already exist(s). Do you want to overwrite\n\n?");
}

TEST(FileSetTexts, SuggestionsGoBesideTheStructuresFile) {
    struct Case {
        const char* structures;
        const char* suggestions;
    };
    for (const Case& c : {
             Case{"/d/x.sdf", "/d/x.suggested.altnames.tsv"},
             Case{"/d/x.SD", "/d/x.suggested.altnames.tsv"},
             Case{"/d.e/x", "/d.e/x.suggested.altnames.tsv"},  // a folder's dot is no extension
             Case{"/d/x.y.sdf", "/d/x.y.suggested.altnames.tsv"},
             Case{"x.sdf", "x.suggested.altnames.tsv"},
         }) {
        // Each failure is tagged with its input path so the failing case can be told apart.
        EXPECT_EQ(SuggestionsFileName(c.structures), c.suggestions) << c.structures;
    }
}

}  // namespace
}  // namespace quorvane::admin
