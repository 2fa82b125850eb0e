#include "clients/shared/sd_file_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "clients/shared/text_line_reader.h"
#include "testlib/rdkit_sd_values.h"

namespace quorvane::client {
namespace {

const std::string testdata = "testdata/sd/";

// What each call of NextRecord gives: "record: " and the field list, "end", or "error: " and
// the message.
std::string next_outcome(TSDFileReader& reader) {
    try {
        return reader.NextRecord() ? "record: " + reader.FieldList() : "end";
    } catch (const SDFileReaderError& error) {
        return std::string("error: ") + error.what();
    }
}

std::vector<std::string> outcomes(const std::string& file, std::size_t calls) {
    TSDFileReader reader;
    reader.OpenFile(testdata + file);
    std::vector<std::string> seen;
    for (std::size_t k = 0; k < calls; ++k) {
        seen.push_back(next_outcome(reader));
    }
    return seen;
}

std::string label_error(const std::string& line, const std::string& rule) {
    return "error: Invalid field name label \"" + line + "\" - labels must " + rule + ".";
}

std::string molfile_of(const std::string& name) {
    return name + "\n  handmade\n\n  0  0  0  0  0  0  0  0  0  0999 V2000\nM  END\n";
}

TEST(SDFileReaderTest, ReadsRecordsAndRecoversFromBadOnes) {
    const std::string malformed = "error: Invalid SD record - molfile is malformed.";
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"empty.sdf", {"end"}},
        // up to three empty lines after the last record are no record
        {"three_empty_lines_after_end.sdf", {"record: a", "end"}},
        // a fourth is taken as the counts line of one
        {"four_empty_lines_after_end.sdf", {"record: a", malformed, "end"}},
        {"record_without_items.sdf", {"record: ", "end"}},
        // the empty line after "M  END" is read as a label; the next record reads
        {"empty_line_after_molfile_end.sdf",
         {label_error("", "start with \">\""), "record: b", "end"}},
        // after each label error the reader is at the next record
        {"label_errors.sdf",
         {label_error("a label", "start with \">\""), "record: a",
          label_error("> a>", "start with \"> <\""), "record: b",
          label_error("> <a", "end with \">\""), "record: c", "end"}},
        {"missing_record_end.sdf",
         {"record: a", "error: Invalid SD record - End-of-record marker \"$$$$\" not found.",
          "end"}},
        {"missing_molfile_end.sdf", {"record: a", "end"}},
        // one error for a bad counts line: the rest of its record makes no record of its own
        {"bad_counts_line.sdf", {malformed, "record: a", "end"}},
        {"ctrl_z_ends_file.sdf", {"record: a", "end"}},
        {"windows_1252.sdf", {"record: \xC2\xB5M,marks,utf8", "record: b", "end"}},
        // RDKit writes an empty item as its label, an empty value line and the empty line
        // that ends it: no item, and the next item reads, also after the last one
        {"rdkit_empty_items.sdf",
         {"record: id,primary_name,type,unique_extra_key,comments,flags",
          "record: id,primary_name,type,unique_extra_key,flags", "end"}},
        // the end stays the end
        {"items.sdf",
         {"record: joined,CASE,plain,numbered,\"after empty\",\"with, comma\",\"say \"\"hi\"\"\"",
          "record: z", "end", "end"}},
    };
    for (const auto& [file, expected] : cases) {
        EXPECT_EQ(outcomes(file, expected.size()), expected) << file;
    }
}

TEST(SDFileReaderTest, KeepsItemValuesAsTheFileHasThem) {
    TSDFileReader reader;
    reader.OpenFile(testdata + "items.sdf");
    ASSERT_TRUE(reader.NextRecord());
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"joined", "first half second half"},  // two lines joined without a separator
        {"JOINED", "first half second half"},
        {"case", "second"},  // the later of two names that differ in case
        {"empty", ""},       // an empty value is no item
        {"numbered", "n"},
        {"after empty", "x"},  // an empty name reads the next line as a label
        {"unclosed", ""},      // not closed by an empty line before "$$$$"
        {"missing", ""},
    };
    for (const auto& [name, value] : cases) {
        EXPECT_EQ(reader.GetField(name), value) << name;
    }
    EXPECT_EQ(reader.Molfile(),
              "items\r\n  handmade\r\n\r\n"
              "  0  0  0  0  0  0  0  0  0  0999 V2000\r\nM  END\r\n");
    ASSERT_TRUE(reader.NextRecord());
    EXPECT_EQ(reader.GetField("z"), "26");
    EXPECT_EQ(reader.GetField("joined"), "");
}

// RDKit writes each line of a value and then the empty line that ends every item, so a value
// ending in line breaks leaves empty lines before the next label. Every item reads as RDKit
// reads it back, the lines of a value joined end to end; an empty value is no item.
TEST(SDFileReaderTest, ReadsValuesEndingInLineBreaksAsRDKitDoes) {
    const auto records = test::rdkit_sd_values(testdata + "rdkit_value_line_breaks.values.txt");
    ASSERT_EQ(records.size(), 2u);
    TSDFileReader reader;
    reader.OpenFile(testdata + "rdkit_value_line_breaks.sdf");
    for (const test::SdItems& items : records) {
        ASSERT_TRUE(reader.NextRecord()) << items.front().second;
        test::SdItems expected;
        for (const auto& [name, value] : items) {
            if (!value.empty()) {
                expected.emplace_back(name, test::joined_sd_lines(value, ""));
            }
        }
        test::SdItems read;
        for (const SDField& field : reader.Fields()) {
            read.emplace_back(field.name, field.value);
        }
        EXPECT_EQ(read, expected);
    }
    EXPECT_FALSE(reader.NextRecord());
}

// Items are found by name however many a record has: a later item replaces an earlier one of
// the same name (in another case here) in its place, an empty value removes it, and a name
// given again after its removal comes at the end.
TEST(SDFileReaderTest, ManyItemsKeepTheirPlacesReplacementsAndRemovals) {
    const int count = 50000;
    std::string text = molfile_of("many");
    const auto add = [&](const std::string& name, const std::string& value) {
        text += "> <" + name + ">\n" + value + "\n\n";
    };
    for (int i = 0; i < count; ++i) {
        add("n" + std::to_string(i), "v" + std::to_string(i));
    }
    for (int i = 0; i < count; i += 2) {
        add("N" + std::to_string(i), "w" + std::to_string(i));
    }
    for (int i = 0; i < count; i += 3) {
        add("n" + std::to_string(i), "");
    }
    for (int i = 0; i < count; i += 6) {
        add("n" + std::to_string(i), "again" + std::to_string(i));
    }
    TSDFileReader reader;
    reader.OpenText(text + "$$$$\n", "many.sdf");
    ASSERT_TRUE(reader.NextRecord());

    std::vector<std::pair<std::string, std::string>> expected;
    for (int i = 0; i < count; ++i) {
        if (i % 3 != 0) {
            const std::string n = std::to_string(i);
            expected.emplace_back((i % 2 == 0 ? "N" : "n") + n, (i % 2 == 0 ? "w" : "v") + n);
        }
    }
    for (int i = 0; i < count; i += 6) {
        expected.emplace_back("n" + std::to_string(i), "again" + std::to_string(i));
    }
    std::vector<std::pair<std::string, std::string>> read;
    for (const SDField& field : reader.Fields()) {
        read.emplace_back(field.name, field.value);
    }
    EXPECT_EQ(read, expected);
    for (const auto& [name, value] : expected) {
        ASSERT_EQ(reader.GetField(name), value) << name;
    }
    EXPECT_EQ(reader.GetField("N3"), "");
    EXPECT_EQ(reader.GetField("N12"), "again12");
    ASSERT_TRUE(reader.NextRecord() == false);
    EXPECT_EQ(reader.GetField("n1"), "");
}

// SD files from Windows programs: a line that is not UTF-8 is Windows-1252, whose bytes all
// have a character (the five it leaves undefined keep their own code points).
TEST(SDFileReaderTest, ReadsLinesThatAreNotUtf8AsWindows1252) {
    TSDFileReader reader;
    reader.OpenFile(testdata + "windows_1252.sdf");
    ASSERT_TRUE(reader.NextRecord());
    EXPECT_TRUE(reader.Molfile().starts_with("Caf\xC3\xA9 mol\r\n"));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\xC2\xB5M", "caf\xC3\xA9"},
        {"marks", "\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D \xC2\x81"},
        {"utf8", "caf\xC3\xA9"},  // UTF-8 stays as it is
    };
    for (const auto& [name, value] : cases) {
        EXPECT_EQ(reader.GetField(name), value) << name;
    }
}

TEST(SDFileReaderTest, ParsesFieldLabels) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {">  <name> (12)", "name"}, {"> <a b>", "a b"}, {"><x>", "x"},
        {">\t<x>  ", "x"},          {"> <>", ""},       {"> <a>b>", "a"},
    };
    for (const auto& [line, name] : cases) {
        EXPECT_EQ(ParseSDFieldLabel(line), name) << line;
    }
    EXPECT_THROW(ParseSDFieldLabel(" > <a>"), SDFileReaderError);
    EXPECT_THROW(ParseSDFieldLabel(">"), SDFileReaderError);
    EXPECT_THROW(ParseSDFieldLabel("> <"), SDFileReaderError);
}

// Every line counts its length plus two, whatever its line end; skipped lines do not count.
TEST(SDFileReaderTest, CountsBytesRead) {
    TSDFileReader reader;
    reader.OpenFile(testdata + "label_errors.sdf");
    EXPECT_THROW(reader.NextRecord(), SDFileReaderError);
    EXPECT_EQ(reader.BytesRead(), 82u);  // the molfile and the bad label; not "1", "", "$$$$"
    ASSERT_TRUE(reader.NextRecord());
    EXPECT_EQ(reader.BytesRead(), 82u + 86u);
    reader.CloseFile();
    EXPECT_EQ(reader.BytesRead(), 0u);

    const std::string lf_file = testdata + "record_without_items.sdf";
    reader.OpenFile(lf_file);
    ASSERT_TRUE(reader.NextRecord());
    EXPECT_EQ(reader.BytesRead(), std::filesystem::file_size(lf_file) + 6);  // six lines
}

// The modification file set of the default database, as its export writes it with CR LF.
TEST(SDFileReaderTest, ReadsTheDefaultModificationFile) {
    const std::string file = "../../data/modifications/default_modifications.sdf";
    std::ifstream in(file);
    std::size_t record_ends = 0;
    for (std::string line; std::getline(in, line);) {
        record_ends += line == "$$$$\r";
    }
    ASSERT_GT(record_ends, 100u);

    TSDFileReader reader;
    reader.OpenFile(file);
    EXPECT_EQ(reader.FileName(), file);
    std::size_t records = 0;
    while (reader.NextRecord()) {
        ++records;
        EXPECT_FALSE(reader.GetField("primary_name").empty()) << records;
        EXPECT_TRUE(reader.Molfile().ends_with("\nM  END\r\n")) << records;
    }
    EXPECT_EQ(records, record_ends);
    EXPECT_EQ(reader.BytesRead(), std::filesystem::file_size(file));
}

TEST(SDFileReaderTest, OpensOneFileAtATime) {
    TSDFileReader reader;
    EXPECT_THROW(reader.NextRecord(), SDFileReaderError);
    EXPECT_THROW(reader.OpenFile(testdata + "missing.sdf"), std::system_error);
    EXPECT_EQ(reader.FileName(), "");
    EXPECT_THROW(reader.OpenFile(testdata), std::runtime_error);  // a folder
    EXPECT_EQ(reader.FileName(), "");
    // Devices and pipes could give lines without end; a pipe without a writer must not block.
    const std::string fifo = "/tmp/sd_reader_fifo_" + std::to_string(getpid());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name : {std::string("/dev/zero"), fifo}) {
        try {
            reader.OpenFile(name);
            ADD_FAILURE() << name << " was opened";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Cannot open \"" + name + "\": it is not a regular file.");
        }
        EXPECT_EQ(reader.FileName(), "");
    }
    unlink(fifo.c_str());

    reader.OpenFile(testdata + "items.sdf");
    try {
        reader.OpenFile(testdata + "empty.sdf");
        ADD_FAILURE() << "a second file was opened";
    } catch (const SDFileReaderError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "SD file reader has already opened \"" + testdata + "items.sdf\".");
    }
    EXPECT_TRUE(reader.NextRecord());  // the first file stays open
    reader.CloseFile();
    reader.CloseFile();
    EXPECT_EQ(reader.FileName(), "");
    reader.OpenText(molfile_of("mem") + "$$$$\n", "clipboard");
    EXPECT_EQ(reader.FileName(), "clipboard");
    EXPECT_TRUE(reader.NextRecord());
}

// Input that is no SD file is refused before it fills the memory; the reader reads on at the
// record after the bad one.
TEST(SDFileReaderTest, RefusesLinesAndPartsOverTheLimit) {
    const std::size_t limit = TSDFileReader::max_part_length;
    const std::string good = molfile_of("good") + ">  <a>\n1\n\n$$$$\n";
    struct Case {
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"name\n" + std::string(limit + 1, 'x') + "\n\n\n$$$$\n" + good,
         "Invalid SD record - line 2 is longer than 10000000 characters."},
        {molfile_of("big") + ">  <a>\n" + std::string(limit + 1, 'x') + "\n\n$$$$\n" + good,
         "Invalid SD record - line 7 is longer than 10000000 characters."},
        {molfile_of("big") + ">  <a>\n" + std::string(limit / 2, 'x') + "\n" +
             std::string(limit / 2, 'x') + "\n\n$$$$\n" + good,
         "Data items are more than 10 MB - this looks like an invalid SD record."},
    };
    for (const Case& c : cases) {
        TSDFileReader reader;
        reader.OpenText(c.text, "big.sdf");
        EXPECT_EQ(next_outcome(reader), "error: " + c.message);
        EXPECT_EQ(next_outcome(reader), "record: a");
    }

    std::string lines;
    for (std::size_t k = 0; lines.size() <= limit; ++k) {
        lines +=
            (k == 3 ? "  0  0  0  0  0  0  0  0  0  0999 V2000" : std::string(998, 'x')) + "\n";
    }
    TSDFileReader reader;
    reader.OpenText(lines + good, "long.sdf");
    EXPECT_EQ(next_outcome(reader),
              "error: Molfile is more than 10 MB - this looks like an invalid SD record.");
}

// A source without end (a line that never ends, or records without "$$$$") keeps no call
// reading: each call reads a bounded amount and fails, and the next reads on.
TEST(SDFileReaderTest, EveryCallEndsOnInputWithoutEnd) {
    const std::size_t limit = TSDFileReader::max_part_length;
    const std::vector<std::pair<std::string, std::string>> sources = {
        {std::string(65536, '\0'),
         "Invalid SD record - line 1 is longer than 10000000 characters."},
        {std::string(65536, 'x'), "Invalid SD record - line 1 is longer than 10000000 characters."},
        // records without "$$$$": the next molfile's first line is read as a label
        {molfile_of("m") + ">  <a>\n1\n\n",
         "Invalid field name label \"m\" - labels must start with \">\"."},
    };
    for (const auto& [chunk, first_error] : sources) {
        std::uint64_t given = 0;
        TSDFileReader reader;
        reader.OpenLines(TextLineReader::from_chunks([&, chunk = chunk] {
                             given += chunk.size();
                             return chunk;
                         }),
                         "endless");
        EXPECT_EQ(next_outcome(reader), "error: " + first_error);
        for (int call = 0; call < 2; ++call) {
            const std::uint64_t before = given;
            EXPECT_TRUE(next_outcome(reader).starts_with("error: ")) << call;
            EXPECT_LE(given - before, 5 * limit + 2 * chunk.size() + 65536) << call;
        }
    }
}

// Carriage returns are no part of a line, but they are read: a line of nothing but carriage
// returns counts against each part's limit as the characters it is, so that no call reads the
// square of the limit (molfile lines, item lines, lines skipped after an error).
TEST(SDFileReaderTest, CarriageReturnsCountAgainstTheLimits) {
    const std::size_t limit = 1000;
    const std::string returns = std::string(limit, '\r') + "\n";
    const std::string molfile_head = "m\n\n\n  0  0  0  0  0  0  0  0  0  0999 V2000\n";
    const std::vector<std::pair<std::string, std::string>> sources = {
        {"m\n\n\nno counts line\n", "error: Invalid SD record - molfile is malformed."},
        {molfile_head,
         "error: Molfile is more than 1000 characters - this looks like an invalid "
         "SD record."},
        {molfile_head + "M  END\n> <a>\n1\n",
         "error: Data items are more than 1000 characters - this looks like an invalid SD "
         "record."},
    };
    for (const auto& [head, first_error] : sources) {
        std::uint64_t given = 0;
        TSDFileReader reader(limit);
        reader.OpenLines(TextLineReader::from_chunks([&, head = head] {
                             const std::string chunk = given == 0 ? head + returns : returns;
                             given += chunk.size();
                             return chunk;
                         }),
                         "endless");
        for (int call = 0; call < 3; ++call) {
            const std::uint64_t before = given;
            const std::string outcome = next_outcome(reader);
            if (call == 0) {
                EXPECT_EQ(outcome, first_error);
            }
            EXPECT_TRUE(outcome.starts_with("error: ")) << call;
            EXPECT_LE(given - before, 16 * limit) << head << call;
        }
    }
}

}  // namespace
}  // namespace quorvane::client
