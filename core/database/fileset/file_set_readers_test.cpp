/*
 * Tests both readers on string streams and on RDKit-written files. The checks cover how molfiles
 * and data items split into records and how a broken record is skipped to its "$$$$" without
 * taking the next one. They also cover stray text at the end, the byte order mark, long lines, and
 * tab files mapped by header names. read_all and read_tab act as a driver: they call the reader
 * until it reports the end or marks the input to close, keeping each outcome.
 */
#include "core/database/fileset/file_set_readers.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testlib/expect_error.h"
#include "testlib/file_text.h"
#include "testlib/rdkit_sd_values.h"

namespace quorvane {
namespace {

// A molfile as the import stores it: four header and counts lines, one atom, "M  END".
const std::string kMolfile =
    "Name line\n\n\n"
    "  1  0  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "M  END\n";

// Turns every LF into CRLF so a test can check that read_line drops the CR.
std::string crlf(const std::string& text) {
    std::string result;
    for (const char c : text) {
        result += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return result;
}

// What one read_sd_record call gives: the record's name and id, or the error text, or the
// end of the file.
struct SdRead {
    std::string outcome;  // "record", "end" or the error message
    std::string name;
    std::string id;
    std::string molfile;
    int line_number = 0;
};

// The guard caps the calls at 20, so a reader that never ends cannot hang the test.
std::vector<SdRead> read_all(const std::string& text) {
    std::istringstream in(text);
    ImportInput input;
    input.open(in);
    ModRecord record;
    std::vector<SdRead> reads;
    for (int guard = 0; guard < 20 && input.is_open(); ++guard) {
        SdRead read;
        std::string molfile;
        try {
            // The record is reused across calls, so name and id mean something only when the
            // outcome is "record".
            read.outcome = read_sd_record(input, record, molfile) ? "record" : "end";
            read.name = record.primary_name;
            read.id = record.id;
            read.molfile = molfile;
        } catch (const std::exception& error) {
            read.outcome = error.what();
        }
        // Taken after a throw as well, to show the line where the reader stopped.
        read.line_number = input.line_number;
        reads.push_back(read);
        // Closing ends the loop through is_open(), as a driver would after reporting.
        if (read.outcome == "end" || input.close_after_record) {
            input.close();
        }
    }
    return reads;
}

// Two items and the record end: a complete record once it follows a molfile.
const std::string kItems = ">  <id>\n0A\n\n>  <primary_name>\nFirst\n\n$$$$\n";

TEST(SdRecordReader, ReadsTheMolfileAndTheDataItems) {
    // Three calls in all. The second record shows an upper-case item name, a joined two-line
    // value, an ignored "molfile" item and an empty "comments" value. The trailing empty lines
    // read as the end of the file.
    const auto reads = read_all(crlf(kMolfile + kItems + kMolfile +
                                     ">  <PRIMARY_NAME>\nSecond\npart\n\n>  <molfile>\nx\n\n"
                                     ">  <comments>\n\n$$$$\n\n\n"));
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[0].outcome, "record");
    EXPECT_EQ(reads[0].name, "First");
    EXPECT_EQ(reads[0].id, "0A");
    EXPECT_EQ(reads[0].molfile, kMolfile) << "lines end in LF, up to and including M  END";
    EXPECT_EQ(reads[1].outcome, "record");
    EXPECT_EQ(reads[1].name, "Second part") << "value lines joined by a blank";
    EXPECT_EQ(reads[2].outcome, "end") << "empty lines after the last record end the file";
}

// A record cut short never reaches the database and never swallows its neighbour.
TEST(SdRecordReader, ABadRecordEndsAtItsRecordEnd) {
    const std::string without_end =
        "No end\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n"
        "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
        ">  <primary_name>\nLost\n\n$$$$\n";
    const auto reads = read_all(without_end + kMolfile + kItems);
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[0].outcome,
              "Invalid modification SD record - all records must have a molfile.");
    EXPECT_EQ(reads[0].line_number, 9) << "the error is placed at the record end";
    EXPECT_EQ(reads[1].outcome, "record");
    EXPECT_EQ(reads[1].name, "First");
    EXPECT_EQ(reads[2].outcome, "end");
}

TEST(SdRecordReader, AValueDirectlyFollowedByTheRecordEndEndsThere) {
    // "$$$$" follows the value line without the empty line that usually ends an item.
    const auto reads = read_all(kMolfile + ">  <primary_name>\nFirst\n$$$$\n" + kMolfile + kItems);
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[0].outcome, "record");
    EXPECT_EQ(reads[0].name, "First");
    EXPECT_EQ(reads[1].outcome, "record");
}

// RDKit writes an item with an empty value as its label, an empty value line and the empty
// line that ends every item. Such an item is empty, and the item after it reads, also when
// the empty item is the record's last.
TEST(SdRecordReader, AnEmptyItemAsRDKitWritesItIsEmpty) {
    // The path is relative to the test's working directory.
    std::istringstream in(
        test::file_text("../../clients/shared/testdata/sd/rdkit_empty_items.sdf"));
    ImportInput input;
    input.open(in);
    struct Expected {
        const char* name;
        const char* comments;
    };
    // The second record's comments item is empty in the file.
    for (const Expected& expected : {Expected{"Tfa", "trifluoroacetyl"}, Expected{"NHMe", ""}}) {
        ModRecord record;
        std::string molfile;
        ASSERT_TRUE(read_sd_record(input, record, molfile));
        EXPECT_EQ(record.primary_name, expected.name);
        EXPECT_EQ(record.uniprot_name, "");
        EXPECT_EQ(record.gpmaw_name, "");
        EXPECT_EQ(record.comments, expected.comments);
        EXPECT_EQ(record.flags, "NY");
        // The molfile starts with the record's name line, which shows that each molfile begins at
        // its own record's first line.
        EXPECT_TRUE(molfile.starts_with(std::string(expected.name) + "\n     RDKit")) << molfile;
    }
    ModRecord record;
    std::string molfile;
    // After the two records the file is finished.
    EXPECT_FALSE(read_sd_record(input, record, molfile));
}

// The fields of a modification record by their names in the file.
std::vector<std::pair<std::string, std::string>> fields_of(const ModRecord& record) {
    // All nine fields are listed, so one EXPECT_EQ compares whole records and shows field names on
    // a mismatch.
    return {{"id", record.id},
            {"primary_name", record.primary_name},
            {"type", record.type},
            {"unique_extra_key", record.unique_extra_key},
            {"uniprot_name", record.uniprot_name},
            {"uniprot_name_dform", record.uniprot_name_dform},
            {"gpmaw_name", record.gpmaw_name},
            {"comments", record.comments},
            {"flags", record.flags}};
}

// RDKit writes each line of a value and then the empty line that ends every item, so a value
// ending in line breaks leaves empty lines before the next item. Every item reads as RDKit
// reads it back, the lines of a value joined by a blank.
TEST(SdRecordReader, ValuesEndingInLineBreaksReadAsRDKitReadsThem) {
    const std::string folder = "../../clients/shared/testdata/sd/";
    // The expected values come from a values file read by test::rdkit_sd_values.
    const auto records = test::rdkit_sd_values(folder + "rdkit_value_line_breaks.values.txt");
    ASSERT_EQ(records.size(), 2u);
    std::istringstream in(test::file_text(folder + "rdkit_value_line_breaks.sdf"));
    ImportInput input;
    input.open(in);
    for (const test::SdItems& items : records) {
        ModRecord expected;
        for (const auto& [name, value] : items) {
            // The expected record is filled through set_field, with the value's lines joined by a
            // blank, the same path the reader takes.
            expected.set_field(name, test::joined_sd_lines(value, " "));
        }
        ModRecord record;
        std::string molfile;
        // The message shows the record's first item value, to tell which record failed.
        ASSERT_TRUE(read_sd_record(input, record, molfile)) << items.front().second;
        EXPECT_EQ(fields_of(record), fields_of(expected));
    }
    ModRecord record;
    std::string molfile;
    EXPECT_FALSE(read_sd_record(input, record, molfile));
}

TEST(SdRecordReader, BrokenRecordsAndStrayText) {
    struct Case {
        std::string text;
        std::string first;
        std::string second;
    };
    // The cases in order: a file that ends after an item or inside a value, then ends; a counts
    // line too short for its version tag; a header line without '>'; a header with its brackets
    // reversed; two stray lines after the last record, which are reported; one stray line then
    // empty lines, which end quietly; empty input. After each bad record the next read gives the
    // following record or the end.
    const Case cases[] = {
        {kMolfile + ">  <id>\n0A\n\n", "Unexpected end of modification data file.", "end"},
        {kMolfile + ">  <id>\n0A", "Unexpected end of modification data file.", "end"},
        {"Name\n\n\n  1  0  0  0  0  0  0  0  0  0999 V20\nM  END\n$$$$\n" + kMolfile + kItems,
         "Invalid modification SD record - all records must have a molfile.", "record"},
        {kMolfile + "id\n0A\n\n$$$$\n" + kMolfile + kItems,
         "Invalid SD field line - expected a line starting with '>' followed by the field "
         "name enclosed in '<' and '>'.",
         "record"},
        {kMolfile + ">  >id<\n0A\n\n$$$$\n",
         "Invalid SD field line - expected a line "
         "starting with '>' followed by the field name "
         "enclosed in '<' and '>'.",
         "end"},
        {kMolfile + kItems + "stray\nmore stray\n", "record",
         "Trailing characters at end of file ignored."},
        {kMolfile + kItems + "one stray line\n\n\n", "record", "end"},
        {"", "end", ""},
    };
    for (const Case& c : cases) {
        // Shows the failing case's text in the failure message.
        SCOPED_TRACE(c.text);
        const auto reads = read_all(c.text);
        ASSERT_GE(reads.size(), 1u);
        EXPECT_EQ(reads[0].outcome, c.first);
        // An empty second outcome means only the first read is checked; for the empty input there
        // is no second read.
        if (!c.second.empty()) {
            ASSERT_GE(reads.size(), 2u);
            EXPECT_EQ(reads[1].outcome, c.second);
        }
    }
}

TEST(SdRecordReader, ByteOrderMarkIsIgnoredAndLongLinesAreRefused) {
    // The mark is stripped from the name line, so the molfile equals kMolfile exactly; the reads
    // are the record and the end.
    auto reads = read_all("\xEF\xBB\xBF" + kMolfile + kItems);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].molfile, kMolfile);

    // Ten characters over the cap. read_line throws, then the skip reads on to "$$$$" so the next
    // record is intact.
    const std::string long_value(kMaxFileSetLineLength + 10, 'x');
    reads = read_all(kMolfile + ">  <comments>\n" + long_value + "\n\n$$$$\n" + kMolfile + kItems);
    ASSERT_EQ(reads.size(), 3u);
    // 1048576 is kMaxFileSetLineLength, that is 1 << 20.
    EXPECT_EQ(reads[0].outcome, "Line longer than 1048576 characters.");
    EXPECT_EQ(reads[1].outcome, "record") << "the next record reads on";
}

struct TabRead {
    std::string outcome;
    std::string id;
    std::string alt_name;
};

// The same driver loop as read_all, with three mandatory columns.
std::vector<TabRead> read_tab(const std::string& text) {
    std::istringstream in(text);
    ImportInput input;
    input.open(in);
    AltNameRecord record;
    std::vector<TabRead> reads;
    for (int guard = 0; guard < 20 && input.is_open(); ++guard) {
        TabRead read;
        try {
            read.outcome = read_tab_record(input, record, {"id", "alt_name", "primary_name"})
                               ? "record"
                               : "end";
            read.id = record.id;
            read.alt_name = record.alt_name;
        } catch (const std::exception& error) {
            read.outcome = error.what();
        }
        reads.push_back(read);
        if (read.outcome == "end" || input.close_after_record) {
            input.close();
        }
    }
    return reads;
}

TEST(TabRecordReader, ReadsRecordsByTheHeaderNames) {
    // The header has a byte order mark, an upper-case "ALT_NAME" and an extra column. The pThr
    // line's trailing tab gives its fourth, empty field. The pTyr line has two fields. The last
    // line has no line end.
    const auto reads = read_tab(
        "\xEF\xBB\xBF"
        "ALT_NAME\tid\tprimary_name\tunknown\r\n"
        "pSer\t01\tSer(PO3H2)\tx\r\n"
        "\r\n"
        "pThr\t02\tThr(PO3H2)\t\r\n"
        "pTyr\t03\r\n"
        "pHis\t04\tHis(PO3H2)\ty");
    ASSERT_EQ(reads.size(), 5u);
    EXPECT_EQ(reads[0].outcome, "record");
    EXPECT_EQ(reads[0].alt_name, "pSer");
    EXPECT_EQ(reads[0].id, "01");
    EXPECT_EQ(reads[1].outcome, "record") << "a blank line is skipped";
    EXPECT_EQ(reads[1].alt_name, "pThr");
    // The field count error does not mark the input to close, so reading goes on with the next
    // line.
    EXPECT_EQ(reads[2].outcome,
              "Data field count is not consistent with header field count (2 <> 4).");
    EXPECT_EQ(reads[3].outcome, "record") << "the last line needs no line end";
    EXPECT_EQ(reads[4].outcome, "end");
}

TEST(TabRecordReader, AHeaderWithoutAMandatoryColumnIsRefusedOnce) {
    // The missing column marks the input to close, so the driver stops after one read.
    const auto reads = read_tab("id\tprimary_name\r\n01\tSer(PO3H2)\r\n");
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].outcome, "The header line lacks the column 'alt_name'.");
    // A header alone reads as the end, and so does empty input, at the header read.
    EXPECT_EQ(read_tab("id\talt_name\tprimary_name\r\n").at(0).outcome, "end");
    EXPECT_EQ(read_tab("").at(0).outcome, "end");
}

}  // namespace
}  // namespace quorvane
