#include "clients/shared/replacing_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "clients/shared/pending_staging_folders.h"
#include "clients/shared/preview_file.h"
#include "clients/shared/regular_file.h"
#include "clients/shared/sd_file_writer.h"
#include "testlib/access_control_lists.h"
#include "testlib/fat_file_system.h"
#include "testlib/file_text.h"
#include "testlib/folder_names.h"
#include "testlib/ordinary_user.h"
#include "testlib/recorded_syncs.h"
#include "testlib/small_file_system.h"
#include "testlib/swapping_link.h"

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
    // Runs `work` for each round in each of `processes` child processes at once; none of them may
    // fail.
    static void in_processes(int processes, int rounds, const std::function<void(int, int)>& work) {
        std::vector<pid_t> children;
        for (int p = 0; p < processes; ++p) {
            const pid_t child = fork();
            if (child == 0) {
                int failures = 0;
                for (int k = 0; k < rounds; ++k) {
                    const std::string error = error_of([&] { work(p, k); });
                    if (!error.empty()) {
                        std::cerr << error << "\n";
                        ++failures;
                    }
                }
                _exit(std::min(failures, 100));
            }
            children.push_back(child);
        }
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0) << "writes failed";
        }
    }
    // A folder "tmp" that everybody may write into and whose entries only their owners may
    // remove (1777, as /tmp), in a folder that every user may pass.
    std::string sticky_shared_folder() const {
        chmod(folder_.c_str(), 0755);
        const std::string shared = path("tmp");
        fs::create_directory(shared);
        chmod(shared.c_str(), 01777);
        return shared;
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

// Nothing lies beyond a file, not even its "." or its ".." (the system says "Not a directory"):
// a path that goes on past one, itself or through a link, or that ends in a '/' after one, is
// refused and nothing is written.
TEST_F(ReplacingFileTest, APathThatGoesOnPastAFileIsRefused) {
    put(path("notes.txt"), "notes");
    fs::create_symlink("notes.txt", path("link.txt"));
    for (const std::string& name :
         {path("notes.txt/../r.mol"), path("notes.txt/."), path("link.txt/../r.mol"),
          path("notes.txt/"), path("link.txt/")}) {
        SCOPED_TRACE(name);
        const std::string refused = "Cannot write the file \"" + name + "\": Not a directory";
        EXPECT_EQ(error_of([&] { replace(name, "text"); }), refused);
        EXPECT_EQ(error_of([&] { WritePreviewFile(name, "preview"); }), refused);
    }
    // Nor is a file made by a name that ends in a '/'.
    EXPECT_NE(error_of([&] { replace(path("new.mol/"), "text"); }), "");
    EXPECT_EQ(test::folder_names(folder_), (std::vector<std::string>{"link.txt", "notes.txt"}));
    EXPECT_EQ(test::file_text(path("notes.txt")), "notes");
}

// Links that lead round in a loop, at the name's end or on its way, lead to no file: refused with
// the system's reason, and nothing is written.
TEST_F(ReplacingFileTest, ALoopOfLinksIsRefused) {
    fs::create_symlink("b", path("a"));
    fs::create_symlink("a", path("b"));
    for (const std::string& name : {path("a"), path("a/r.mol")}) {
        SCOPED_TRACE(name);
        const std::string refused =
            "Cannot write the file \"" + name + "\": Too many levels of symbolic links";
        EXPECT_EQ(error_of([&] { replace(name, "text"); }), refused);
        EXPECT_EQ(error_of([&] { WritePreviewFile(name, "preview"); }), refused);
    }
    EXPECT_EQ(test::folder_names(folder_), (std::vector<std::string>{"a", "b"}));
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

    // Root's file that others may write: an ordinary user cannot give a new file to root, so
    // the file is written in place and stays root's; unless the user may not read it to keep a
    // copy meanwhile.
    const std::string roots = path("root's.sdf");
    put(roots, "old");
    chmod(roots.c_str(), 0666);
    const std::string unread = path("unread.sdf");
    put(unread, "old");
    chmod(unread.c_str(), 0622);
    test::give_to_ordinary_user(folder_);
    EXPECT_EQ(test::as_ordinary_user([&] {
                  return error_of([&] { replace(roots, "new"); }) + "\n" +
                         error_of([&] { replace(unread, "new"); });
              }),
              "\nCannot write the file \"" + unread +
                  "\": its owner and group cannot be kept by a new file, nor can it be opened to "
                  "be written in place (Permission denied), and is left as it is.");
    ASSERT_EQ(stat(roots.c_str(), &info), 0);
    EXPECT_EQ(test::file_text(roots), "new");
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_mode & 07777, 0666u);
    EXPECT_EQ(test::file_text(unread), "old");
    EXPECT_EQ(test::folder_names(folder_),
              (std::vector<std::string>{"given.sdf", "linked.sdf", "other name.sdf", "root's.sdf",
                                        "unread.sdf"}));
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
    in_processes(3, 1000, [&](int writer, int save) {
        replace(path(std::to_string(writer) + ".mol"), "save " + std::to_string(save));
    });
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
        std::ofstream(staging.StagedPath(0)) << "staged";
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

bool is_staging(const std::string& name) {
    return name.starts_with(".vantrel-staging-");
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
    EXPECT_EQ(std::count_if(left.begin(), left.end(), is_staging), 4);

    replace(path("c.sdf"), "new");
    std::vector<std::string> after = test::folder_names(folder_);
    kill_hard(live);
    // The live writer's two remain.
    ASSERT_EQ(after.size(), 5u) << ::testing::PrintToString(after);
    EXPECT_TRUE(is_staging(after[0]) && is_staging(after[1])) << after[0] << " " << after[1];
    EXPECT_EQ(std::vector<std::string>(after.begin() + 2, after.end()),
              (std::vector<std::string>{"backup.part.000001", "c.sdf", "notes.txt"}));

    EXPECT_EQ(RemoveAbandonedTemporaries(folder_), 2);
    EXPECT_EQ(test::folder_names(folder_),
              (std::vector<std::string>{"backup.part.000001", "c.sdf", "notes.txt"}));
}

// In a folder that a group shares (set-group-ID, not sticky) a colleague may rename anybody's
// entries, though not remove what is in them. Renamed like a staging folder or a temporary file,
// the user's own folders and files must survive the user's next save there.
TEST_F(ReplacingFileTest, ASaveRemovesNothingItDidNotMake) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "two users meeting in a folder needs root";
    }
    ASSERT_EQ(chown(folder_.c_str(), 0, test::kNobody), 0);
    ASSERT_EQ(chmod(folder_.c_str(), 02775), 0);
    const std::string made = test::as_ordinary_user([&] {
        std::error_code error;
        fs::create_directories(path("results/raw"), error);
        put(path("results/a.sdf"), "result a");
        put(path("results/raw/b.sdf"), "result b");
        fs::create_directory(path("private"), error);
        fs::permissions(path("private"), fs::perms::owner_all, error);
        put(path("private/notes.txt"), "private notes");
        put(path("x.mol"), "the user's molecule");
        // A private folder holding a file named as a staging folder's mark, empty as a mark.
        fs::create_directory(path("marked"), error);
        fs::permissions(path("marked"), fs::perms::owner_all, error);
        put(path("marked/.vantrel-staging-1-2"), "");
        put(path("marked/data.sdf"), "marked data");
        return error ? error.message() : "";
    });
    ASSERT_EQ(made, "");
    const std::vector<std::pair<std::string, std::string>> renames = {
        {"results", ".vantrel-export-result"},
        {"private", ".vantrel-staging-privat"},
        {"x.mol", ".x.mol.vantrel-part-abcdef"},
        {"marked", ".vantrel-staging-marked"},
    };
    ASSERT_EQ(test::as_colleague([&] {
                  std::string failed;
                  for (const auto& [from, to] : renames) {
                      if (std::rename(path(from).c_str(), path(to).c_str()) != 0) {
                          failed += from + ": " + std::strerror(errno) + "\n";
                      }
                  }
                  return failed;
              }),
              "");
    EXPECT_EQ(test::as_ordinary_user([&] {
                  return error_of([&] { replace(path("new.mol"), "new molecule"); }) +
                         error_of([&] { StagingFolder staging(folder_); });
              }),
              "");
    EXPECT_EQ(test::file_text(path(".vantrel-export-result/a.sdf")), "result a");
    EXPECT_EQ(test::file_text(path(".vantrel-export-result/raw/b.sdf")), "result b");
    EXPECT_EQ(test::file_text(path(".vantrel-staging-privat/notes.txt")), "private notes");
    EXPECT_EQ(test::file_text(path(".x.mol.vantrel-part-abcdef")), "the user's molecule");
    EXPECT_EQ(test::file_text(path(".vantrel-staging-marked/data.sdf")), "marked data");
    EXPECT_EQ(test::folder_names(folder_),
              (std::vector<std::string>{".vantrel-export-result", ".vantrel-staging-marked",
                                        ".vantrel-staging-privat", ".x.mol.vantrel-part-abcdef",
                                        "new.mol"}));
}

const std::string kWater =
    "water\n  test\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\nM  END\n";

std::string extended_attribute(const std::string& file, const char* name) {
    std::string value(256, '\0');
    const ssize_t size = getxattr(file.c_str(), name, value.data(), value.size());
    return size < 0 ? "(none)" : value.substr(0, static_cast<std::size_t>(size));
}

// Every writer keeps the access control list and the extended attributes of the file it
// replaces: a named user keeps access, the group gets no more than it had.
TEST_F(ReplacingFileTest, AFileReplacedKeepsItsAccessControlListAndExtendedAttributes) {
    if (!test::acl_tools_present()) {
        GTEST_SKIP() << "getfacl and setfacl (the acl package) are not installed";
    }
    const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> writers = {
        {"replacing file", [](const std::string& f) { replace(f, "new"); }},
        {"preview writer", [](const std::string& f) { WritePreviewFile(f, "new"); }},
        {"SD writer",
         [](const std::string& f) {
             SDFileWriter writer(f);
             writer.WriteMolfile(kWater);
             writer.Close();
         }},
    };
    for (const auto& [writer, write] : writers) {
        SCOPED_TRACE(writer);
        const std::string file = path(writer + ".mol");
        put(file, "old");
        chmod(file.c_str(), 0640);
        ASSERT_TRUE(test::set_acl("u:" + std::to_string(test::kNobody) + ":rw", file));
        const std::string origin = "lab 7, bench 2";
        if (setxattr(file.c_str(), "user.origin", origin.data(), origin.size(), 0) != 0) {
            GTEST_SKIP() << "this file system takes no user attributes";
        }
        const std::string list = test::acl_text(file);
        ASSERT_NE(list.find("user:65534:rw-"), std::string::npos) << list;
        struct stat before {};
        ASSERT_EQ(stat(file.c_str(), &before), 0);
        write(file);
        struct stat after {};
        ASSERT_EQ(stat(file.c_str(), &after), 0);
        EXPECT_NE(test::file_text(file), "old");
        EXPECT_EQ(test::acl_text(file), list);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(extended_attribute(file, "user.origin"), origin);
    }

    // A file without a list keeps none, though its folder's default list gives one to every
    // file made there; a new file gets what any new file there gets.
    const std::string shared = path("shared");
    fs::create_directory(shared);
    put(shared + "/plain.mol", "old");
    ASSERT_TRUE(test::set_acl("u:" + std::to_string(test::kNobody) + ":rw", shared, true));
    const std::string plain_list = test::acl_text(shared + "/plain.mol");
    replace(shared + "/plain.mol", "new");
    EXPECT_EQ(test::acl_text(shared + "/plain.mol"), plain_list);
    const int made = open((shared + "/made.mol").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(made, 0);
    close(made);
    replace(shared + "/new.mol", "new");
    EXPECT_EQ(test::acl_text(shared + "/new.mol"), test::acl_text(shared + "/made.mol"));
    EXPECT_EQ(fs::status(shared + "/new.mol").permissions(),
              fs::status(shared + "/made.mol").permissions());
}

// A program to which root gave a capability: its user may not give one to a new file, so a
// save would drop it. The file is refused and left as it is.
TEST_F(ReplacingFileTest, AnAttributeThatCannotBeKeptLeavesTheFileAsItIs) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "giving a file a capability needs root";
    }
    test::give_to_ordinary_user(folder_);
    const std::string file = path("tool");
    put(file, "old program");
    test::give_to_ordinary_user(file);
    chmod(file.c_str(), 0755);
    vfs_cap_data capability{};
    capability.magic_etc = VFS_CAP_REVISION_2;
    capability.data[0].permitted = 1u << CAP_NET_BIND_SERVICE;
    ASSERT_EQ(setxattr(file.c_str(), "security.capability", &capability, XATTR_CAPS_SZ_2, 0), 0);
    EXPECT_EQ(test::as_ordinary_user([&] { return error_of([&] { replace(file, "new"); }); }),
              "Cannot write the file \"" + file +
                  "\": its extended attribute \"security.capability\" cannot be kept (Operation "
                  "not permitted), and is left as it is.");
    EXPECT_EQ(test::file_text(file), "old program");
    EXPECT_NE(extended_attribute(file, "security.capability"), "(none)");
    EXPECT_EQ(test::folder_names(folder_), std::vector<std::string>{"tool"});
}

// In a folder that everybody may write into and whose entries only their owners may remove
// (1777, as /tmp), another user's link may lead to any file of root's. Root follows it only when
// the link is its own or the folder owner's, as the kernel's guard for such links does.
TEST_F(ReplacingFileTest, AnotherUsersLinkInAStickySharedFolderIsNotFollowed) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "a link of another user needs root";
    }
    const std::string shared = sticky_shared_folder();
    const std::string secret = path("secret");
    put(secret, "root's own");
    chmod(secret.c_str(), 0600);
    ASSERT_EQ(test::as_ordinary_user([&] {
                  return std::to_string(
                      symlink(secret.c_str(), (shared + "/report.mol").c_str()) +
                      symlink(path("nowhere.mol").c_str(), (shared + "/dangling.mol").c_str()));
              }),
              "0");
    for (const std::string name : {"report.mol", "dangling.mol"}) {
        const std::string link = shared + "/" + name;
        EXPECT_EQ(error_of([&] { replace(link, "root's text"); }),
                  "Cannot write the file \"" + link + "\": the link \"" + link +
                      "\" in the shared folder \"" + shared +
                      "\" belongs to another user, whose links there are not followed, and is left "
                      "as it is.");
    }
    EXPECT_EQ(test::file_text(secret), "root's own");
    EXPECT_FALSE(fs::exists(path("nowhere.mol")));

    // Root's own link there is followed; so is, for the user, the link of the folder's owner.
    fs::create_symlink(path("mine.mol"), shared + "/mine.mol");
    replace(shared + "/mine.mol", "root's text");
    EXPECT_EQ(test::file_text(path("mine.mol")), "root's text");
    fs::create_directory(path("user"));
    put(path("user/users.mol"), "old");
    test::give_to_ordinary_user(path("user"));
    test::give_to_ordinary_user(path("user/users.mol"));
    fs::create_symlink(path("user/users.mol"), shared + "/users.mol");
    EXPECT_EQ(test::as_ordinary_user(
                  [&] { return error_of([&] { replace(shared + "/users.mol", "user's text"); }); }),
              "");
    EXPECT_EQ(test::file_text(path("user/users.mol")), "user's text");
}

// A file that another user planted in a sticky shared folder (umask 0, so that everybody may
// read it) would, renamed over, keep its owner and mode and hand root's content to that user:
// it is refused, naming it. Root's own file there, and a new one, are written.
TEST_F(ReplacingFileTest, AnotherUsersFileInAStickySharedFolderIsNotReplaced) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "a file of another user needs root";
    }
    const std::string shared = sticky_shared_folder();
    const std::string planted = shared + "/r.mol";
    ASSERT_EQ(test::as_ordinary_user([&] {
                  umask(0);
                  put(planted, "");
                  return "";
              }),
              "");
    const std::string refused = "Cannot write the file \"" + planted + "\": the file \"" + planted +
                                "\" in the shared folder \"" + shared +
                                "\" belongs to another user, whose files there are not written, "
                                "and is left as it is.";
    EXPECT_EQ(error_of([&] { replace(planted, kWater); }), refused);
    EXPECT_EQ(error_of([&] { WritePreviewFile(planted, "root's preview"); }), refused);
    EXPECT_EQ(test::file_text(planted), "");
    EXPECT_EQ(test::folder_names(shared), std::vector<std::string>{"r.mol"});

    put(shared + "/own.mol", "old");
    replace(shared + "/own.mol", kWater);
    replace(shared + "/new.mol", kWater);
    EXPECT_EQ(test::file_text(shared + "/own.mol"), kWater);
    EXPECT_EQ(test::file_text(shared + "/new.mol"), kWater);
}

// A link anywhere on the path, not only at its end, is followed under the same rule: another
// user's link to a folder of their choice in a sticky shared folder is refused, naming it, while
// that user follows it to their own folder.
TEST_F(ReplacingFileTest, AnotherUsersLinkInTheMiddleOfThePathIsNotFollowed) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "a link of another user needs root";
    }
    const std::string shared = sticky_shared_folder();
    fs::create_directory(path("users"));
    test::give_to_ordinary_user(path("users"));
    ASSERT_EQ(test::as_ordinary_user([&] {
                  return std::to_string(symlink(path("users").c_str(), (shared + "/dir").c_str()));
              }),
              "0");
    const std::string link = shared + "/dir";
    for (const std::string& name : {shared + "/dir/mid.mol", shared + "/dir/../tmp/dir/mid.mol",
                                    std::string("tmp/dir/mid.mol")}) {
        SCOPED_TRACE(name);
        const std::string cwd = fs::current_path();
        fs::current_path(folder_);
        EXPECT_EQ(error_of([&] { replace(name, "root's text"); }),
                  "Cannot write the file \"" + name + "\": the link \"" + link +
                      "\" in the shared folder \"" + shared +
                      "\" belongs to another user, whose links there are not followed, and is "
                      "left as it is.");
        fs::current_path(cwd);
    }
    EXPECT_TRUE(test::folder_names(path("users")).empty());

    EXPECT_EQ(test::as_ordinary_user([&] {
                  return error_of([&] { replace(shared + "/dir/mid.mol", "user's text"); });
              }),
              "");
    EXPECT_EQ(test::file_text(path("users/mid.mol")), "user's text");
    // Root's own link on the way is followed.
    fs::create_symlink(path("users"), shared + "/roots");
    replace(shared + "/roots/mid.mol", "root's text");
    EXPECT_EQ(test::file_text(path("users/mid.mol")), "root's text");
}

// A staging folder that a killed writer left, into which the user then moved a file of their
// own, is no longer only the writer's: the next save in the folder leaves it as it is.
TEST_F(ReplacingFileTest, AStagingFolderHoldingAUsersFileIsLeftAsItIs) {
    const pid_t killed = start_holder(folder_, path("a.sdf"));
    ASSERT_GT(killed, 0);
    kill_hard(killed);
    std::vector<std::string> staging;
    for (const std::string& name : test::folder_names(folder_)) {
        if (is_staging(name)) {
            staging.push_back(path(name));
        }
    }
    ASSERT_EQ(staging.size(), 2u);
    put(path("notes.txt"), "the user's notes");
    fs::rename(path("notes.txt"), staging[0] + "/notes.txt");

    replace(path("c.sdf"), "new");
    EXPECT_EQ(test::file_text(staging[0] + "/notes.txt"), "the user's notes");
    EXPECT_EQ(test::folder_names(folder_),
              (std::vector<std::string>{fs::path(staging[0]).filename(), "c.sdf"}));

    // Nor does a writer ended by a signal, nor one that ends as usual, remove such a folder.
    fs::remove_all(staging[0]);
    std::string live_path;
    {
        StagingFolder live(folder_);
        live_path = live.Path();
        std::ofstream(live.StagedPath(0)) << "staged";
        put(path("plan.txt"), "the user's plan");
        fs::rename(path("plan.txt"), live_path + "/plan.txt");
        RemovePendingStagingFolders();
        EXPECT_EQ(test::file_text(live_path + "/plan.txt"), "the user's plan");
        EXPECT_EQ(test::file_text(live.StagedPath(0)), "staged");
    }
    EXPECT_EQ(test::file_text(live_path + "/plan.txt"), "the user's plan");
}

// On a file system without owners and modes (FAT through FUSE) nothing a file had can be lost
// by a replacement: files are replaced as new ones are made, and the set-user-ID bit that a
// write clears is no concern there.
TEST_F(ReplacingFileTest, FilesOnAFileSystemWithoutOwnersOrModesAreReplaced) {
    test::FatFileSystem fat;
    if (const std::string why = fat.Mount(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    replace(fat.Path("r.mol"), "first");
    replace(fat.Path("r.mol"), kWater);
    WritePreviewFile(fat.Path("preview.txt"), "first");
    WritePreviewFile(fat.Path("preview.txt"), "second");
    {
        ReplacingFileSet set({fat.Path("x.sdf"), fat.Path("x.tsv")});
        std::ofstream(set.StagedName(0)) << "structures";
        std::ofstream(set.StagedName(1)) << "names";
        set.Commit();
    }
    {
        ReplacingFileSet set({fat.Path("x.sdf"), fat.Path("x.tsv")});
        std::ofstream(set.StagedName(0)) << "new structures";
        std::ofstream(set.StagedName(1)) << "new names";
        set.Commit();
    }
    EXPECT_EQ(test::file_text(fat.Path("r.mol")), kWater);
    EXPECT_EQ(test::file_text(fat.Path("x.sdf")), "new structures");
    EXPECT_EQ(test::file_text(fat.Path("x.tsv")), "new names");
    EXPECT_EQ(test::folder_names(fat.Folder()),
              (std::vector<std::string>{"preview.txt", "r.mol", "x.sdf", "x.tsv"}));
}

// A file marked immutable (chattr +i) cannot be written by anyone, root included, nor one marked
// append-only be replaced: each is said so, as a read-only file is, and left as it is.
TEST_F(ReplacingFileTest, AnImmutableFileIsRefusedAsOneThatCannotBeWritten) {
    const struct {
        int flag;
        std::string why;
    } cases[] = {{FS_IMMUTABLE_FL, "it is immutable, so nobody may write it"},
                 {FS_APPEND_FL, "it is append-only, so it may only grow"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string file = path("kept.mol");
        put(file, "old");
        const int fd = open(file.c_str(), O_RDONLY);
        int flags = 0;
        const bool marked = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                            (flags |= c.flag, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
        if (!marked) {
            close(fd);
            GTEST_SKIP() << "this file system or process cannot mark files ("
                         << std::strerror(errno) << ")";
        }
        EXPECT_EQ(error_of([&] { replace(file, "new"); }),
                  "Cannot write the file \"" + file + "\": " + c.why + ", and is left as it is.");
        EXPECT_EQ(error_of([&] { WritePreviewFile(file, "new"); }),
                  "Cannot write the file \"" + file + "\": " + c.why + ", and is left as it is.");
        flags &= ~c.flag;
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
        close(fd);
        EXPECT_EQ(test::file_text(file), "old");
        EXPECT_EQ(test::folder_names(folder_), std::vector<std::string>{"kept.mol"});
        fs::remove(file);
    }
}

// Writers replacing files and exports making staging folders in one folder, each in its own
// process and each cleaning up after killed writers there: none may fail because of another's
// clean-up, not even in the moment between a staging folder's making and its lock.
TEST_F(ReplacingFileTest, StagingFoldersAndWritersNeverFailOneAnother) {
    constexpr int kWriters = 4;
    constexpr int kExports = 2;
    in_processes(kWriters + kExports, 400, [&](int process, int round) {
        if (process < kWriters) {
            replace(path(std::to_string(process) + ".mol"), "save " + std::to_string(round));
        } else {
            StagingFolder staging(folder_);
            std::ofstream(staging.StagedPath(0)) << "staged";
        }
    });
    EXPECT_EQ(test::folder_names(folder_),
              (std::vector<std::string>{"0.mol", "1.mol", "2.mol", "3.mol"}));
}

// Every writer of a file a user names, each saving `text` as `name`.
using Writer = std::function<void(const std::string& name, const std::string& text)>;
std::vector<Writer> every_writer() {
    return {
        [](const std::string& name, const std::string& text) {
            ReplacingFile file(name);
            file.Write(text);
            file.Commit();
        },
        [](const std::string& name, const std::string& text) {
            SDFileWriter writer(name);
            writer.WriteMolfile(text);
            writer.Close();
        },
        [](const std::string& name, const std::string& text) { WritePreviewFile(name, text); },
        [](const std::string& name, const std::string& text) { AppendToRegularFile(name, text); },
        [](const std::string& name, const std::string& text) {
            ReplacingFileSet set({name, name + ".names"});
            std::ofstream(set.StagedName(0)) << text;
            std::ofstream(set.StagedName(1)) << text;
            set.Commit();
        },
    };
}

// What the writer said when it failed; empty when it wrote.
std::string message_of(const Writer& write, const std::string& name) {
    try {
        write(name, kWater);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// Each writer refuses the name saying why (each in its own words around it).
void expect_every_writer_refuses(const std::string& name, const std::string& why) {
    for (const Writer& write : every_writer()) {
        const std::string said = message_of(write, name);
        EXPECT_NE(said.find("\"" + name + "\": " + why), std::string::npos) << said;
    }
}

// Another user swaps their folder with their link to a root folder while root saves into the
// folder, again and again: whichever writer it is, nothing lands in the root folder, since the
// staging folder, the staged files and the renames act in the folder that was checked.
TEST_F(ReplacingFileTest, AFolderSwappedForAnotherUsersLinkNeverTakesAWrite) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "another user's swaps need root";
    }
    const std::string shared = sticky_shared_folder();
    fs::create_directory(path("R"));
    put(path("R/r.mol"), "ROOT VALUABLE");
    int saved = 0;
    {
        const test::SwappingLink swapping(shared, path("R"));
        ASSERT_TRUE(swapping.Started());
        for (const Writer& write : every_writer()) {
            for (int k = 0; k < 150; ++k) {
                saved += message_of(write, shared + "/d/r.mol").empty() ? 1 : 0;
            }
        }
    }
    EXPECT_GT(saved, 0);
    EXPECT_EQ(test::folder_names(path("R")), std::vector<std::string>{"r.mol"});
    EXPECT_EQ(test::file_text(path("R/r.mol")), "ROOT VALUABLE");
}

// The ordinary user's folder "d" (0777) in the shared folder.
std::string other_users_folder(const std::string& shared) {
    const std::string d = shared + "/d";
    EXPECT_EQ(test::as_ordinary_user([&] {
                  return mkdir(d.c_str(), 0777) == 0 && chmod(d.c_str(), 0777) == 0 ? "" : "no d";
              }),
              "");
    return d;
}

// The ordinary user renames their entry to "….real" and puts their link to `target` in its
// place.
void swap_for_link(const std::string& entry, const std::string& target) {
    EXPECT_EQ(test::as_ordinary_user([&] {
                  return rename(entry.c_str(), (entry + ".real").c_str()) == 0 &&
                                 symlink(target.c_str(), entry.c_str()) == 0
                             ? ""
                             : "no swap";
              }),
              "");
}

// The folder of a pending staging folder is swapped for a link to a root folder that holds a
// folder of the same name: a signal's clean-up removes the staging folder the writer made, and
// nothing in the root folder.
TEST_F(ReplacingFileTest, ASignalsCleanUpRemovesTheStagingFolderItMadeWhereverItsFolderWent) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "another user's swaps need root";
    }
    const std::string d = other_users_folder(sticky_shared_folder());
    const std::string root = path("R");
    ReplacingFile file(d + "/x.mol");
    file.Write("new");
    const std::vector<std::string> made = test::folder_names(d);
    ASSERT_EQ(made.size(), 1u);
    ASSERT_TRUE(is_staging(made[0]));
    fs::create_directories(root + "/" + made[0]);
    put(root + "/" + made[0] + "/0", "ROOT VALUABLE");
    swap_for_link(d, root);

    RemovePendingStagingFolders();
    ASSERT_TRUE(fs::exists(root + "/" + made[0] + "/0"));
    EXPECT_EQ(test::file_text(root + "/" + made[0] + "/0"), "ROOT VALUABLE");
    EXPECT_TRUE(test::folder_names(d + ".real").empty());
}

// The folder is swapped for a link to a root folder between the check and the save: the new
// file takes the attributes of the file that was looked at, none of the root file's that the
// name now leads to.
TEST_F(ReplacingFileTest, AttributesAreTakenFromTheFileLookedAtWhereverItsNameNowLeads) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "another user's swaps need root";
    }
    const std::string d = other_users_folder(sticky_shared_folder());
    const std::string root = path("R");
    fs::create_directory(root);
    put(d + "/x.mol", "old");
    put(root + "/x.mol", "ROOT VALUABLE");
    if (setxattr((d + "/x.mol").c_str(), "user.origin", "lab 7", 5, 0) != 0 ||
        setxattr((root + "/x.mol").c_str(), "user.secret", "root only", 9, 0) != 0) {
        GTEST_SKIP() << "this file system takes no user attributes";
    }
    ReplacingFile file(d + "/x.mol");
    file.Write("new");
    swap_for_link(d, root);
    file.Commit();

    EXPECT_EQ(test::folder_names(root), std::vector<std::string>{"x.mol"});
    EXPECT_EQ(test::file_text(root + "/x.mol"), "ROOT VALUABLE");
    const std::string saved = d + ".real/x.mol";
    EXPECT_EQ(test::file_text(saved), "new");
    EXPECT_EQ(extended_attribute(saved, "user.origin"), "lab 7");
    EXPECT_EQ(extended_attribute(saved, "user.secret"), "(none)");
}

// Two saves of one file at once: the later to commit replaces the earlier's file, as a rename
// does, and takes owner, permissions and attributes from the file it looked at, not from the
// file its name leads to by then.
TEST_F(ReplacingFileTest, TwoSavesOfOneFileAtOnceBothGoThroughWithTheFileLookedAtsAttributes) {
    const std::string x = path("x.mol");
    put(x, "old");
    chmod(x.c_str(), 0640);
    if (setxattr(x.c_str(), "user.origin", "lab 7", 5, 0) != 0) {
        GTEST_SKIP() << "this file system takes no user attributes";
    }
    ReplacingFile later(x);
    later.Write("later");
    {
        ReplacingFile earlier(x);
        earlier.Write("earlier");
        earlier.Commit();
    }
    // The earlier save's file, its attributes changed since.
    ASSERT_EQ(setxattr(x.c_str(), "user.origin", "lab 9", 5, 0), 0);
    ASSERT_EQ(setxattr(x.c_str(), "user.extra", "9", 1, 0), 0);
    ASSERT_EQ(chmod(x.c_str(), 0600), 0);

    later.Commit();
    EXPECT_EQ(test::file_text(x), "later");
    EXPECT_EQ(extended_attribute(x, "user.origin"), "lab 7");
    EXPECT_EQ(extended_attribute(x, "user.extra"), "(none)");
    struct stat info {};
    ASSERT_EQ(stat(x.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(test::folder_names(folder_), std::vector<std::string>{"x.mol"});
}

// A folder of root, root-only, holding a root-only file.
struct RootOnly {
    explicit RootOnly(const std::string& folder) : folder(folder), file(folder + "/secret") {
        fs::create_directory(folder);
        chmod(folder.c_str(), 0700);
        std::ofstream(file) << "ROOT VALUABLE";
        chmod(file.c_str(), 0600);
    }
    void expect_untouched() const {
        EXPECT_EQ(test::file_text(file), "ROOT VALUABLE");
        EXPECT_EQ(test::folder_names(folder), std::vector<std::string>{"secret"});
    }
    std::string folder;
    std::string file;
};

// In a folder that a group may write into, another member's link may lead anywhere that member
// chose: root does not follow it, sticky or not, by any writer.
TEST_F(ReplacingFileTest, AnotherMembersLinkInAGroupFolderIsNotFollowed) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "a member's link needs root";
    }
    chmod(folder_.c_str(), 0755);
    const RootOnly root(path("root"));
    const std::string group = path("G");
    fs::create_directory(group);
    ASSERT_EQ(chown(group.c_str(), 0, test::ordinary_gid()), 0);
    chmod(group.c_str(), 02775);
    const std::string link = group + "/link.mol";
    ASSERT_EQ(test::as_ordinary_user(
                  [&] { return std::to_string(symlink(root.file.c_str(), link.c_str())); }),
              "0");
    for (const mode_t mode : {02775, 03775}) {
        chmod(group.c_str(), mode);
        expect_every_writer_refuses(link, "the link \"" + link + "\" in the shared folder \"" +
                                              group +
                                              "\" belongs to another user, whose links there "
                                              "are not followed");
    }
    root.expect_untouched();
}

// Below a folder of another user, in a sticky shared folder, that user's links lead only to
// what they own: not to a root file, nor into a root folder.
TEST_F(ReplacingFileTest, BelowAnotherUsersFolderTheirLinksLeadOnlyToTheirOwn) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "another user's folder needs root";
    }
    const std::string shared = sticky_shared_folder();
    const RootOnly root(path("root"));
    ASSERT_EQ(
        test::as_ordinary_user([&] {
            umask(0);
            return std::to_string(mkdir((shared + "/bown").c_str(), 0777) +
                                  mkdir((shared + "/bd").c_str(), 0777) +
                                  mkdir((shared + "/bd/real").c_str(), 0777) +
                                  symlink(root.file.c_str(), (shared + "/bown/l.log").c_str()) +
                                  symlink(root.folder.c_str(), (shared + "/bd/l").c_str()) +
                                  symlink("real", (shared + "/bd/own").c_str()));
        }),
        "0");
    const auto leads_out = [](const std::string& link, const std::string& to) {
        return "the link \"" + link + "\", made by another user, leads to \"" + to +
               "\", which that user does not own";
    };
    expect_every_writer_refuses(shared + "/bown/l.log",
                                leads_out(shared + "/bown/l.log", root.file));
    expect_every_writer_refuses(shared + "/bd/l/in.mol", leads_out(shared + "/bd/l", root.folder));
    root.expect_untouched();
    // Their link to their own folder is followed.
    for (const Writer& write : every_writer()) {
        EXPECT_EQ(message_of(write, shared + "/bd/own/x.mol"), "");
    }
    EXPECT_TRUE(fs::exists(shared + "/bd/real/x.mol"));
}

// A name ending in "/" (or "/.") names a folder: where there is none, the message says so, with
// the name's own ending.
TEST_F(ReplacingFileTest, ANameEndingInASlashWithoutSuchAFolderSaysSo) {
    for (const std::string ending : {"/", "/."}) {
        SCOPED_TRACE(ending);
        expect_every_writer_refuses(path("new.mol" + ending), "its name ends in \"" + ending +
                                                                  "\", and there is no folder \"" +
                                                                  path("new.mol") + "\"");
    }
    EXPECT_TRUE(test::folder_names(folder_).empty());
}

}  // namespace
}  // namespace quorvane::client
