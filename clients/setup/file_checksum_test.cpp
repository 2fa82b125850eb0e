/*
 * Checks the rotating checksum against fixed values, shows a byte swap it misses but SHA-256
 * catches, and checks that both a missing file and a symlink throw ClientError with a "Cannot
 * read" message.
 */
#include "clients/setup/file_checksum.h"

#include <gtest/gtest.h>

#include <string>

#include "clients/shared/client_test_support.h"

namespace quorvane::setup {
namespace {

using client::test::TempFolder;
using client::test::write_file;

TEST(FileChecksum, RotatingChecksumOfTheKnownExamples) {
    struct Case {
        std::string bytes;
        std::string checksum;
    };
    // The empty file leaves the sum at zero; a single 0xFF byte gives FFFFFFFF because the zero
    // sum rotates to zero and the byte lands in the low four bytes.
    const Case cases[] = {
        {"", "0000000000000000"},
        {"abc", "0000000122222223"},
        {std::string(1, '\xff'), "00000000FFFFFFFF"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        write_file(folder / "file", c.bytes);
        EXPECT_EQ(GetFileChecksum(folder / "file"), c.checksum) << c.bytes;
    }
}

TEST(FileChecksum, Sha256TellsApartWhatTheRotatingChecksumCannot) {
    TempFolder folder;
    write_file(folder / "abc", "abc");  // the published test vector of SHA-256
    EXPECT_EQ(GetFileSha256(folder / "abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(GetTextSha256("abc"), GetFileSha256(folder / "abc"));

    // Two bytes 64 positions apart are rotated by the same amount: swapping them is invisible
    // to the rotating checksum.
    std::string shipped(65, '\0');
    // In this 65-byte file byte 0 is rotated 64 times, a full turn of the 64-bit sum, and byte 64
    // not at all, so both land where they started and swapping them changes nothing.
    shipped[0] = 'x';
    shipped[64] = 'y';
    std::string edited = shipped;
    std::swap(edited[0], edited[64]);
    write_file(folder / "shipped", shipped);
    write_file(folder / "edited", edited);
    EXPECT_EQ(GetFileChecksum(folder / "shipped"), GetFileChecksum(folder / "edited"));
    EXPECT_NE(GetFileSha256(folder / "shipped"), GetFileSha256(folder / "edited"));
}

TEST(FileChecksum, MissingFilesAndLinksAreNotHashed) {
    TempFolder folder;
    write_file(folder / "target", "abc");
    // The link's target exists, so the failure on the link comes from refusing to follow it, not
    // from a missing file.
    ASSERT_EQ(symlink((folder / "target").c_str(), (folder / "link").c_str()), 0);
    EXPECT_NE(client::test::client_error_of([&] {
                  GetFileSha256(folder / "missing");
              }).find("Cannot read"),
              std::string::npos);
    EXPECT_NE(
        client::test::client_error_of([&] { GetFileSha256(folder / "link"); }).find("Cannot read"),
        std::string::npos);
}

}  // namespace
}  // namespace quorvane::setup
