#include "clients/shared/client_error.h"

#include <gtest/gtest.h>

namespace quorvane::client {
namespace {

// Only the class that leads the text counts, and only the whole of its last name.
TEST(IsCoreErrorOf, TakesTheClassFromTheHeadOfTheText) {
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
    for (const auto& c : cases) {
        EXPECT_EQ(IsCoreErrorOf(c.text, "ResultTooLargeError"), c.matches) << c.text;
    }
}

// The class goes where it leads the text or a line; where a reader names a class inside its
// own text, and where the words only look like one, the text stays.
TEST(WithoutErrorClass, LeavesOutTheClassThatLeadsALine) {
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
        {"class quorvane::HvkReaderError: [near character 4] class quorvane::ResidueTableError: "
         "Unknown residue symbol 'J'.",
         "[near character 4] class quorvane::ResidueTableError: Unknown residue symbol 'J'."},
        {"class notes: a line that names no class", "class notes: a line that names no class"},
        {"class a::b without a colon", "class a::b without a colon"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithoutErrorClass(c.text), c.shown) << c.text;
    }
}

TEST(DamagedDatabaseText, OnlyForSQLitesDamageTexts) {
    const std::string file = "/home/u/db/mods.database";
    EXPECT_EQ(DamagedDatabaseText("class sqlite3x::database_error: database disk image is "
                                  "malformed",
                                  file),
              "The modification database \"/home/u/db/mods.database\" cannot be read: it is "
              "damaged, or it is no database of this program.\n\nSQLite's reason: database disk "
              "image is malformed");
    EXPECT_NE(DamagedDatabaseText("class sqlite3x::database_error: file is not a database", file),
              "");
    for (const char* other : {"class sqlite3x::database_error: database is locked",
                              "class quorvane::HvkReaderError: database disk image is malformed",
                              "database disk image is malformed"}) {
        EXPECT_EQ(DamagedDatabaseText(other, file), "") << other;
    }
}

}  // namespace
}  // namespace quorvane::client
