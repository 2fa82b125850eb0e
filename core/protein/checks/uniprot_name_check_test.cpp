/*
 * Tests check_uniprot_name with real UniProt vocabulary names, which must pass, and a table of
 * names a MOD_RES text could not give back. Each refused name is paired with the exact message
 * expected, and an empty message means accepted. The table pins which rule answers first, for
 * example that "\r\n" is refused at its first byte and that a note written without its leading
 * blank is no note.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/protein/checks/modification_checks.h"

namespace quorvane {
namespace {

// Names of UniProt's controlled vocabulary of modifications, as its entries write them.
TEST(UniprotNameCheckTest, RealUniprotNamesPass) {
    // Each literal is copied into a std::string, the type check_uniprot_name takes. The names hold
    // blanks, brackets, primes and digits, which the modification-name rules would refuse.
    for (const std::string name :
         {"Methionine sulfoxide", "Cysteine sulfonic acid (-SO3H)", "N6,N6,N6-trimethyllysine",
          "O-(pantetheine 4'-phosphoryl)serine", "N6-(pyridoxal phosphate)lysine",
          "Pros-8alpha-FAD histidine", "(3R)-3-hydroxyasparagine", "2',4',5'-topaquinone",
          "Glutamic acid 1-amide", "N-acetylvaline", "5-glutamyl polyglutamate",
          "Tele-8alpha-FAD histidine", "S-(dipyrrolylmethanemethyl)cysteine"}) {
        EXPECT_NO_THROW(check_uniprot_name(name)) << name;
    }
}

// What a MOD_RES text would not give back as the name it was written with.
TEST(UniprotNameCheckTest, NamesAUniprotTextCannotCarryAreRefused) {
    const std::string blank_end = "UniProt name may not begin or end with a blank.";
    const std::string period = "UniProt names may not end with a period.";
    const std::string slash =
        "UniProt name may not hold a word beginning with '/' (UniProt qualifiers begin so).";
    const struct {
        std::string name;
        std::string message;  // empty: accepted
    } cases[] = {
        {"", "UniProt name cannot be blank."},
        {" Phosphoserine", blank_end},
        {"Phosphoserine ", blank_end},
        {"Methionine  sulfoxide", "UniProt name may not hold two blanks in a row."},
        {"Phosphoserine.", period},
        {"O-acetylserine.", period},
        {"Phosphoserine; by CK2", "Invalid character ';' in UniProt name 'Phosphoserine; by CK2'."},
        {"Phospho\nserine", "Invalid character '\\x0A' in UniProt name 'Phospho\nserine'."},
        {"Phospho\r\nserine", "Invalid character '\\x0D' in UniProt name 'Phospho\r\nserine'."},
        {"Phospho\tserine", "Invalid character '\\x09' in UniProt name 'Phospho\tserine'."},
        {"N-acetyl-\xCE\xB2-alanine",
         "Invalid character '\xCE\xB2' in UniProt name 'N-acetyl-\xCE\xB2-alanine'."},
        {"Phosphoserine /D-form", slash},
        {"/Phosphoserine", slash},
        {"Phosphoserine/threonine", ""},
        {"Phosphoserine (By similarity)",
         "UniProt name may not end with the evidence note '(By similarity)'."},
        {"Phosphoserine (Probable)",
         "UniProt name may not end with the evidence note '(Probable)'."},
        {"Phosphoserine(Probable)", ""},
        {"Ser", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.message.empty()) {
            EXPECT_NO_THROW(check_uniprot_name(c.name));
            continue;
        }
        try {
            check_uniprot_name(c.name);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace quorvane
