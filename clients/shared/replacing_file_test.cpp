#include "clients/shared/replacing_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "clients/shared/preview_file.h"
#include "testlib/file_text.h"
#include "testlib/folder_names.h"
#include "testlib/ordinary_user.h"
#include "testlib/recorded_syncs.h"
#include "testlib/small_file_system.h"

namespace quorvane::client {
namespace {

namespace fs = std::filesystem;

class ReplacingFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/replacing_file_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string path(const std::string& name) const { return folder_ + "/" + name; }
    static void put(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }
    static std::string error_of(const std::function<void()>& action) {
        try {
            action();
        } catch (const ReplacingFileError& error) {
            return error.what();
        }
        return "";
    }
    static void replace(const std::string& name, const std::string& text) {
        ReplacingFile file(name);
        file.Write(text);
        file.Commit();
    }

    std::string folder_;
};

// Saving over a FIFO, a device, a socket or a folder would put a regular file in its place;
// each is refused with a message and stays as it was.
TEST_F(ReplacingFileTest, RefusesWhatIsNoRegularFileAndLeavesIt) {
    struct Case {
        std::string name;
        std::function<bool(const std::string&)> make;  // false: cannot be made here
        mode_t type;
        std::string kind;
    };
    const std::vector<Case> cases = {
        {"pipe", [](const std::string& p) { return mkfifo(p.c_str(), 0644) == 0; }, S_IFIFO,
         "a FIFO (named pipe)"},
        // The numbers of /dev/full, made in the test's folder.
        {"full",
         [](const std::string& p) { return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0; },
         S_IFCHR, "a device"},
        {"folder", [](const std::string& p) { return mkdir(p.c_str(), 0755) == 0; }, S_IFDIR,
         "a folder"},
        {"socket",
         [](const std::string& p) {
             const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             p.copy(address.sun_path, sizeof address.sun_path - 1);
             const bool bound =
                 bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
             close(fd);
             return bound;
         },
         S_IFSOCK, "a socket"},
    };
    for (const Case& c : cases) {
        const std::string name = path(c.name);
        if (!c.make(name)) {
            std::cout << "[ NOTE     ] " << c.name << " cannot be made here; not tried\n";
            continue;
        }
        const std::string refusal = "Cannot write the file \"" + name + "\": it is " + c.kind +
                                    ", not a regular file, and is left as it is.";
        EXPECT_EQ(error_of([&] { replace(name, "text"); }), refusal) << c.name;
        // Through a link too.
        fs::create_symlink(c.name, path(c.name + ".link"));
        EXPECT_EQ(error_of([&] { replace(path(c.name + ".link"), "text"); }),
                  "Cannot write the file \"" + path(c.name + ".link") + "\": it is " + c.kind +
                      ", not a regular file, and is left as it is.")
            << c.name;
        struct stat info {};
        ASSERT_EQ(lstat(name.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & S_IFMT, c.type) << c.name;
    }
    for (const std::string& entry : test::folder_names(folder_)) {
        EXPECT_EQ(entry.find("vantrel"), std::string::npos) << entry;
    }
}

// A link is written through: the file it leads to gets the text, the link stays a link, and
// the temporary file lay beside the target (a rename cannot cross file systems).
TEST_F(ReplacingFileTest, WritesThroughSymbolicLinks) {
    fs::create_directory(path("data"));
    put(path("data/real.sdf"), "old");
    chmod(path("data/real.sdf").c_str(), 0640);
    fs::create_symlink("data/real.sdf", path("first.sdf"));
    fs::create_symlink(path("first.sdf"), path("second.sdf"));  // a link to a link
    replace(path("second.sdf"), "new");
    EXPECT_EQ(test::file_text(path("data/real.sdf")), "new");
    EXPECT_TRUE(fs::is_symlink(path("first.sdf")));
    EXPECT_TRUE(fs::is_symlink(path("second.sdf")));
    EXPECT_EQ(fs::status(path("data/real.sdf")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(test::folder_names(folder_),
              (std::vector<std::string>{"data", "first.sdf", "second.sdf"}));
    EXPECT_EQ(test::folder_names(path("data")), std::vector<std::string>{"real.sdf"});

    // A link to a file not made yet makes it.
    fs::create_symlink("data/later.sdf", path("later.sdf"));
    replace(path("later.sdf"), "made");
    EXPECT_EQ(test::file_text(path("data/later.sdf")), "made");
    EXPECT_TRUE(fs::is_symlink(path("later.sdf")));
}

// A file counts as written only once a crash can no longer take it back: its bytes and, in the
// folder the link leads to, its new name are on the disk.
TEST_F(ReplacingFileTest, AWrittenFileAndItsNameAreOnTheDisk) {
    fs::create_directory(path("data"));
    fs::create_symlink("data/real.sdf", path("link.sdf"));
    test::RecordedSyncs::Start();
    replace(path("link.sdf"), "new");
    test::RecordedSyncs::Stop();
    EXPECT_TRUE(test::RecordedSyncs::Synced(path("data/real.sdf")));
    EXPECT_TRUE(test::RecordedSyncs::Synced(path("data")));
}

// The system refuses to make the temporary file: the message says so, and where.
TEST_F(ReplacingFileTest, AFolderThatTakesNoFileNamesTheTemporaryFile) {
    test::SmallFileSystem read_only;
    const std::string why = read_only.Mount(64, true);
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string file = read_only.Path("old.sdf");
    EXPECT_EQ(error_of([&] { ReplacingFile replacing(file); }),
              "Cannot write the file \"" + file +
                  "\": no temporary file can be made in its folder \"" + read_only.Folder() +
                  "\" (Read-only file system).");
    EXPECT_EQ(error_of([&] { StagingFolder staging(read_only.Folder()); }),
              "Cannot write into the folder \"" + read_only.Folder() +
                  "\": no temporary folder can be made in it (Read-only file system).");
}

// A full disk fails the writing; the failure is kept, so that nothing written after it can
// complete a file with a hole, and the old file stays whole.
TEST_F(ReplacingFileTest, AFullDiskKeepsTheOldFile) {
    test::SmallFileSystem disk;
    const std::string why = disk.Mount(128);
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string file = disk.Path("settings.ini");
    const std::string old(50'000, 'o');
    put(file, old);
    {
        ReplacingFile replacing(file);
        const std::string line(1000, 'n');
        int failures = 0;
        for (int k = 0; k < 200; ++k) {
            failures += error_of([&] { replacing.Write(line); }).empty() ? 0 : 1;
        }
        EXPECT_GT(failures, 0);
        EXPECT_EQ(error_of([&] { replacing.Commit(); }),
                  "Cannot write the file \"" + file + "\": No space left on device");
    }
    EXPECT_TRUE(test::file_text(file) == old);
    EXPECT_EQ(test::folder_names(disk.Folder()), std::vector<std::string>{"settings.ini"});

    // Full from the start: the preview writer (molfiles, preview files, settings) fails too.
    disk.Fill("filler");
    EXPECT_EQ(error_of([&] { WritePreviewFile(file, std::string(10'000, 'p')); }),
              "Cannot write the file \"" + file + "\": No space left on device");
    EXPECT_TRUE(test::file_text(file) == old);
    EXPECT_EQ(test::folder_names(disk.Folder()),
              (std::vector<std::string>{"filler", "settings.ini"}));
}

// Writing into a file that its user made read-only is refused by the system; replacing it would
// not be. Each writer refuses it, for the ordinary user who made it so, and leaves it whole.
TEST_F(ReplacingFileTest, AReadOnlyFileIsRefusedToItsOrdinaryUser) {
    test::give_to_ordinary_user(folder_);
    const std::string file = path("protected.mol");
    put(file, "old molecule");
    test::give_to_ordinary_user(file);
    chmod(file.c_str(), 0444);
    fs::create_symlink("protected.mol", path("link.mol"));
    const std::string said = test::as_ordinary_user([&] {
        return error_of([&] { replace(file, "new"); }) + "\n" +
               error_of([&] { replace(path("link.mol"), "new"); }) + "\n" +
               error_of([&] { WritePreviewFile(file, "new"); });
    });
    const std::string refusal = "\": it is read-only, and is left as it is.";
    EXPECT_EQ(said, "Cannot write the file \"" + file + refusal + "\nCannot write the file \"" +
                        path("link.mol") + refusal + "\nCannot write the file \"" + file + refusal);
    EXPECT_EQ(test::file_text(file), "old molecule");
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(test::folder_names(folder_), (std::vector<std::string>{"link.mol", "protected.mol"}));
}

// A file replaced keeps its owner, group and permissions. Where a new file cannot keep them,
// or the file has other names that a replacement would leave with the old content, the file is
// refused and left as it was.
TEST_F(ReplacingFileTest, KeepsOwnerGroupAndModeAndRefusesWhatItCannotKeep) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "giving files to another user needs root";
    }
    const std::string given = path("given.sdf");
    put(given, "old");
    chown(given.c_str(), test::kNobody, test::kNobody);
    chmod(given.c_str(), 02640);
    replace(given, "new");
    struct stat info {};
    ASSERT_EQ(stat(given.c_str(), &info), 0);
    EXPECT_EQ(test::file_text(given), "new");
    EXPECT_EQ(info.st_uid, test::kNobody);
    EXPECT_EQ(info.st_gid, test::kNobody);
    EXPECT_EQ(info.st_mode & 07777, 02640u);
    EXPECT_EQ(info.st_nlink, 1u);

    // Root may write a read-only file, as it may write into one: it is replaced and stays
    // read-only.
    chmod(given.c_str(), 0444);
    replace(given, "newer");
    ASSERT_EQ(stat(given.c_str(), &info), 0);
    EXPECT_EQ(test::file_text(given), "newer");
    EXPECT_EQ(info.st_mode & 07777, 0444u);

    const std::string linked = path("linked.sdf");
    put(linked, "old");
    fs::create_hard_link(linked, path("other name.sdf"));
    EXPECT_EQ(error_of([&] { replace(linked, "new"); }),
              "Cannot write the file \"" + linked +
                  "\": it has other names (hard links) that would keep the old content, and is "
                  "left as it is.");
    EXPECT_EQ(test::file_text(linked), "old");
    EXPECT_EQ(fs::hard_link_count(linked), 2u);

    // Root's file that others may write: an ordinary user cannot give a new file to root.
    const std::string roots = path("root's.sdf");
    put(roots, "old");
    chmod(roots.c_str(), 0666);
    test::give_to_ordinary_user(folder_);
    EXPECT_EQ(test::as_ordinary_user([&] { return error_of([&] { replace(roots, "new"); }); }),
              "Cannot write the file \"" + roots +
                  "\": its owner and group cannot be kept (Operation not permitted), and is left "
                  "as it is.");
    ASSERT_EQ(stat(roots.c_str(), &info), 0);
    EXPECT_EQ(test::file_text(roots), "old");
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(
        test::folder_names(folder_),
        (std::vector<std::string>{"given.sdf", "linked.sdf", "other name.sdf", "root's.sdf"}));
}

TEST_F(ReplacingFileTest, AnEmptyNameSaysThatNoFileNameWasGiven) {
    EXPECT_EQ(error_of([] { replace("", "text"); }),
              "Cannot write a file: no file name was given.");
    EXPECT_EQ(error_of([] { WritePreviewFile("", "text"); }),
              "Cannot write a file: no file name was given.");
}

// Writers in one folder, each in its own process, clean up what killed writers left while the
// others are at work: none may take another's temporary file for abandoned.
TEST_F(ReplacingFileTest, WritersInOneFolderNeverFailOneAnother) {
    constexpr int kWriters = 3;
    constexpr int kSaves = 1000;
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t child = fork();
        if (child == 0) {
            const std::string file = path(std::to_string(w) + ".mol");
            int failures = 0;
            for (int k = 0; k < kSaves; ++k) {
                const std::string error =
                    error_of([&] { replace(file, "save " + std::to_string(k)); });
                if (!error.empty()) {
                    std::cerr << error << "\n";
                    ++failures;
                }
            }
            _exit(std::min(failures, 100));
        }
        writers.push_back(child);
    }
    for (const pid_t writer : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "saves failed";
    }
    EXPECT_EQ(test::folder_names(folder_), (std::vector<std::string>{"0.mol", "1.mol", "2.mol"}));
    EXPECT_EQ(test::file_text(path("2.mol")), "save 999");
}

// A child that holds a temporary file and a staging folder in the folder until it is killed.
pid_t start_holder(const std::string& folder, const std::string& file) {
    int ready[2];
    if (pipe(ready) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        ReplacingFile replacing(file);
        replacing.Write("part of an export");
        StagingFolder staging(folder);
        std::ofstream(staging.Path() + "/x.sdf") << "staged";
        const char byte = 1;
        if (write(ready[1], &byte, 1) != 1) {
            _exit(1);
        }
        pause();
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    const bool started = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    return started ? child : -1;
}

void kill_hard(pid_t child) {
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
}

// A writer killed with signal 9 leaves its temporary file and staging folder; the next writer
// in the folder removes them, but never those of a writer that still runs, nor others' files.
TEST_F(ReplacingFileTest, TheNextWriterRemovesWhatAKilledOneLeft) {
    put(path("backup.part.000001"), "the user's own");
    put(path("notes.txt"), "the user's own");
    const pid_t killed = start_holder(folder_, path("a.sdf"));
    ASSERT_GT(killed, 0);
    const pid_t live = start_holder(folder_, path("b.sdf"));
    ASSERT_GT(live, 0);
    kill_hard(killed);
    const std::vector<std::string> left = test::folder_names(folder_);
    EXPECT_EQ(std::count_if(left.begin(), left.end(),
                            [](const std::string& n) { return n.starts_with(".a.sdf."); }),
              1);
    EXPECT_EQ(std::count_if(left.begin(), left.end(),
                            [](const std::string& n) { return n.starts_with(".vantrel-export-"); }),
              2);

    replace(path("c.sdf"), "new");
    std::vector<std::string> after = test::folder_names(folder_);
    kill_hard(live);
    // The live writer's two remain.
    ASSERT_EQ(after.size(), 5u) << ::testing::PrintToString(after);
    EXPECT_TRUE(after[0].starts_with(".b.sdf.vantrel-part-")) << after[0];
    EXPECT_TRUE(after[1].starts_with(".vantrel-export-")) << after[1];
    EXPECT_EQ(std::vector<std::string>(after.begin() + 2, after.end()),
              (std::vector<std::string>{"backup.part.000001", "c.sdf", "notes.txt"}));

    RemoveAbandonedTemporaries(folder_);
    EXPECT_EQ(test::folder_names(folder_),
              (std::vector<std::string>{"backup.part.000001", "c.sdf", "notes.txt"}));
}

}  // namespace
}  // namespace quorvane::client
