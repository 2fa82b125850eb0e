#include "clients/editor/modification_rows.h"

#include <gtest/gtest.h>

#include <string>

#include "clients/editor/editor_test_support.h"

namespace quorvane::editor {
namespace {

// The residue Revert puts back, from the fixture database: only enabled modifications count, a
// terminal one has none, and the name reaches the statement as a value.
TEST(UnmodifiedResidueCode, IsTheResidueOfTheEnabledModificationOfThatName) {
    client::CoreLibrary& library = test::library();
    ASSERT_EQ(test::stored_residue("Ser(Ac)"), "S");
    struct Case {
        const char* name;
        const char* residue;
    };
    for (const Case& c : {
             Case{"Ser(Ac)", "S"}, Case{"SER(ac)", "S"},  // any letter case
             Case{"Ser(Ac)(Disabled)", ""},               // disabled
             Case{"Ac", ""},                              // a terminal modification stores a blank
             Case{"NoSuchThing", ""},
             Case{"x') or upper(primary_name) = upper('Ser(Ac)", ""},  // a value, not SQL
         }) {
        EXPECT_EQ(UnmodifiedResidueCode(library, c.name), c.residue) << c.name;
    }
    // The select was closed: the next one on the same handle runs.
    EXPECT_FALSE(ReadModificationRows(library, 'N').empty());
}

}  // namespace
}  // namespace quorvane::editor
