/*
 * Tests the SD file writer by writing into a temporary folder and reading the result back, both as
 * bytes and through a small SD parser. The parser splits the text at CR LF and sorts the lines of
 * each record into molfile lines and data items. It fails the test on a line without CR LF, or on
 * a stray line after a data item. The tests cover the record layout, replacement of an older file,
 * locale-free numbers, refusal of fields that would break a record, and a writer dropped without
 * Close.
 */
#include "clients/admin/sd_file_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <filesystem>

#include "clients/admin/admin_test_support.h"

namespace quorvane::admin {
namespace {

using test::client_error_of;
using test::file_text;
using test::TempFolder;
using test::write_file;

// With CR LF inside, as the writer writes lines inside a molfile as they are.
const std::string kMolfile =
    "Ethanol\r\n  test\r\n\r\n  3  2  0  0  0  0  0  0  0  0999 V2000\r\n"
    "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\r\n"
    "    1.2990    0.7500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\r\n"
    "    2.5981    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\r\n"
    "  1  2  1  0\r\n  2  3  1  0\r\nM  END";

// The records as an SD reader sees them: per record the molfile lines and the data items.
struct ParsedRecord {
    // Every line of the record before its first data item, in order.
    std::vector<std::string> molfile_lines;
    // Item name and value pairs in file order; a value spread over several lines is joined without
    // separators.
    std::vector<std::pair<std::string, std::string>> fields;
};

std::vector<ParsedRecord> parse_sd(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        // The last line must end in CR LF too; text after the final CR LF fails the test and is
        // dropped.
        EXPECT_NE(end, std::string::npos) << "line without CR LF at " << start;
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    // Starts with one open record; each "$$$$" closes it and opens the next, so a well-ended file
    // leaves an empty last record.
    std::vector<ParsedRecord> records(1);
    bool in_data = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line == "$$$$") {
            records.emplace_back();
            in_data = false;
        } else if (line.rfind(">  <", 0) == 0) {
            in_data = true;
            // The name runs from after ">  <" up to the next ">"; for ">  <NAME>" that is "NAME".
            const std::string name = line.substr(4, line.find('>', 4) - 4);
            std::string value;
            // Value lines are gathered up to the first empty line; for an empty value the loop
            // takes nothing, and the index moves straight onto that empty line.
            while (i + 1 < lines.size() && !lines[i + 1].empty())
                value += lines[++i];
            ++i;  // the empty line that ends the item
            records.back().fields.emplace_back(name, value);
        } else {
            // A line after a data item that is neither a header nor "$$$$" would not belong to any
            // item.
            EXPECT_FALSE(in_data) << "stray line " << line;
            records.back().molfile_lines.push_back(line);
        }
    }
    // The record opened by the last "$$$$" must be empty, meaning the file ends right after a
    // record end; it is then dropped.
    EXPECT_TRUE(records.back().molfile_lines.empty() && records.back().fields.empty());
    records.pop_back();
    return records;
}

TEST(SDFileWriter, WritesRecordsThatReadBackWithCrLfLines) {
    TempFolder folder;
    const std::string path = folder / "out.sdf";
    // The old text is longer than nothing and ends in a bare LF, so any of it left behind after
    // the replacement would show in the checks.
    write_file(path, "an older, longer file that must be replaced entirely\n");
    TSDFileWriter writer(path);
    // Extra CR and LF characters after the molfile must collapse into a single line end.
    writer.WriteMolfile(kMolfile + "\r\n\n\r\n");
    writer.WriteField("NAME", "Ethanol");
    writer.WriteField("COMMENTS", "");
    writer.EndRecord();
    writer.WriteMolfile(kMolfile);
    writer.WriteField("MW", 46.069);
    writer.EndRecord();
    // Nothing is in place before the close.
    EXPECT_EQ(file_text(path), "an older, longer file that must be replaced entirely\n");
    writer.Close();

    const std::string text = file_text(path);
    // The exact bytes of a data item: header, value, empty line; an empty value gives two lines.
    EXPECT_NE(text.find("M  END\r\n>  <NAME>\r\nEthanol\r\n\r\n>  <COMMENTS>\r\n\r\n$$$$\r\n"),
              std::string::npos)
        << text;
    const auto records = parse_sd(text);
    ASSERT_EQ(records.size(), 2u);
    // kMolfile splits into 10 lines: name, program line, empty comment line, counts line, three
    // atom lines, two bond lines and "M  END".
    EXPECT_EQ(records[0].molfile_lines.size(), 10u);
    EXPECT_EQ(records[0].molfile_lines.back(), "M  END");
    EXPECT_EQ(records[0].fields, (std::vector<std::pair<std::string, std::string>>{
                                     {"NAME", "Ethanol"}, {"COMMENTS", ""}}));
    EXPECT_EQ(records[1].fields,
              (std::vector<std::pair<std::string, std::string>>{{"MW", "46.069"}}));
    // The first entry of the folder is the renamed target, not a leftover temporary name.
    EXPECT_EQ(std::filesystem::directory_iterator(folder.path())->path().filename(), "out.sdf");
}

TEST(SDFileWriter, NumbersIgnoreTheLocale) {
    TempFolder folder;
    // setlocale with a null name only reads the current locale; the name is copied because the
    // next call may overwrite the returned text.
    const char* before = std::setlocale(LC_ALL, nullptr);
    const std::string saved = before != nullptr ? before : "C";
    // If that locale is not installed, the call leaves the locale as it was, and the expected text
    // is the same either way.
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // when installed, its decimal mark is a comma
    {
        TSDFileWriter writer(folder / "n.sdf");
        writer.WriteField("MW", 0.1);
        writer.WriteField("DELTA", -1e-7);
        writer.Close();
    }
    std::setlocale(LC_ALL, saved.c_str());
    // 0.1 comes out as "0.1" and -1e-7 as "-1e-07", both with a full stop.
    EXPECT_EQ(file_text(folder / "n.sdf"), ">  <MW>\r\n0.1\r\n\r\n>  <DELTA>\r\n-1e-07\r\n\r\n");
}

TEST(SDFileWriter, RefusesFieldsThatWouldBreakTheRecord) {
    TempFolder folder;
    const std::string path = folder / "out.sdf";
    TSDFileWriter writer(path);
    // A valid item written before the refusals; after Close the file must hold it alone.
    writer.WriteField("NAME", "kept");
    // Values with an LF, a CR, "$$$$" on its own and inside text; names with an LF, an empty name
    // and one holding ">".
    const std::vector<std::pair<std::string, std::string>> bad = {{"COMMENTS", "two\nlines"},
                                                                  {"COMMENTS", "cr\rhere"},
                                                                  {"COMMENTS", "$$$$"},
                                                                  {"COMMENTS", "a $$$$ b"},
                                                                  {"NA\nME", "x"},
                                                                  {"", "x"},
                                                                  {"A>B", "x"}};
    for (const auto& [name, value] : bad) {
        EXPECT_FALSE(client_error_of([&] { writer.WriteField(name, value); }).empty())
            << name << " / " << value;
    }
    writer.Close();
    // Nothing from the refused calls reached the file, and the writer still closed normally after
    // them.
    EXPECT_EQ(file_text(path), ">  <NAME>\r\nkept\r\n\r\n");
}

TEST(SDFileWriter, AWriterLeftWithoutCloseKeepsTheOldFileAndLeavesNoTemporaryFile) {
    TempFolder folder;
    const std::string path = folder / "out.sdf";
    write_file(path, "old");
    {
        TSDFileWriter writer(path);
        // Leaving the block destroys the writer without a Close.
        writer.WriteMolfile(kMolfile);
    }
    EXPECT_EQ(file_text(path), "old");
    // Only the old file remains, so the temporary file was unlinked.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
    // A target inside a folder that does not exist makes mkstemp fail, and the constructor throws.
    EXPECT_FALSE(client_error_of([&] { TSDFileWriter(folder / "missing/out.sdf"); }).empty());
}

}  // namespace
}  // namespace quorvane::admin
