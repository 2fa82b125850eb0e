#include "clients/shared/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "clients/shared/client_test_support.h"
#include "testlib/ordinary_user.h"

namespace quorvane::client {
namespace {

namespace fs = std::filesystem;

std::string error_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// The bytes that this process has read through the system so far.
std::uint64_t bytes_read() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return 0;
}

// A Unix socket bound to the name, as a program that serves there leaves one; -1 on failure.
int bound_socket(const std::string& name) {
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    name.copy(address.sun_path, sizeof address.sun_path - 1);
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(listener);
        return -1;
    }
    return listener;
}

// Whatever stands under the name, the reader says that it is no regular file, never the
// system's word for why it could not be read as one.
TEST(RegularFile, WhatIsNoRegularFileIsSaidToBeNone) {
    test::TempFolder folder;
    const std::string fifo = folder / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string socket_name = folder / "socket";
    const int listener = bound_socket(socket_name);
    ASSERT_GE(listener, 0);
    for (const std::string& name : {folder.path(), socket_name, fifo, std::string("/dev/zero")}) {
        EXPECT_EQ(error_of([&] { ReadRegularFile(name, 1000); }),
                  "Cannot open \"" + name + "\": it is not a regular file.");
    }
    close(listener);
    EXPECT_EQ(error_of([&] { ReadRegularFile(folder / "missing", 1000); }),
              "Cannot open \"" + folder / "missing" + "\": No such file or directory");
}

// An appended log is a regular file, made when missing and added to, never replaced. A pipe
// fails at once, whether someone reads it or not, as a device, a socket and a folder do.
TEST(RegularFile, AppendsOnlyToARegularFileAndNeverWaitsForAPipe) {
    test::TempFolder folder;
    const std::string log = folder / "cells.log";
    AppendToRegularFile(log, "first\n");
    AppendToRegularFile(log, "");
    AppendToRegularFile(log, "second\n");
    EXPECT_EQ(test::file_text(log), "first\nsecond\n");

    const std::string fifo = folder / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string read_fifo = folder / "read pipe";
    ASSERT_EQ(mkfifo(read_fifo.c_str(), 0600), 0);
    const FileDescriptor reader(::open(read_fifo.c_str(), O_RDONLY | O_NONBLOCK));
    ASSERT_GE(reader.get(), 0);
    const std::string socket_name = folder / "socket";
    const int listener = bound_socket(socket_name);
    ASSERT_GE(listener, 0);
    for (const std::string& name : {fifo, read_fifo, socket_name, std::string("/dev/null")}) {
        EXPECT_EQ(error_of([&] { AppendToRegularFile(name, "line\n"); }),
                  "Cannot open \"" + name + "\": it is not a regular file.");
    }
    close(listener);
    char nothing = 0;
    EXPECT_LE(::read(reader.get(), &nothing, 1), 0) << "nothing reached the pipe's reader";
    EXPECT_EQ(error_of([&] { AppendToRegularFile(folder.path(), "line\n"); }),
              "Cannot open \"" + folder.path() + "\": Is a directory");
    EXPECT_EQ(error_of([&] { AppendToRegularFile(folder / "missing/cells.log", "line\n"); }),
              "Cannot open \"" + folder / "missing/cells.log" + "\": No such file or directory");
    // Nothing lies beyond a file, not even its "..".
    EXPECT_EQ(error_of([&] { AppendToRegularFile(folder / "cells.log/../other.log", "x"); }),
              "Cannot open \"" + folder / "cells.log/../other.log" + "\": Not a directory");
    EXPECT_NE(error_of([&] { AppendToRegularFile(folder / "other.log/", "x"); }), "");
    EXPECT_FALSE(fs::exists(folder / "other.log"));
    fs::create_symlink("loop.log", folder / "loop.log");
    EXPECT_EQ(error_of([&] { AppendToRegularFile(folder / "loop.log", "x"); }),
              "Cannot open \"" + folder / "loop.log" + "\": Too many levels of symbolic links");
}

// In a sticky shared folder (1777, as /tmp) another user may plant a link to a file of root's,
// a link to a folder of their choice on the way, or a file they can read: root's log (whose
// lines hold what a spreadsheet gave) goes into none of them, whatever fs.protected_symlinks
// and fs.protected_regular say, and the refusal names the entry. Root's own log there grows.
TEST(RegularFile, AnAppendedLogKeepsTheWritersRulesInAStickySharedFolder) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "entries of another user need root";
    }
    test::TempFolder folder;
    chmod(folder.path().c_str(), 0755);
    const std::string shared = folder / "tmp";
    fs::create_directory(shared);
    chmod(shared.c_str(), 01777);
    const std::string secret = folder / "root-only.txt";
    std::ofstream(secret) << "root's own\n";
    chmod(secret.c_str(), 0600);
    fs::create_directory(folder / "private");
    ASSERT_EQ(
        quorvane::test::as_ordinary_user([&] {
            umask(0);
            std::ofstream(shared + "/planted.log").close();
            return std::to_string(symlink(secret.c_str(), (shared + "/render.log").c_str()) +
                                  symlink((folder / "private").c_str(), (shared + "/dir").c_str()));
        }),
        "0");
    const struct {
        std::string name;
        std::string why;
    } cases[] = {
        {shared + "/render.log", "the link \"" + shared + "/render.log\" in the shared folder \"" +
                                     shared +
                                     "\" belongs to another user, whose links there are not "
                                     "followed"},
        {shared + "/dir/cells.log", "the link \"" + shared + "/dir\" in the shared folder \"" +
                                        shared +
                                        "\" belongs to another user, whose links there are not "
                                        "followed"},
        {shared + "/planted.log", "the file \"" + shared +
                                      "/planted.log\" in the shared folder \"" + shared +
                                      "\" belongs to another user, whose files there are not "
                                      "written"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_of([&] { AppendToRegularFile(c.name, "VANTREL_IMAGE(): p1|MOL0\n"); }),
                  "Cannot open \"" + c.name + "\": " + c.why + ".");
    }
    EXPECT_EQ(test::file_text(secret), "root's own\n");
    EXPECT_TRUE(fs::is_empty(folder / "private"));
    EXPECT_EQ(test::file_text(shared + "/planted.log"), "");

    AppendToRegularFile(shared + "/own.log", "first\n");
    AppendToRegularFile(shared + "/own.log", "second\n");
    EXPECT_EQ(test::file_text(shared + "/own.log"), "first\nsecond\n");
}

// A sparse file claims 100 GB and costs nothing on the disk: it is refused by its size, before
// the limit's worth of it is read.
TEST(RegularFile, AFileOverTheLimitIsRefusedBeforeItIsRead) {
    test::TempFolder folder;
    const std::string huge = folder / "huge.mol";
    std::ofstream(huge).close();
    fs::resize_file(huge, 100ull << 30);
    constexpr std::uint64_t kLimit = 64 << 20;
    const std::uint64_t before = bytes_read();
    EXPECT_EQ(error_of([&] { ReadRegularFile(huge, kLimit); }),
              "The file \"" + huge + "\" is larger than 67108864 bytes.");
    EXPECT_LT(bytes_read() - before, 1u << 20);

    std::ofstream(folder / "limit.mol") << std::string(1000, 'x');
    EXPECT_EQ(ReadRegularFile(folder / "limit.mol", 1000).size(), 1000u);
    EXPECT_EQ(error_of([&] { ReadRegularFile(folder / "limit.mol", 999); }),
              "The file \"" + folder / "limit.mol" + "\" is larger than 999 bytes.");
}

}  // namespace
}  // namespace quorvane::client
