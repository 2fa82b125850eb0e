// Answers the exports give without the whole work: plain sequences weighed from their letters
// alone, the sequence of a FASTA record taken from its letters, and results refused before a build
// because the protein read shows they would break a limit (the caller's result length, the InChI
// library's atom count).

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/api/library_test_support.h"
#include "core/api/vantrel_desktop.h"
#include "core/molecule/formula/formula.h"
#include "core/protein/hvk/hvk_reader.h"
#include "core/protein/model/protein.h"
#include "core/structure/builder/molecule_builder.h"
#include "testlib/plain_protein.h"

namespace quorvane {
namespace {

using LimitsAndShortcutsTest = test::LibraryFixture;

// The text of a unary function, or "failed: " and the latest error text.
std::string unary(const std::string& protein, int code, const char* options = nullptr) {
    const char* result = nullptr;
    int length = 0;
    if (VntlDsk_unary_protein_func(protein.c_str(), code, options, &result, &length) != 0) {
        return std::string("failed: ") + VntlDsk_latest_error_message();
    }
    return std::string(result, static_cast<std::size_t>(length));
}

std::string mass(const std::string& protein, int code) {
    double value = 0;
    if (VntlDsk_protein_mw(protein.c_str(), code, &value) != 0) {
        return std::string("failed: ") + VntlDsk_latest_error_message();
    }
    std::ostringstream text;
    text.precision(17);
    text << value;
    return text.str();
}

// The formula of the protein's condensed build, as the library made it before the letters
// were counted.
Formula built_formula(const std::string& hvk) {
    Protein protein;
    HvkReader reader;
    std::istringstream in(hvk);
    read_hvk(reader, in, protein);
    MoleculeBuilder builder(protein, ExpansionMode::kCondensed);
    builder.build();
    Formula formula(builder.molecule());
    formula.expand_residue_atoms();
    return formula;
}

TEST_F(LimitsAndShortcutsTest, PlainSequencesWeighAsTheirBuiltStructure) {
    const std::string cases[] = {
        "H-G-OH",
        "H-ARNDCEQGHILKMFPSTWYVUOX-OH",  // every residue, the unknown one too
        "H-OH-OH",                       // residues O and H before the end
        " \r\n\tH-CC-OH",                // pasted
        "\xEF\xBB\xBFH-WW-OH",           // after a byte-order mark
        "H-AC-OH name=x",                // properties: read as before
        "H-A{d}C-OH",                    // a D form: read as before
        test::plain_protein(3000),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        const std::string hvk = text.substr(text.find('H'));
        const Formula reference = built_formula(hvk);
        EXPECT_EQ(unary(text, 1007), reference.text());
        std::ostringstream average;
        std::ostringstream monoisotopic;
        average.precision(17);
        monoisotopic.precision(17);
        average << reference.average_mass();
        monoisotopic << reference.monoisotopic_mass();
        EXPECT_EQ(mass(text, 2001), average.str());
        EXPECT_EQ(mass(text, 2002), monoisotopic.str());
    }
}

TEST_F(LimitsAndShortcutsTest, TextsThatOnlyLookPlainFailAsBefore) {
    struct Case {
        std::string text;
        std::string failure_start;
    };
    const Case cases[] = {
        {"H-ABC-OH", "failed: class quorvane::HvkReaderError: "},
        {"H-ac-OH", "failed: class quorvane::HvkReaderError: "},
        {"H--OH", "failed: class quorvane::HvkReaderError: "},
        {"H-A", "failed: class quorvane::HvkReaderError: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(unary(c.text, 1007).rfind(c.failure_start, 0), 0u) << unary(c.text, 1007);
        EXPECT_EQ(mass(c.text, 2001).rfind(c.failure_start, 0), 0u);
        // The same text as the reader gives for the other functions.
        EXPECT_EQ(unary(c.text, 1007), unary(c.text, 1006));
    }
}

TEST_F(LimitsAndShortcutsTest, FastaSequencesAreTheirRecordsLetters) {
    struct Case {
        std::string text;
        std::string sequence;
    };
    const Case cases[] = {
        {">p\nACDEF\nGHIK\n", "ACDEFGHIK"},
        {">p\nARNDCEQGHILKMFPSTWYVUOX\n", "ARNDCEQGHILKMFPSTWYVUOX"},  // every letter
        {">p q\r\nAC DE\r\n FG \r\n", "ACDEFG"},                       // blanks, CR LF
        {"\xEF\xBB\xBF \r\n\t>p\nWW", "WW"},  // pasted; the last line without a break
        {">p\n\rAC\n", "AC"},                 // a carriage return at a line's start
        {">p\nAC\n\nDE\n", "AC"},             // an empty line ends the record
        {">p\nAC\r\n\r\nDE\n", "AC"},         // so does a line of a carriage return
        {">p\nAC\n>q\nDE\n", "AC"},           // and the next header
        {">p\nK\n", "K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(unary(c.text, 1006), c.sequence);
        // The whole road: the full sequence of a FASTA record is its sequence.
        EXPECT_EQ(unary(c.text, 1003), c.sequence);
    }
}

TEST_F(LimitsAndShortcutsTest, FastaTextsThatOnlyLookPlainFailAsBefore) {
    const std::string cases[] = {
        ">p\nac\n",      // lower case
        ">p\nA\tC\n",    // a tab
        ">p\nA1\n",      // a digit
        ">p\nAC\r\r\n",  // a second carriage return
        ">p\n\nAC\n",    // no residues before the empty line
        ">pq",           // a header alone
        ">p",            // too short to read
        ">p\n>q\nAC\n",  // an empty record before the next
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(unary(text, 1006).rfind("failed: ", 0), 0u) << unary(text, 1006);
        EXPECT_EQ(unary(text, 1006), unary(text, 1003));
    }
    // A result over the caller's limit is refused as every other.
    ASSERT_EQ(VntlDsk_set_result_limit(3), 0);
    EXPECT_EQ(unary(">p\nACD\n", 1006), "ACD");
    EXPECT_EQ(unary(">p\nAC\nDE\n", 1006),
              "failed: class quorvane::ResultTooLargeError: The result would be at least 4 "
              "characters long, more than the 3 asked for.");
}

TEST_F(LimitsAndShortcutsTest, ResultsKnownToBeTooLongAreRefusedBeforeTheWork) {
    ASSERT_EQ(VntlDsk_set_result_limit(100), 0);
    const std::string refused =
        "failed: class quorvane::ResultTooLargeError: The result would be at least 101 "
        "characters long, more than the 100 asked for.";
    for (const int code : {1003, 1006, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016, 1018,
                           1021, 1023, 1025}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(unary(test::plain_protein(101), code), refused);
        EXPECT_EQ(unary(test::plain_protein(100), code).rfind("failed", 0), std::string::npos);
    }
    // Short results whatever the protein; and options that may shorten a structure's text.
    for (const int code : {1000, 1007, 1017, 1020, 1022, 1024}) {
        EXPECT_EQ(unary(test::plain_protein(101), code).rfind("failed", 0), std::string::npos)
            << code;
    }
    EXPECT_GT(unary(test::plain_protein(101), 1013, "expansion-mode=minimal").size(), 100u);
    // A protein of a million residues is refused before a molfile of gigabytes is made.
    ASSERT_EQ(VntlDsk_set_result_limit(32000), 0);
    EXPECT_EQ(unary(test::plain_protein(1000000), 1013),
              "failed: class quorvane::ResultTooLargeError: The result would be at least "
              "1000000 characters long, more than the 32000 asked for.");

    EXPECT_EQ(VntlDsk_set_result_limit(-1), -1);
    EXPECT_STREQ(VntlDsk_latest_error_message(),
                 "class std::invalid_argument: The result limit must not be negative (-1).");
    ASSERT_EQ(VntlDsk_set_result_limit(0), 0);
    EXPECT_EQ(unary(test::plain_protein(101), 1006).size(), 101u);
}

TEST_F(LimitsAndShortcutsTest, InChIOfTooManyAtomsIsRefusedBeforeTheBuild) {
    // 5000 residues have more than 32767 heavy atoms, as the bound tells from the residues.
    for (const int code : {1021, 1022}) {
        EXPECT_EQ(unary(test::plain_protein(5000), code)
                      .rfind("failed: class quorvane::InChIGeneratorError: InChI atom count out "
                             "of range (at least ",
                             0),
                  0u)
            << unary(test::plain_protein(5000), code);
    }
}

}  // namespace
}  // namespace quorvane
