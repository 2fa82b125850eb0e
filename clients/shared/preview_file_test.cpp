/*
 * Tests the preview file's parsing, text building, reading and writing. The plain tests feed
 * ParsePreviewFile and PreviewFileText strings directly. The fixture tests use a fresh temporary
 * folder for each test and check the files on disk: round trips, the exact error messages, CR LF
 * pairs split across the reader's 64 KiB chunks, and a reader running alongside a writer that must
 * only ever see a whole old or new file.
 */
#include "clients/shared/preview_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "clients/shared/replacing_file.h"
#include "testlib/file_text.h"
#include "testlib/folder_names.h"

namespace quorvane::client {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// ParsePreviewFile uses this name only in its messages, which is why the expected texts read
// "p.preview". The fixture tests also use it as the file name.
const std::string name = "p.preview";

// Binary mode keeps CR and LF bytes as given. The temporary stream is flushed and closed at the
// end of the statement.
void put_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Each test writes its files into a new folder of its own, removed afterwards.
class PreviewFileFolderTest : public ::testing::Test {
  protected:
    // mkdtemp makes the folder and replaces the XXXXXX in the buffer itself, which is why
    // pattern.data() is passed. A null result means no folder was made, and the ASSERT then ends
    // the test.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vantrel_preview_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        // With an error_code, remove_all reports a failure there instead of throwing, so leftover
        // files cannot fail a test.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    std::string path(const std::string& file) const { return (folder_ / file).string(); }
    fs::path folder_;
};

TEST(PreviewFileTest, ReadsTheFiveLinesWhateverTheirLineEnds) {
    RenderInfoPreviewFile three_letter;
    three_letter.Info = "Oxytocin";
    three_letter.SequenceRenderInfo = ":SEQ:";
    three_letter.MoleculeRenderInfo = ":MOL:";
    RenderInfoPreviewFile one_letter = three_letter;
    one_letter.SequenceOneLetterCodes = true;
    one_letter.MoleculeOneLetterCodes = true;
    RenderInfoPreviewFile message_only;
    message_only.Info = "ProteinError: bad residue";

    struct Case {
        const char* what;
        std::string text;
        RenderInfoPreviewFile preview;
    };
    // In these cases an empty flag or one such as " 0" or "00" is not exactly "0", so it means
    // three-letter codes. A last line without a line end still counts as the fifth line. Bytes
    // after the fifth line are not checked as UTF-8.
    const std::vector<Case> cases = {
        {"CR LF, flags -1", "Oxytocin\r\n:SEQ:\r\n-1\r\n:MOL:\r\n-1\r\n", three_letter},
        {"LF alone, flags 0", "Oxytocin\n:SEQ:\n0\n:MOL:\n0\n", one_letter},
        {"CR alone", "Oxytocin\r:SEQ:\r0\r:MOL:\r0\r", one_letter},
        {"mixed, no line end at the end", "Oxytocin\r\n:SEQ:\n0\r:MOL:\r\n0", one_letter},
        {"empty flags mean three-letter codes", "Oxytocin\r\n:SEQ:\r\n\r\n:MOL:\r\n\r\n",
         three_letter},
        {"only exactly 0 means one-letter codes", "Oxytocin\n:SEQ:\n 0\n:MOL:\n00\n", three_letter},
        {"anything after the fifth line is ignored",
         "Oxytocin\n:SEQ:\n0\n:MOL:\n0\nmore\n\xff\xfe\0binary", one_letter},
        {"a message without pictures", "ProteinError: bad residue\r\n\r\n\r\n\r\n\r\n",
         message_only},
    };
    for (const Case& c : cases) {
        // The defaulted operator== compares all five fields, and c.what labels the case that
        // fails.
        EXPECT_EQ(ParsePreviewFile(c.text, name), c.preview) << c.what;
    }
    EXPECT_TRUE(three_letter.HasPictures());
    EXPECT_FALSE(message_only.HasPictures());
}

TEST(PreviewFileTest, RefusesWhatIsNoPreviewFile) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::string too_few = "No rendering info in file p.preview (expected 5 lines).";
    // "\r\n\r\n\r\n\r\n" is four empty lines: a line end at the very end opens no fifth line. The
    // s suffix on the last case keeps its NUL; built from the plain literal, the string would stop
    // before it. A lone \xC3 is a lead byte with no continuation byte.
    const std::vector<Case> cases = {
        {"", too_few},
        {"Oxytocin", too_few},
        {"Oxytocin\r\n:SEQ:\r\n-1\r\n:MOL:\r\n", too_few},  // four lines
        {"\r\n\r\n\r\n\r\n", too_few},                      // four empty lines
        {"Oxytocin\n:SEQ:\n\xC3\n:MOL:\n0\n",
         "No rendering info in file p.preview (line 3 is not UTF-8 text)."},
        {"Oxyt\xE9"
         "cin\n:SEQ:\n0\n:MOL:\n0\n",  // Latin-1
         "No rendering info in file p.preview (line 1 is not UTF-8 text)."},
        {"Oxytocin\n:SEQ:\n0\n:M\0L:\n0\n"s,
         "No rendering info in file p.preview (line 4 is not UTF-8 text)."},
    };
    for (const Case& c : cases) {
        // If nothing is thrown, ADD_FAILURE records it. Otherwise the catch compares the whole
        // message.
        try {
            ParsePreviewFile(c.text, name);
            ADD_FAILURE() << "read: " << c.message;
        } catch (const PreviewFileError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(PreviewFileTest, WritesFiveLinesWithMinusOneForThreeLetterCodes) {
    RenderInfoPreviewFile preview;
    preview.Info = "Oxytocin";
    preview.SequenceRenderInfo = ":SEQ:";
    preview.MoleculeRenderInfo = ":MOL:";
    // Flags that are false are written as -1. Setting MoleculeOneLetterCodes changes only the
    // fifth line, to 0.
    EXPECT_EQ(PreviewFileText(preview), "Oxytocin\r\n:SEQ:\r\n-1\r\n:MOL:\r\n-1\r\n");
    preview.MoleculeOneLetterCodes = true;
    EXPECT_EQ(PreviewFileText(preview), "Oxytocin\r\n:SEQ:\r\n-1\r\n:MOL:\r\n0\r\n");
    EXPECT_EQ(MessagePreviewFileText("ProteinError: bad residue"),
              "ProteinError: bad residue\r\n\r\n\r\n\r\n\r\n");
}

TEST(PreviewFileTest, LineBreaksInTheInformationBecomeBlanks) {
    RenderInfoPreviewFile preview;
    preview.Info = "Oxytocin\r\ncyclic\nnonapeptide\ramide\r\n";
    preview.SequenceRenderInfo = ":SEQ:";
    preview.MoleculeRenderInfo = ":MOL:";
    preview.SequenceOneLetterCodes = true;
    const RenderInfoPreviewFile read = ParsePreviewFile(PreviewFileText(preview), name);
    // CR LF, a lone LF and a lone CR each become one blank, and the trailing CR LF becomes a
    // trailing blank. So the five lines survive and Info reads back flattened.
    EXPECT_EQ(read.Info, "Oxytocin cyclic nonapeptide amide ");
    EXPECT_EQ(read.SequenceRenderInfo, ":SEQ:");
    EXPECT_TRUE(read.SequenceOneLetterCodes);
    EXPECT_EQ(read.MoleculeRenderInfo, ":MOL:");
    EXPECT_FALSE(read.MoleculeOneLetterCodes);

    const RenderInfoPreviewFile message =
        ParsePreviewFile(MessagePreviewFileText("Reading from 'x', line 2:\nbad\r\n"), name);
    // "2:\nbad\r\n" becomes "2: bad ", and the four empty lines that follow leave both render
    // infos empty.
    EXPECT_EQ(message.Info, "Reading from 'x', line 2: bad ");
    EXPECT_FALSE(message.HasPictures());
}

TEST(PreviewFileTest, RefusesToWriteRenderInfoOverSeveralLines) {
    RenderInfoPreviewFile preview;
    preview.SequenceRenderInfo = ":SEQ:\n:MORE:";
    EXPECT_THROW(PreviewFileText(preview), PreviewFileError);
    preview.SequenceRenderInfo = ":SEQ:";
    // A lone CR is also a line break, and the message names which render info held it.
    preview.MoleculeRenderInfo = ":MOL:\r";
    try {
        PreviewFileText(preview);
        ADD_FAILURE() << "written";
    } catch (const PreviewFileError& error) {
        EXPECT_STREQ(error.what(),
                     "The molecule render info holds a line break, which a preview file cannot.");
    }
}

// Files written by the core library's render info as the spreadsheet server writes them.
TEST(PreviewFileTest, ReadsAndRewritesTheServersFiles) {
    // The testdata path is relative, so the test must run from the folder that holds testdata.
    const RenderInfoPreviewFile oxytocin = ReadPreviewFile("testdata/oxytocin.preview");
    EXPECT_EQ(oxytocin.Info, "Oxytocin, cyclic disulfide");
    EXPECT_TRUE(oxytocin.SequenceRenderInfo.starts_with(":QVN_SEQ_RNDR_INFO_V1:"));
    EXPECT_TRUE(oxytocin.SequenceRenderInfo.ends_with(":ED"));
    EXPECT_FALSE(oxytocin.SequenceOneLetterCodes);
    EXPECT_TRUE(oxytocin.MoleculeRenderInfo.starts_with(":QVN_MOL_RNDR_INFO_V2:"));
    EXPECT_TRUE(oxytocin.MoleculeOneLetterCodes);
    // Rewriting gives back the server's file byte for byte: the same CR LF line ends and the same
    // -1 and 0 flags.
    EXPECT_EQ(PreviewFileText(oxytocin), quorvane::test::file_text("testdata/oxytocin.preview"));

    const RenderInfoPreviewFile failure = ReadPreviewFile("testdata/failure.preview");
    EXPECT_FALSE(failure.HasPictures());
    EXPECT_TRUE(failure.Info.find("NoSuchModification") != std::string::npos) << failure.Info;
    EXPECT_FALSE(failure.Info.starts_with("class "));
    // A message-only file is rebuilt exactly from its Info line.
    EXPECT_EQ(MessagePreviewFileText(failure.Info),
              quorvane::test::file_text("testdata/failure.preview"));
}

TEST_F(PreviewFileFolderTest, WrittenFileReadsBackAndLeavesNothingElse) {
    RenderInfoPreviewFile preview;
    preview.Info = "Insulin \xCE\xB1 chain";  // UTF-8 alpha
    preview.SequenceRenderInfo = ":SEQ:";
    preview.MoleculeRenderInfo = ":MOL:";
    preview.SequenceOneLetterCodes = true;
    // An existing file is put there first, so the write must replace it.
    put_file(path(name), "an older preview, replaced\n");
    WritePreviewFile(path(name), PreviewFileText(preview));
    EXPECT_EQ(ReadPreviewFile(path(name)), preview);
    // Only the file itself remains, so the write left no temporary file behind.
    EXPECT_EQ(test::folder_names(folder_), std::vector<std::string>{name});
}

TEST_F(PreviewFileFolderTest, FailedWriteNamesTheFileAndLeavesNoTemporaryFile) {
    // A folder where the file should be is no file to replace.
    fs::create_directory(path(name));
    try {
        WritePreviewFile(path(name), MessagePreviewFileText("x"));
        ADD_FAILURE() << "written over a folder";
    } catch (const ReplacingFileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot write the file \"" + path(name) +
                      "\": it is a folder, not a regular file, and is left as it is.");
    }
    // The folder is still there and still alone: the failed write made and left nothing.
    EXPECT_EQ(test::folder_names(folder_), std::vector<std::string>{name});
    EXPECT_TRUE(fs::is_directory(path(name)));

    try {
        // With its parent folder missing, the error names the folder in which the temporary file
        // could not be made.
        WritePreviewFile(path("missing/p.preview"), MessagePreviewFileText("x"));
        ADD_FAILURE() << "written into a missing folder";
    } catch (const ReplacingFileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot write the file \"" + path("missing/p.preview") +
                      "\": no temporary file can be made in its folder \"" + path("missing") +
                      "\" (No such file or directory).");
    }
}

TEST_F(PreviewFileFolderTest, UnreadableFilesNameTheFileAndTheReason) {
    try {
        ReadPreviewFile(path("none.preview"));
        ADD_FAILURE() << "read a missing file";
    } catch (const std::system_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open \"" + path("none.preview") + "\": No such file or directory");
    }
    try {
        ReadPreviewFile(folder_.string());
        ADD_FAILURE() << "read a folder";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open \"" + folder_.string() + "\": it is not a regular file.");
    }
    // Four lines, each ended by CR LF, make only four lines, so this is refused like a short
    // string.
    put_file(path("four.preview"), "a\r\nb\r\n-1\r\nd\r\n");
    try {
        ReadPreviewFile(path("four.preview"));
        ADD_FAILURE() << "read four lines";
    } catch (const PreviewFileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "No rendering info in file " + path("four.preview") + " (expected 5 lines).");
    }
}

TEST_F(PreviewFileFolderTest, LineEndsSplitAcrossTheReadersChunksCountOnce) {
    // The file is read in chunks of 64 KiB. The first line's CR ends the first chunk and its LF
    // starts the second; the fourth line ends with the third chunk, the fifth is in the fourth.
    // Counted as two line ends, the CR LF would stop the reading before the fifth line.
    const std::string first(65535, 'a');
    // Chunk 1 is 65535 'a' and the CR. Chunk 2 is the LF, "b\r\n", "0\r\n" and the first 65529 'm'
    // (7 + 65529 = 65536 bytes). Chunk 3 is the other 65534 'm' and CR LF, ending exactly on its
    // boundary. The last 3 bytes are "0\r\n".
    const std::string fourth(131063, 'm');
    put_file(path(name), first + "\r\nb\r\n0\r\n" + fourth + "\r\n0\r\n");
    // This guards the layout traced above: if the file is not 196611 bytes, the line ends would
    // not fall on the chunk boundaries.
    ASSERT_EQ(fs::file_size(path(name)), 3 * 65536 + 3);
    const RenderInfoPreviewFile read = ReadPreviewFile(path(name));
    EXPECT_EQ(read.Info, first);
    EXPECT_EQ(read.SequenceRenderInfo, "b");
    EXPECT_TRUE(read.SequenceOneLetterCodes);
    EXPECT_EQ(read.MoleculeRenderInfo, fourth);
    EXPECT_TRUE(read.MoleculeOneLetterCodes);
}

// The window may reload while the server writes: it sees the old file or the new one whole.
TEST_F(PreviewFileFolderTest, ReaderNeverSeesHalfAFile) {
    RenderInfoPreviewFile a;
    a.Info = "A";
    // With 100000 bytes in each render info the file spans several 64 KiB reads, so a torn file
    // would show up as wrong sizes.
    a.SequenceRenderInfo = std::string(100000, 's');
    a.MoleculeRenderInfo = std::string(100000, 'm');
    RenderInfoPreviewFile b = a;
    b.Info = "B";
    b.MoleculeOneLetterCodes = true;
    WritePreviewFile(path(name), PreviewFileText(a));

    std::atomic<bool> writing = true;
    std::thread writer([&] {
        for (int k = 0; k < 40; ++k) {
            // The writer switches between b and a 40 times while the main thread reads.
            WritePreviewFile(path(name), PreviewFileText(k % 2 == 0 ? b : a));
        }
        writing = false;
    });
    int reads = 0;
    // The reader keeps going until the writer is done and reads at least once. A partial file
    // would parse as neither a nor b, or would throw, and either way is recorded.
    while (writing || reads == 0) {
        try {
            const RenderInfoPreviewFile read = ReadPreviewFile(path(name));
            EXPECT_TRUE(read == a || read == b)
                << "a file of " << read.Info.size() << ", " << read.SequenceRenderInfo.size()
                << ", " << read.MoleculeRenderInfo.size() << " bytes";
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
        ++reads;
    }
    writer.join();
    // After all the replacements, only the file itself is left in the folder.
    EXPECT_EQ(test::folder_names(folder_), std::vector<std::string>{name});
}

}  // namespace
}  // namespace quorvane::client
