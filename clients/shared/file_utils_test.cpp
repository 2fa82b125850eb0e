/*
 * Tests the shared file helpers against real files in a TempFolder, with environment variables set
 * through ScopedVariable for the folder lookups. The unique-name tests run both modes of
 * GetUniqueFileName and check that existing files and the targets of planted links keep their
 * content. The other tests cover the XDG configuration rule, whole-file replacement through links,
 * refusal of a FIFO, sizes beyond 32 bits and TMPDIR.
 */
#include "clients/shared/file_utils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "clients/shared/client_test_support.h"

namespace quorvane::client {
namespace {

using test::client_error_of;
using test::file_text;
using test::ScopedVariable;
using test::TempFolder;
using test::write_file;

mode_t permissions_of(const std::string& path) {
    struct stat info {};
    // A failed stat leaves info zeroed, so a missing file reads as mode 0.
    stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

TEST(UniqueFileName, TakesTheNextFreeNumberAndNeverTouchesAnExistingFile) {
    for (const bool must_not_exist : {true, false}) {
        SCOPED_TRACE(must_not_exist ? "must not exist" : "created here");
        TempFolder folder;
        write_file(folder / "data.sdf", "first");
        write_file(folder / "data_1.sdf", "second");
        // data.sdf and data_1.sdf are taken, so both modes land on data_2.sdf; only the creating
        // mode leaves a file there.
        EXPECT_EQ(GetUniqueFileName(folder.path(), "data.sdf", must_not_exist),
                  folder / "data_2.sdf");
        EXPECT_EQ(file_text(folder / "data.sdf"), "first");
        EXPECT_EQ(file_text(folder / "data_1.sdf"), "second");
        EXPECT_EQ(std::filesystem::exists(folder / "data_2.sdf"), !must_not_exist);
    }
}

TEST(UniqueFileName, ALinkPlantedInTheNameIsPassedBy) {
    TempFolder folder;
    write_file(folder / "victim", "precious");
    // out.mol links to an existing file and out_1.mol dangles. lstat and O_EXCL both treat each as
    // taken, so neither the victim nor the link's missing target is written or created.
    std::filesystem::create_symlink(folder / "victim", folder / "out.mol");
    std::filesystem::create_symlink(folder / "nowhere", folder / "out_1.mol");
    // The trailing slash checks that none is added twice. This probing call creates nothing, which
    // is why the creating call after it also gets out_2.mol.
    EXPECT_EQ(GetUniqueFileName(folder.path() + "/", "out.mol", true), folder / "out_2.mol");
    EXPECT_EQ(GetUniqueFileName(folder.path(), "out.mol", false), folder / "out_2.mol");
    EXPECT_EQ(file_text(folder / "victim"), "precious");
    EXPECT_FALSE(std::filesystem::exists(folder / "nowhere"));
}

TEST(UniqueFileName, CreatesTheFolderAndAPrivateFileInASharedFolder) {
    TempFolder folder;
    // The missing folders a/b are made on the way, and the new file is empty.
    const std::string created = GetUniqueFileName(folder / "a/b", "x.txt", false);
    EXPECT_EQ(created, folder / "a/b/x.txt");
    EXPECT_EQ(std::filesystem::file_size(created), 0u);
    std::filesystem::create_directory(folder / "shared");
    // 01777 makes the folder writable by group and others (with the sticky bit), which
    // creation_mode answers with 0600.
    chmod((folder / "shared").c_str(), 01777);
    EXPECT_EQ(permissions_of(GetUniqueFileName(folder / "shared", "x.txt", false)), 0600u);
}

TEST(UniqueFileName, GivesUpAfterTheThousandthName) {
    TempFolder folder;
    // d.sdf plus d_1.sdf through d_999.sdf fill all 1000 candidates, so both modes run out.
    write_file(folder / "d.sdf", "");
    for (int n = 1; n < 1000; ++n) {
        write_file(folder / ("d_" + std::to_string(n) + ".sdf"), "");
    }
    for (const bool must_not_exist : {true, false}) {
        EXPECT_EQ(
            client_error_of([&] { GetUniqueFileName(folder.path(), "d.sdf", must_not_exist); }),
            "Unable to create temporary file.");
    }
}

TEST(UniqueFileName, RefusesNamesThatLeaveTheFolder) {
    TempFolder folder;
    // A leaf name of its own, so that no other file of the shared parent folder can pass for
    // one this call made.
    const std::filesystem::path inside(folder.path());
    const std::string leaf = inside.filename().string() + "-outside";
    // One name climbs at its start, one after a sub-folder, and one is absolute; each is refused
    // before any folder or file is made.
    for (const std::string& name : {"../" + leaf, "a/../../" + leaf, std::string("/etc/x")}) {
        EXPECT_EQ(client_error_of([&] { GetUniqueFileName(folder.path(), name, false); }),
                  "Invalid file name \"" + name + "\": it must name a file inside its folder.");
    }
    EXPECT_FALSE(std::filesystem::exists(inside.parent_path() / leaf));
}

TEST(ConfigurationPath, FollowsTheXdgRule) {
    TempFolder folder;
    struct Case {
        std::optional<std::string> config_home;
        std::optional<std::string> home;
        std::string expected;
    };
    // In order: an absolute XDG_CONFIG_HOME wins; an unset, empty or relative one falls back to
    // HOME, with or without its slash; with neither set, the ClientError text is expected.
    const std::vector<Case> cases = {
        {folder.path(), "/home/u", folder / "Quorvane/config/VantrelAdmin.ini"},
        {std::nullopt, "/home/u", "/home/u/.config/Quorvane/config/VantrelAdmin.ini"},
        {"", "/home/u/", "/home/u/.config/Quorvane/config/VantrelAdmin.ini"},
        {"relative", "/home/u", "/home/u/.config/Quorvane/config/VantrelAdmin.ini"},
        {std::nullopt, std::nullopt,
         "Cannot determine your user application data directory.\n"
         "Environment variable \"HOME\" is not set."},
    };
    for (const Case& c : cases) {
        ScopedVariable config_home("XDG_CONFIG_HOME", c.config_home);
        ScopedVariable home("HOME", c.home);
        std::string path;
        const std::string error =
            client_error_of([&] { path = GetUserConfigIniPath("VantrelAdmin"); });
        // Where HOME is unset the error text is compared, else the path.
        EXPECT_EQ(c.home ? path : error, c.expected);
    }
    // Computing the path never creates the configuration folder.
    EXPECT_FALSE(std::filesystem::exists(folder / "Quorvane"));
}

TEST(TextFile, ReplacesTheWholeFileThroughLinksAndNeverAFifo) {
    TempFolder folder;
    write_file(folder / "t.txt", "a much longer text than the new one");
    // 14 bytes with CRLF and an embedded NUL, shorter than the old content. The file must hold
    // exactly these: no CR stripped, no cut at the NUL and no tail of the old text.
    const std::string text("line\r\nnext\0end", 14);
    WriteTextFile(text, folder / "t.txt");
    EXPECT_EQ(file_text(folder / "t.txt"), text);
    EXPECT_EQ(client_error_of([&] { WriteTextFile("x", folder / "missing/t.txt"); }),
              "Cannot write the file \"" + (folder / "missing/t.txt") +
                  "\": no temporary file can be made in its folder \"" + (folder / "missing") +
                  "\" (No such file or directory).");
    // A link is written through; a FIFO is left as it is rather than replaced.
    std::filesystem::create_symlink("t.txt", folder / "link.txt");
    WriteTextFile("through", folder / "link.txt");
    EXPECT_EQ(file_text(folder / "t.txt"), "through");
    // The link stays a link; its target took the new content.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.txt"));
    ASSERT_EQ(mkfifo((folder / "pipe.txt").c_str(), 0600), 0);
    EXPECT_EQ(client_error_of([&] { WriteTextFile("x", folder / "pipe.txt"); }),
              "Cannot write the file \"" + (folder / "pipe.txt") +
                  "\": it is a FIFO (named pipe), not a regular file, and is left as it is.");
    EXPECT_TRUE(std::filesystem::is_fifo(folder / "pipe.txt"));
}

TEST(FileSize, GivesTheFullSizeOfLargeFilesAndMinusOneForNone) {
    TempFolder folder;
    const std::string big = folder / "big";
    write_file(big, "");
    // 5 << 30 is 5 GiB, beyond what 32 bits hold, so a truncated size would show.
    std::filesystem::resize_file(big, 5ull << 30);  // sparse: no disk space used
    EXPECT_EQ(GetFileSize64(big), 5ll << 30);
    EXPECT_EQ(GetFileSize64(folder / "none"), -1);
}

TEST(TempFolderPath, ComesFromTmpdirWithATrailingSlash) {
    TempFolder folder;
    // temp_directory_path reads TMPDIR, so the folder set here comes back with a '/' added.
    ScopedVariable tmpdir("TMPDIR", folder.path());
    EXPECT_EQ(GetTempDir(), folder.path() + "/");
}

}  // namespace
}  // namespace quorvane::client
