/*
 * Tests SDFileWriter in a fresh temporary folder per test, reading results back as raw bytes and
 * through TSDFileReader. The tests cover exact CR LF output and replacement on Close, locale-free
 * numbers, a table of accepted and refused items, refused molfiles and call orders, the length
 * limit, leftover temporary files, a writer dropped without Close, and a filling disk. error_of
 * turns a call into its SDFileWriterError message, or empty text when nothing was thrown, so each
 * refusal is compared as exact text.
 */
#include "clients/shared/sd_file_writer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "clients/shared/sd_file_reader.h"
#include "testlib/folder_names.h"
#include "testlib/small_file_system.h"

namespace quorvane::client {
namespace {

namespace fs = std::filesystem;

// With CR LF inside and several line breaks at the end, as molfiles come from the clipboard.
const std::string kMolfile =
    "Ethanol\r\n  test\r\n\r\n  3  2  0  0  0  0  0  0  0  0999 V2000\r\n"
    "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\r\n"
    "    1.2990    0.7500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\r\n"
    "    2.5981    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\r\n"
    "  1  2  1  0\r\n  2  3  1  0\r\nM  END\r\n\n\r\n";
// The last five characters are "\r\n\n\r\n", so this ends in "M  END" with no break, and the
// expected outputs add the single "\r\n" the writer writes.
const std::string kWrittenMolfile = kMolfile.substr(0, kMolfile.size() - 5);
// LF-only line ends and one atom, for tests that need a valid but small record.
const std::string kSmallMolfile =
    "w\n  test\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\nM  END\n";

class SDFileWriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array; each test
        // gets its own folder.
        char pattern[] = "/tmp/sd_file_writer_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    static std::string file_text(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void write_file(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }
    // Exceptions of other types pass through and fail the test.
    static std::string error_of(const std::function<void()>& action) {
        try {
            action();
        } catch (const SDFileWriterError& error) {
            return error.what();
        }
        return "";
    }

    fs::path folder_;
};

TEST_F(SDFileWriterTest, WritesRecordsAsCrLfLinesAndPutsThemInPlaceOnClose) {
    const std::string file = path("out.sdf");
    // A longer old file would show a leftover tail if the new text were written over it in place.
    write_file(file, "an older, longer file that must be replaced entirely\n");
    SDFileWriter writer(file);
    writer.WriteMolfile(kMolfile);
    writer.WriteField("NAME", "Ethanol");
    writer.WriteField("COMMENTS", "");
    writer.EndRecord();
    writer.WriteMolfile(kMolfile);
    writer.WriteField("MW", 46.069);
    writer.EndRecord();
    // Nothing is in place before the close.
    EXPECT_EQ(file_text(file), "an older, longer file that must be replaced entirely\n");
    writer.Close();
    // A second Close on a closed writer does nothing.
    writer.Close();
    // A molfile ends with one line break; an empty value gives the header and one empty line.
    EXPECT_EQ(file_text(file), kWrittenMolfile + "\r\n>  <NAME>\r\nEthanol\r\n\r\n" +
                                   ">  <COMMENTS>\r\n\r\n$$$$\r\n" + kWrittenMolfile +
                                   "\r\n>  <MW>\r\n46.069\r\n\r\n$$$$\r\n");
    // Only the target is in the folder, so no temporary file stays behind after Close.
    EXPECT_EQ(test::folder_names(folder_), std::vector<std::string>{"out.sdf"});
}

TEST_F(SDFileWriterTest, NumbersIgnoreTheLocale) {
    // The name is copied because a later setlocale call may overwrite the returned string.
    const char* before = std::setlocale(LC_ALL, nullptr);
    const std::string saved = before != nullptr ? before : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // when installed, its decimal mark is a comma
    {
        SDFileWriter writer(path("n.sdf"));
        writer.WriteMolfile(kSmallMolfile);
        writer.WriteField("MW", 0.1);
        writer.WriteField("DELTA", -1e-7);
        writer.Close();
    }
    // Restored before the check, so later tests run in the locale they started with.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_TRUE(
        file_text(path("n.sdf"))
            .ends_with("M  END\r\n>  <MW>\r\n0.1\r\n\r\n>  <DELTA>\r\n-1e-07\r\n\r\n$$$$\r\n"));
}

// Every item the writer takes, the reader gives back as it was written; every other is refused
// with a reason, and the file keeps only what was taken.
TEST_F(SDFileWriterTest, ItemsReadBackExactlyOrAreRefused) {
    struct Case {
        std::string name;
        std::string value;
        std::string refusal;  // empty: written
    };
    // Order matters: "PLAIN" is refused only because "plain" was written earlier in the same
    // record, and "$$$$" as a name or "M  END" as a value are accepted because only whole values
    // and molfile lines are compared.
    const std::vector<Case> cases = {
        {"plain", "value", ""},
        {"two  blanks inside", " value with blanks at both ends ", ""},
        {" blank first", "x", ""},
        {"blank last ", "x", ""},
        {"<less<than", "a < b", ""},
        {"caf\xC3\xA9 \xE2\x82\xAC", "na\xC3\xAFve \xF0\x9F\x98\x80", ""},
        {"$$$$", "> <not a label>", ""},
        {"tab\there", "M  END", ""},
        {"empty value", "", ""},
        {"", "x", "An SD field name must not be empty."},
        {"IC50>10", "x", "The SD field name \"IC50>10\" holds a \">\", which ends a name."},
        {"PLAIN", "x",
         "The SD field name \"PLAIN\" is already in the record (names are compared without "
         "regard to case)."},
        {"two\nlines", "x", "The SD field name \"two\nlines\" holds a line break or a Ctrl-Z."},
        {"multi-line", "first\nsecond",
         "The value of the SD field \"multi-line\" holds a line break or a Ctrl-Z."},
        {"cr", "a\rb", "The value of the SD field \"cr\" holds a line break or a Ctrl-Z."},
        {"ctrl-z", "a\x1a", "The value of the SD field \"ctrl-z\" holds a line break or a Ctrl-Z."},
        {"end", "$$$$", "The value of the SD field \"end\" is \"$$$$\", which ends a record."},
        {"latin-1", "caf\xE9",
         "The value of the SD field \"latin-1\" is not UTF-8 text (or holds a NUL character)."},
        {"nul", std::string("a\0b", 3),
         "The value of the SD field \"nul\" is not UTF-8 text (or holds a NUL character)."},
        {std::string("n\0ul", 4), "x",
         "An SD field name is not UTF-8 text (or holds a NUL character)."},
        {"caf\xE9", "x", "An SD field name is not UTF-8 text (or holds a NUL character)."},
    };
    const std::string file = path("items.sdf");
    SDFileWriter writer(file);
    writer.WriteMolfile(kMolfile);
    // All cases go into one record, so each refused item must leave nothing the reader or a later
    // case could see.
    for (const Case& c : cases) {
        EXPECT_EQ(error_of([&] { writer.WriteField(c.name, c.value); }), c.refusal) << c.name;
    }
    writer.Close();

    TSDFileReader reader;
    reader.OpenFile(file);
    ASSERT_TRUE(reader.NextRecord());
    // The reader gives the molfile back with CR LF after its "M  END".
    EXPECT_EQ(reader.Molfile(), kWrittenMolfile + "\r\n");
    std::vector<SDField> written;
    for (const Case& c : cases) {
        // An empty value reads back as the empty text but is absent from Fields, so only accepted
        // items with a value are expected there, in writing order.
        if (c.refusal.empty()) {
            EXPECT_EQ(reader.GetField(c.name), c.value) << c.name;
            if (!c.value.empty()) {
                written.push_back({c.name, c.value});
            }
        }
    }
    ASSERT_EQ(reader.Fields().size(), written.size());
    for (std::size_t k = 0; k < written.size(); ++k) {
        EXPECT_EQ(reader.Fields()[k].name, written[k].name);
        EXPECT_EQ(reader.Fields()[k].value, written[k].value);
    }
    EXPECT_FALSE(reader.NextRecord());
}

TEST_F(SDFileWriterTest, RefusesMolfilesAndOrdersTheReaderCouldNotFollow) {
    // 39 characters with "V2000" at offset 34, the shortest line is_counts_line accepts.
    const std::string counts = "  0  0  0  0  0  0  0  0  0  0999 V2000";
    const std::string what = "The molfile of an SD record";
    const std::vector<std::pair<std::string, std::string>> molfiles = {
        {"a\nb\nc\nM  END\n",
         what + " has no counts line (\"V2000\" or \"V3000\") as its fourth line."},
        {"a\nb\nc\n" + counts + "\n", what + " does not end with the line \"M  END\"."},
        {"a\nb\nc\n" + counts + "\nM  END\nM  END\n", what + " goes on after its line \"M  END\"."},
        {"a\n$$$$\nc\n" + counts + "\nM  END\n", what + " holds a line \"$$$$\"."},
        {"a\rb\nb\nc\n" + counts + "\nM  END\n",
         what + ", line 1, holds a line break or a Ctrl-Z."},
        {"caf\xE9\nb\nc\n" + counts + "\nM  END\n",
         what + ", line 1, is not UTF-8 text (or holds a NUL character)."},
    };
    const std::string file = path("order.sdf");
    SDFileWriter writer(file);
    const std::string no_molfile = "An SD record begins with its molfile: ";
    // Before any molfile, neither an item nor the end of a record is accepted.
    EXPECT_EQ(error_of([&] { writer.WriteField("a", "1"); }),
              no_molfile + "a data item needs a molfile before it.");
    EXPECT_EQ(error_of([&] { writer.EndRecord(); }),
              no_molfile + "the end of a record needs a molfile before it.");
    // Refused molfiles write nothing, so the file later holds only the two records below.
    for (const auto& [molfile, refusal] : molfiles) {
        EXPECT_EQ(error_of([&] { writer.WriteMolfile(molfile); }), refusal) << molfile;
    }
    // A molfile that starts a record ends the unfinished one, as Close does.
    writer.WriteMolfile(kSmallMolfile);
    writer.WriteField("a", "1");
    writer.WriteMolfile(kSmallMolfile);
    // The second record accepts the name "a" again because the new molfile cleared the names.
    writer.WriteField("a", "2");
    writer.Close();
    // After Close, a write reports the closed file by name.
    EXPECT_EQ(error_of([&] { writer.WriteMolfile(kSmallMolfile); }),
              "The SD file \"" + file + "\" is already closed.");

    TSDFileReader reader;
    reader.OpenFile(file);
    for (const char* value : {"1", "2"}) {
        ASSERT_TRUE(reader.NextRecord());
        EXPECT_EQ(reader.GetField("a"), value);
    }
    EXPECT_FALSE(reader.NextRecord());
}

// What the reader takes in one record bounds what the writer writes in one.
TEST_F(SDFileWriterTest, RefusesItemsLongerThanTheReaderTakes) {
    const std::size_t limit = TSDFileReader::max_part_length;
    SDFileWriter writer(path("long.sdf"));
    writer.WriteMolfile(kSmallMolfile);
    // A single value one character over the limit is refused by its own length, before the
    // record's total is counted.
    EXPECT_EQ(error_of([&] { writer.WriteField("a", std::string(limit + 1, 'x')); }),
              "The value of the SD field \"a\" is longer than 10000000 characters.");
    // ">  <a>", the value, the empty line and "$$$$", each with two for its line end.
    const std::size_t fits = limit - (7 + 2) - 2 - 2 - (4 + 2);
    // This value leaves the record within the limit, and any further item, such as "b" with "y" at
    // 13 characters, pushes the total past it.
    writer.WriteField("a", std::string(fits, 'x'));
    EXPECT_EQ(error_of([&] { writer.WriteField("b", "y"); }),
              "The data items of the SD record are longer than 10000000 characters.");
    writer.Close();
    TSDFileReader reader;
    reader.OpenFile(path("long.sdf"));
    ASSERT_TRUE(reader.NextRecord());
    EXPECT_EQ(reader.GetField("a").size(), fits);
}

// An export cut short, by a crash or the user, leaves files behind; none blocks the next.
TEST_F(SDFileWriterTest, LeftoverTemporaryFilesNeverBlockAnExport) {
    const std::string file = path("stale.sdf");
    write_file(file, "old");
    // The stray ".part" file must neither stop the export nor be removed.
    write_file(file + ".part", "left by an older version");
    // Two passes, so the second writer starts after the first's Close has replaced the file.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SDFileWriter writer(file);
        writer.WriteMolfile(kSmallMolfile);
        writer.Close();
    }
    EXPECT_TRUE(file_text(file).ends_with("$$$$\r\n"));
    // Only the target and the stray file remain; neither pass leaves a temporary file.
    EXPECT_EQ(test::folder_names(folder_),
              (std::vector<std::string>{"stale.sdf", "stale.sdf.part"}));
}

TEST_F(SDFileWriterTest, AWriterLeftWithoutCloseKeepsTheOldFileAndLeavesNoTemporaryFile) {
    const std::string file = path("out.sdf");
    write_file(file, "old");
    {
        // Destroyed without Close, after a molfile was written.
        SDFileWriter writer(file);
        writer.WriteMolfile(kMolfile);
    }
    EXPECT_EQ(file_text(file), "old");
    EXPECT_EQ(test::folder_names(folder_), std::vector<std::string>{"out.sdf"});
    // The missing folder makes the constructor throw, and the ReplacingFile reason comes through
    // unchanged.
    EXPECT_EQ(error_of([&] { SDFileWriter(path("missing/out.sdf")); }),
              "Cannot write the file \"" + path("missing/out.sdf") +
                  "\": no temporary file can be made in its folder \"" + path("missing") +
                  "\" (No such file or directory).");
}

// A molfile of a protein's size (about 6.5 kB), larger than a stdio buffer.
std::string protein_sized_molfile() {
    constexpr int kAtoms = 95;
    // The counts field is three characters wide, so a count below 100 gets a leading blank: " 95".
    std::string molfile = "protein\n  test\n\n" + std::string(kAtoms < 100 ? " " : "") +
                          std::to_string(kAtoms) + "  0  0  0  0  0  0  0  0  0999 V2000\n";
    for (int k = 0; k < kAtoms; ++k) {
        molfile += "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n";
    }
    return molfile + "M  END\n";
}

// An export of 100 records over a complete SD file on a disk with about 100 kB free: the
// writes fail from some record on, and so does Close, which leaves the complete file as it
// was, also when the disk was full from the start.
TEST_F(SDFileWriterTest, AnExportOnAFillingDiskFailsAndKeepsTheOldFile) {
    test::SmallFileSystem disk;
    const std::string why = disk.Mount(256);
    // Mount gives a reason when no small file system can be made, and the test is then skipped.
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string molfile = protein_sized_molfile();
    const std::string file = disk.Path("complete.sdf");
    std::string old;
    // The old file is written directly with LF endings; only its bytes matter, compared below.
    for (int k = 0; k < 22; ++k) {
        old += molfile + ">  <ID>\nrecord " + std::to_string(k) + "\n\n$$$$\n";
    }
    write_file(file, old);
    for (const bool full_from_the_start : {false, true}) {
        // The second pass fills the disk before the writer is made, the case of a disk full from
        // the start.
        if (full_from_the_start) {
            disk.Fill("filler");
        }
        SDFileWriter writer(file);
        int failed_calls = 0;
        for (int k = 0; k < 100; ++k) {
            // The three calls of one record share one error_of, so a record counts once however
            // many of its calls fail.
            failed_calls += error_of([&] {
                                writer.WriteMolfile(molfile);
                                writer.WriteField("ID", "record " + std::to_string(k));
                                writer.EndRecord();
                            }).empty()
                                ? 0
                                : 1;
        }
        EXPECT_GT(failed_calls, 0);
        // Close reports the first failure's reason even after later calls failed too.
        EXPECT_EQ(error_of([&] { writer.Close(); }),
                  "Cannot write the file \"" + file + "\": No space left on device");
        const std::string kept = file_text(file);
        // Compared with == and reported by sizes, so a failure does not print kilobytes of text.
        EXPECT_TRUE(kept == old) << kept.size() << " bytes in place of " << old.size();
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(disk.Folder())) {
            names.push_back(entry.path().filename().string());
        }
        // directory_iterator gives no set order, so the names are sorted before comparing.
        std::sort(names.begin(), names.end());
        const std::vector<std::string> expected =
            full_from_the_start ? std::vector<std::string>{"complete.sdf", "filler"}
                                : std::vector<std::string>{"complete.sdf"};
        // No temporary file is left on the disk after the failed export.
        EXPECT_EQ(names, expected);
    }
}

}  // namespace
}  // namespace quorvane::client
