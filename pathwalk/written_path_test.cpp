#include "pathwalk/written_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testlib/file_text.h"
#include "testlib/folder_names.h"
#include "testlib/ordinary_user.h"
#include "testlib/swapping_link.h"

namespace quorvane::pathwalk {
namespace {

namespace fs = std::filesystem;

// A folder that every user may pass, holding a root-only folder "R" with a root-only file, a
// sticky world-writable "T" (as /tmp), a group folder "G" (the ordinary user's group may write
// into it) and a world-writable "W" without the sticky bit.
class WrittenPathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/pathwalk-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        base_ = pattern;
        chmod(base_.c_str(), 0755);
        make_folder("R", 0700);
        std::ofstream(path("R/secret")) << "ROOT VALUABLE";
        chmod(path("R/secret").c_str(), 0600);
        make_folder("T", 01777);
        make_folder("G", 02775);
        (void)chown(path("G").c_str(), 0, test::ordinary_gid());
        make_folder("W", 0777);
    }
    void TearDown() override { fs::remove_all(base_); }

    std::string path(const std::string& name) const { return base_ + "/" + name; }
    void make_folder(const std::string& name, mode_t mode) const {
        ASSERT_EQ(mkdir(path(name).c_str(), 0700), 0);
        chmod(path(name).c_str(), mode);
    }
    // Done as the ordinary user: "" when every step worked.
    static std::string as_user(const std::function<bool()>& steps) {
        return test::as_ordinary_user([&] { return steps() ? "" : "failed"; });
    }

    std::string base_;
};

bool user_folder(const std::string& path) {
    return mkdir(path.c_str(), 0777) == 0 && chmod(path.c_str(), 0777) == 0;
}

bool user_link(const std::string& text, const std::string& path) {
    return symlink(text.c_str(), path.c_str()) == 0;
}

TEST_F(WrittenPathTest, EachLinkOnTheWayIsFollowedOnlyUnderTheRules) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "links of another user need root";
    }
    make_folder("users", 0755);
    test::give_to_ordinary_user(path("users"));
    ASSERT_EQ(as_user([&] {
                  return user_folder(path("T/bd")) && user_folder(path("T/bd/real")) &&
                         user_folder(path("T/bown")) && user_link(path("R"), path("T/bd/l")) &&
                         user_link("real", path("T/bd/own")) &&
                         user_link("../../R", path("T/bd/up")) &&
                         user_link(path("R/secret"), path("T/bown/l.log")) &&
                         user_link(path("R"), path("T/dir")) &&
                         user_link(path("R/secret"), path("G/link.mol")) &&
                         user_link(path("R"), path("W/wl"));
              }),
              "");
    fs::create_symlink(path("R/secret"), path("G/roots.mol"));
    fs::create_symlink(path("users"), path("T/roots"));

    const auto shared_link = [&](const std::string& link, const std::string& folder) {
        return "the link \"" + path(link) + "\" in the shared folder \"" + path(folder) +
               "\" belongs to another user, whose links there are not followed";
    };
    const auto leads_out = [&](const std::string& link, const std::string& to) {
        return "the link \"" + path(link) + "\", made by another user, leads to \"" + to +
               "\", which that user does not own";
    };
    struct Case {
        std::string name;
        std::string refused;
        std::string reached;  // when followed
    };
    const std::vector<Case> cases = {
        // Another user's link where others may write: sticky, group or world.
        {path("T/dir/mid.sdf"), shared_link("T/dir", "T"), ""},
        {path("T/dir/../dot.sdf"), shared_link("T/dir", "T"), ""},
        {"T/dir/rel.sdf", shared_link("T/dir", "T"), ""},
        {path("G/link.mol"), shared_link("G/link.mol", "G"), ""},
        {path("W/wl/x.mol"), shared_link("W/wl", "W"), ""},
        // Below another user's folder, their links lead only to what they own.
        {path("T/bown/l.log"), leads_out("T/bown/l.log", path("R/secret")), ""},
        {path("T/bd/l/in.mol"), leads_out("T/bd/l", path("R")), ""},
        {path("T/bd/up/secret"), leads_out("T/bd/up", path("T")), ""},
        {path("T/bd/own/x.mol"), "", path("T/bd/real/x.mol")},
        // Root's links are root's choice.
        {path("G/roots.mol"), "", path("R/secret")},
        {path("T/roots/x.mol"), "", path("users/x.mol")},
    };
    const std::string cwd = fs::current_path();
    fs::current_path(base_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WrittenPath written = ResolveWrittenPath(c.name);
        EXPECT_EQ(written.refused, c.refused);
        EXPECT_EQ(written.error, 0);
        EXPECT_EQ(written.folder.valid(), c.refused.empty());
        if (c.refused.empty()) {
            EXPECT_EQ(written.path, c.reached);
            EXPECT_EQ(written.folder_path + "/" + written.name, c.reached);
        }
    }
    fs::current_path(cwd);
    EXPECT_EQ(test::folder_names(path("R")), std::vector<std::string>{"secret"});
}

// Below another user's folder, that user's link written as an absolute path is judged by what it
// leads to, as the same link written relative: to their own file, or a new one in their own
// folder, it is followed; to anything of another's, or a file in another's folder, it is not, and
// nothing is made on its way there.
TEST_F(WrittenPathTest, AnotherUsersAbsoluteLinkIsJudgedByWhatItLeadsTo) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "links of another user need root";
    }
    ASSERT_EQ(as_user([&] {
                  return user_folder(path("T/bd")) && user_folder(path("T/bd/real")) &&
                         (std::ofstream(path("T/bd/own.mol")) << "b's").good() &&
                         (std::ofstream(path("G/bs.mol")) << "b's").good() &&
                         user_link(path("T/bd/own.mol"), path("T/bd/abs.mol")) &&
                         user_link("own.mol", path("T/bd/rel.mol")) &&
                         user_link(path("T/bd/new.mol"), path("T/bd/absnew.mol")) &&
                         user_link(path("T/bd/real"), path("T/bd/absdir")) &&
                         user_link(path("T/bd/real/../../../R/secret"), path("T/bd/up.mol")) &&
                         user_link(path("R/secret"), path("T/bd/out.mol")) &&
                         user_link(path("R/new.mol"), path("T/bd/outnew.mol")) &&
                         user_link(path("R/made"), path("T/bd/outmade")) &&
                         user_link(path("G/bs.mol"), path("T/bd/group.mol")) &&
                         user_link(path("T"), path("T/bd/top"));
              }),
              "");
    const auto leads_out = [&](const std::string& link, const std::string& to) {
        return "the link \"" + path(link) + "\", made by another user, leads to \"" + to +
               "\", which that user does not own";
    };
    const auto leads_into = [&](const std::string& link, const std::string& to,
                                const std::string& folder) {
        return "the link \"" + path(link) + "\", made by another user, leads to \"" + path(to) +
               "\" in the folder \"" + path(folder) + "\", which that user does not own";
    };
    struct Case {
        std::string name;
        std::string refused;
        std::string reached;  // when followed
    };
    const std::vector<Case> cases = {
        {"T/bd/abs.mol", "", path("T/bd/own.mol")},
        {"T/bd/rel.mol", "", path("T/bd/own.mol")},
        {"T/bd/absnew.mol", "", path("T/bd/new.mol")},
        {"T/bd/absdir/x.mol", "", path("T/bd/real/x.mol")},
        {"T/bd/up.mol", leads_out("T/bd/up.mol", path("R/secret")), ""},
        {"T/bd/out.mol", leads_out("T/bd/out.mol", path("R/secret")), ""},
        {"T/bd/outnew.mol", leads_into("T/bd/outnew.mol", "R/new.mol", "R"), ""},
        {"T/bd/outmade/x.ini", leads_out("T/bd/outmade", path("R")), ""},
        {"T/bd/group.mol", leads_into("T/bd/group.mol", "G/bs.mol", "G"), ""},
        {"T/bd/top/x.mol", leads_out("T/bd/top", path("T")), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WrittenPath written = ResolveWrittenPath(path(c.name), MissingFolders::kMake);
        EXPECT_EQ(written.refused, c.refused);
        EXPECT_EQ(written.error, 0);
        if (c.refused.empty()) {
            EXPECT_EQ(written.folder_path + "/" + written.name, c.reached);
        }
    }
    EXPECT_EQ(test::folder_names(path("R")), std::vector<std::string>{"secret"});
}

// A path may pass more folders than a process may open at once: the walk holds only the folder
// it is in, and goes back up by ".." to the very folders it passed.
TEST_F(WrittenPathTest, APathOfMoreFoldersThanOpenDescriptorsIsWalked) {
    constexpr int kFolders = 1100;
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit lower = old;
    lower.rlim_cur = std::min<rlim_t>(old.rlim_cur, 1024);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lower), 0);
    int folder = open(base_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string deep = base_;
    for (int k = 0; k < kFolders; ++k) {
        ASSERT_EQ(mkdirat(folder, "d", 0755), 0);
        const int inner = openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(folder);
        folder = inner;
        deep += "/d";
    }
    close(folder);
    const WrittenPath written = ResolveWrittenPath(deep + "/x.mol");
    const WrittenPath back = ResolveWrittenPath(deep + "/../../y.mol");
    setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_EQ(written.error, 0);
    EXPECT_EQ(written.path, deep + "/x.mol");
    EXPECT_TRUE(written.folder.valid());
    EXPECT_EQ(back.error, 0);
    EXPECT_EQ(back.path, deep.substr(0, deep.size() - 4) + "/y.mol");
    EXPECT_TRUE(back.folder.valid());
}

TEST_F(WrittenPathTest, AMissingFolderOnTheWayIsToldApartFromANameEndingInASlash) {
    struct Case {
        std::string name;
        bool named;
        std::string path;
    };
    for (const Case& c : std::vector<Case>{{path("T/new.mol/"), true, path("T/new.mol")},
                                           {path("T/new.mol/."), true, path("T/new.mol")},
                                           {path("T/no/x.mol"), false, path("T/no/x.mol")},
                                           {path("T/no/x/"), false, path("T/no/x")}}) {
        SCOPED_TRACE(c.name);
        const WrittenPath written = ResolveWrittenPath(c.name);
        EXPECT_EQ(written.error, ENOENT);
        EXPECT_EQ(written.missing_folder_named, c.named);
        EXPECT_EQ(written.path, c.path);
    }
}

// Folders are made part by part, each after the walk checked the one it goes into: never
// through another user's link.
TEST_F(WrittenPathTest, MissingFoldersAreMadeAlongTheWalkOnly) {
    const WrittenPath made = ResolveWrittenPath(path("a/b/c.ini"), MissingFolders::kMake);
    EXPECT_EQ(made.error, 0);
    EXPECT_FALSE(made.exists);
    EXPECT_EQ(made.path, path("a/b/c.ini"));
    EXPECT_TRUE(fs::is_directory(path("a/b")));
    if (geteuid() != 0) {
        return;
    }
    ASSERT_EQ(as_user([&] { return user_link(path("R"), path("T/Quorvane")); }), "");
    const WrittenPath refused =
        ResolveWrittenPath(path("T/Quorvane/config/x.ini"), MissingFolders::kMake);
    EXPECT_FALSE(refused.refused.empty());
    EXPECT_EQ(test::folder_names(path("R")), std::vector<std::string>{"secret"});
}

// However the other user swaps their folder and their link meanwhile, the folder the walk hands
// over is the one it checked: what is made in it never lands in the root folder.
TEST_F(WrittenPathTest, TheFolderHandedOverIsTheOneChecked) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "another user's swaps need root";
    }
    struct stat root_folder {};
    ASSERT_EQ(stat(path("R").c_str(), &root_folder), 0);
    int walked = 0;
    {
        const test::SwappingLink swapping(path("T"), path("R"));
        ASSERT_TRUE(swapping.Started());
        for (int k = 0; k < 3000; ++k) {
            const WrittenPath written = ResolveWrittenPath(path("T/d/r.mol"));
            if (!written.folder.valid()) {
                continue;
            }
            ++walked;
            struct stat folder {};
            ASSERT_EQ(fstat(written.folder.get(), &folder), 0);
            EXPECT_NE(folder.st_ino, root_folder.st_ino);
            const int fd = openat(written.folder.get(), "new", O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd >= 0) {
                close(fd);
                unlinkat(written.folder.get(), "new", 0);
            }
        }
    }
    EXPECT_GT(walked, 0);
    EXPECT_EQ(test::folder_names(path("R")), std::vector<std::string>{"secret"});
    EXPECT_EQ(test::file_text(path("R/secret")), "ROOT VALUABLE");
}

}  // namespace
}  // namespace quorvane::pathwalk
