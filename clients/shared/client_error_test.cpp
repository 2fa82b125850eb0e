/*
 * Checks the text helpers of ClientError against tables of texts and the results they must give.
 * IsCoreErrorOf only looks at the head of a text, up to its first ": ". WithoutErrorClass removes
 * every qualified class name that starts a word, while look-alikes stay unchanged.
 * DamagedDatabaseText answers only for SQLite's two damage texts that come inside a
 * database_error.
 */
#include "clients/shared/client_error.h"

#include <gtest/gtest.h>

namespace quorvane::client {
namespace {

// Only the class that leads the text counts, and only the whole of its last name.
TEST(IsCoreErrorOf, TakesTheClassFromTheHeadOfTheText) {
    // Traced case: "class quorvane::NotResultTooLargeError" ends with the name, but what comes
    // before the name ends with "Not" and not with "::", so it does not match.
    const struct {
        const char* text;
        bool matches;
    } cases[] = {
        {"class quorvane::ResultTooLargeError: The result would hold 12 characters.", true},
        {"class quorvane::base::ResultTooLargeError: The result would hold 12 characters.", true},
        {"quorvane::ResultTooLargeError: without the word class", true},
        {"class quorvane::NotResultTooLargeError: a longer name", false},
        {"class ResultTooLargeError: no namespace", false},
        {"class quorvane::ParseError: names quorvane::ResultTooLargeError: later", false},
        {"The result is too large.", false},
        {"", false},
    };
    // For the ParseError case the head stops at the first ": ", so a class named later in the text
    // is never seen; an empty text has no head that ends with the name.
    for (const auto& c : cases) {
        EXPECT_EQ(IsCoreErrorOf(c.text, "ResultTooLargeError"), c.matches) << c.text;
    }
}

// The class goes wherever a word starts: at the head of the text or a line, and where a reader
// names the class of what failed beneath it. Where the words only look like one, the text
// stays.
TEST(WithoutErrorClass, LeavesOutEveryErrorClass) {
    // The bare form without "class" is removed only at the very start of the text. So "Note:
    // a::b:" stays: "Note" has no "::", and the later "a::b: " lacks "class". In "subclass" the
    // "class " follows a name character, and "class a:: b:" breaks off at the blank.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"class std::runtime_error: Invalid character ' ' in modification name 'A B'.",
         "Invalid character ' ' in modification name 'A B'."},
        {"class quorvane::StructureCheckError: Residue structures must have exactly two "
         "attachment points.",
         "Residue structures must have exactly two attachment points."},
        {"Error running backup:\n\nclass sqlite3x::database_error: disk I/O error",
         "Error running backup:\n\ndisk I/O error"},
        {"class quorvane::HvkReaderError: [near character 5] class "
         "quorvane::ModificationTranslatorError: The name 'Foo' cannot be mapped to a residue "
         "(residue A2).",
         "[near character 5] The name 'Foo' cannot be mapped to a residue (residue A2)."},
        {"class quorvane::mdl::MdlReaderError: line 4, class quorvane::BadConversion: class "
         "std::invalid_argument: stoi",
         "line 4, stoi"},
        {"Unable to read inline modification 'x...' error near character 3: 'class "
         "quorvane::MdlError: no atoms'.",
         "Unable to read inline modification 'x...' error near character 3: 'no atoms'."},
        // The failure line of a preview file that an earlier server wrote.
        {"quorvane::HvkReaderError: [near character 6] class "
         "quorvane::ModificationTranslatorError: The name 'X' cannot be mapped to a residue "
         "(residue A3).",
         "[near character 6] The name 'X' cannot be mapped to a residue (residue A3)."},
        {"Note: a::b: only at the start", "Note: a::b: only at the start"},
        {"class notes: a line that names no class", "class notes: a line that names no class"},
        {"class a::b without a colon", "class a::b without a colon"},
        {"a subclass a::b: stays", "a subclass a::b: stays"},
        {"class a:: b: not one name", "class a:: b: not one name"},
        {"class ", "class "},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithoutErrorClass(c.text), c.shown) << c.text;
    }
}

TEST(DamagedDatabaseText, OnlyForSQLitesDamageTexts) {
    const std::string file = "/home/u/db/mods.database";
    // The head "class sqlite3x::database_error" makes this a database_error. After the class is
    // removed the reason contains the first damage text, so the file is named and the reason
    // follows.
    EXPECT_EQ(DamagedDatabaseText("class sqlite3x::database_error: database disk image is "
                                  "malformed",
                                  file),
              "The modification database \"/home/u/db/mods.database\" cannot be read: it is "
              "damaged, or it is no database of this program.\n\nSQLite's reason: database disk "
              "image is malformed");
    // The second damage text, for a file that is no database, gives a text as well.
    EXPECT_NE(DamagedDatabaseText("class sqlite3x::database_error: file is not a database", file),
              "");
    // The library's own text names the file already: told once, in the programs' words.
    EXPECT_EQ(DamagedDatabaseText("class sqlite3x::database_error: The modification database "
                                  "\"/home/u/db/mods.database\" cannot be read: it is damaged, or "
                                  "it is no database of this program. SQLite's reason: database "
                                  "disk image is malformed (the file is empty)",
                                  file),
              "The modification database \"/home/u/db/mods.database\" cannot be read: it is "
              "damaged, or it is no database of this program.\n\nSQLite's reason: database disk "
              "image is malformed (the file is empty)");
    // A locked database is not damage. A damage text under another class fails the class check,
    // and a bare text has no ": ", so its whole text is the head and names no class.
    for (const char* other : {"class sqlite3x::database_error: database is locked",
                              "class quorvane::HvkReaderError: database disk image is malformed",
                              "database disk image is malformed"}) {
        EXPECT_EQ(DamagedDatabaseText(other, file), "") << other;
    }
}

}  // namespace
}  // namespace quorvane::client
