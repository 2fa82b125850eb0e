/*
 * Tests the time formatting, file checks, regular-file opening and OS error texts. FileExistsTest
 * gives each test a fresh folder under the temporary directory and removes it afterwards.
 * create_file writes one 'x' byte into a named file there and returns its path. EXPECT_ERROR
 * checks both the exception class and its exact message.
 */
#include "core/base/os_utils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "testlib/expect_error.h"

namespace quorvane {
namespace {

using namespace std::string_literals;

std::tm sample_time() {
    std::tm time{};
    time.tm_year = 2024 - 1900;
    // tm_mon counts from 0, so 2 is March; with "%m%d%y%H%M" the fields give 03 05 24 07 08.
    time.tm_mon = 2;
    time.tm_mday = 5;
    time.tm_hour = 7;
    time.tm_min = 8;
    return time;
}

std::string too_long_message(const std::string& format) {
    // The 200 in this text is kTimeBufferSize.
    return "strftime() failed. Format string was probably too long ('" + format +
           "'). Max length is 200.";
}

TEST(OsUtilsTest, FormatTime) {
    EXPECT_EQ(format_time("%m%d%y%H%M", sample_time()), "0305240708");
    // An empty format still yields the guard space, so it returns "" rather than throwing.
    EXPECT_EQ(format_time("", sample_time()), "");
    // 198 characters plus the guard space take 199 bytes, which leaves exactly room for the NUL in
    // the 200-byte buffer.
    EXPECT_EQ(format_time(std::string(198, 'x'), sample_time()), std::string(198, 'x'));
    // Both overflow: 199 characters plus the guard need 201 bytes, and 191 characters plus the
    // expanded %Y%m%d (4 + 2 + 2) make 199 again, so the limit applies to the expanded result, not
    // to the format.
    for (const std::string& format : {std::string(199, 'x'), std::string(191, 'x') + "%Y%m%d"}) {
        EXPECT_ERROR(format_time(format, sample_time()), std::runtime_error,
                     too_long_message(format));
    }
}

class FileExistsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("file_exists_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string create_file(const std::string& name) {
        const std::string path = (folder_ / name).string();
        std::ofstream(path) << "x";
        return path;
    }

    std::filesystem::path folder_;
};

TEST_F(FileExistsTest, SeesFilesAndFolders) {
    EXPECT_TRUE(file_exists(create_file("plain.mol")));
    EXPECT_TRUE(file_exists(create_file("N-Acetyl \xc3\xa9\xf0\x9f\x98\x80.mol")));
    EXPECT_TRUE(file_exists(folder_.string()));
    EXPECT_FALSE(file_exists((folder_ / "missing.mol").string()));
    // An empty name is valid UTF-8 of 0 units, so it passes the length check, and stat then finds
    // nothing.
    EXPECT_FALSE(file_exists(""));
}

TEST_F(FileExistsTest, NameWithNulIsNeverAFile) {
    const std::string path = create_file("x");
    // stat on the part before the NUL would find the file just created; the name as a whole must
    // still be false.
    EXPECT_FALSE(file_exists(path + std::string(1, '\0') + "y"));
}

// A file that a user names is read whole when it is a regular file, a link counting as what it
// leads to; what cannot be opened, or is a folder, is no file; anything else is refused at once,
// a pipe without a writer included, rather than read without end or waited on.
TEST_F(FileExistsTest, OpenRegularFileReadsRegularFilesOnly) {
    std::string bytes;
    for (int i = 0; i < 200000; ++i) {
        // 200000 bytes take four refills of the 65536-byte read buffer.
        bytes += static_cast<char>(i % 251);  // NUL and CR among them, past one buffer's size
    }
    const std::string plain = (folder_ / "big.sdf").string();
    // Binary mode writes the bytes unchanged, so the comparison below is byte for byte.
    std::ofstream(plain, std::ios::binary) << bytes;
    const std::string link = (folder_ / "link.sdf").string();
    ASSERT_EQ(symlink(plain.c_str(), link.c_str()), 0);
    for (const auto& [name, expected] : {std::pair{plain, bytes}, std::pair{link, bytes},
                                         std::pair{create_file("one.sdf"), "x"s}}) {
        SCOPED_TRACE(name);
        const std::unique_ptr<std::istream> in = open_regular_file(name);
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*in), {}), expected);
    }
    // A folder gives null like a missing file, not an exception.
    EXPECT_EQ(open_regular_file(folder_.string()), nullptr);
    EXPECT_EQ(open_regular_file((folder_ / "missing.sdf").string()), nullptr);

    const std::string fifo = (folder_ / "pipe.sdf").string();
    // A FIFO with no writer: without O_NONBLOCK, the read-only open would block here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string fifo_link = (folder_ / "pipe_link.sdf").string();
    ASSERT_EQ(symlink(fifo.c_str(), fifo_link.c_str()), 0);
    // /dev/null is a character device, refused like the pipes.
    for (const std::string& name : {fifo, fifo_link, std::string("/dev/null")}) {
        EXPECT_ERROR(open_regular_file(name), std::runtime_error,
                     "Cannot open \"" + name + "\": it is not a regular file.");
    }
}

std::string translate_message(const std::string& name, int code) {
    return "Failed to translate UTF-8 filename '" + name + "' to UTF-16, error code " +
           std::to_string(code) + ".";
}

TEST(FileExistsNameTest, RefusesInvalidUtf8AndOverlongNames) {
    const std::string smiley = "\xf0\x9f\x98\x80";  // two UTF-16 units
    std::string smileys;
    // 519 four-byte characters are 1038 UTF-16 units; the "a" below brings the total to exactly
    // 1039, and one more such character makes 1040.
    for (int i = 0; i < 519; ++i) {
        smileys += smiley;
    }
    // Exactly kMaxFileNameLength ASCII characters is still allowed.
    EXPECT_NO_THROW(file_exists(std::string(1039, 'a')));
    EXPECT_NO_THROW(file_exists(smileys + "a"));

    const std::vector<std::pair<std::string, int>> cases = {
        {"\xff.mol", EILSEQ},
        {"a\xc3", EILSEQ},             // cut short
        {"\xc0\xaf", EILSEQ},          // overlong '/'
        {"\xed\xa0\x80", EILSEQ},      // surrogate
        {"\xf4\x90\x80\x80", EILSEQ},  // above U+10FFFF
        {"\xc3\x28", EILSEQ},          // bad continuation
        {std::string(1040, 'a'), ENAMETOOLONG},
        {smileys + smiley, ENAMETOOLONG},
    };
    for (const auto& [name, code] : cases) {
        EXPECT_ERROR(file_exists(name), std::runtime_error, translate_message(name, code));
    }
}

TEST(OsErrorTextTest, OsErrorMessage) {
    EXPECT_EQ(os_error_message(ENOENT), "No such file or directory\n");
    // Unlike a known code, the fallback text has no line break.
    EXPECT_EQ(os_error_message(99999), "Unknown OS error (99999).");
    EXPECT_EQ(os_error_message(-1), "Unknown OS error (-1).");
}

TEST(OsErrorTextTest, LastOsErrorTextReadsAndKeepsErrno) {
    errno = EACCES;
    const std::string text = last_os_error_text();
    // Captured at once, before the checks below run code that could change errno.
    const int errno_after = errno;
    EXPECT_EQ(text, "Permission denied\n");
    EXPECT_EQ(errno_after, EACCES);

    // 99999 has no system name, so this throws instead of falling back as os_error_message does.
    errno = 99999;
    EXPECT_ERROR(last_os_error_text(), std::runtime_error, "Unable to retrieve OS error message");
}

}  // namespace
}  // namespace quorvane
