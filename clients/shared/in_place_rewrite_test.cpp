#include "clients/shared/in_place_rewrite.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "clients/shared/noted_rewrites.h"
#include "clients/shared/preview_file.h"
#include "clients/shared/regular_file.h"
#include "clients/shared/replacing_file.h"
#include "clients/shared/sd_file_reader.h"
#include "clients/shared/sd_file_writer.h"
#include "clients/shared/staging_records.h"
#include "pathwalk/in_place_records.h"
#include "testlib/access_control_lists.h"
#include "testlib/file_text.h"
#include "testlib/folder_names.h"
#include "testlib/killed_countdown.h"
#include "testlib/killed_writes.h"
#include "testlib/ordinary_user.h"
#include "testlib/set_version.h"
#include "testlib/team_members.h"

namespace quorvane::client {
namespace {

namespace fs = std::filesystem;

using test::become_member;
using test::kMemberA;
using test::kMemberB;
using test::kTeam;

std::string as_a(const std::function<std::string()>& action) {
    return test::as_member_a(action);
}

std::string as_b(const std::function<std::string()>& action) {
    return test::as_member_b(action);
}

using AsMember = std::function<std::string(const std::function<std::string()>&)>;

// The members who mend what member a's killed writers leave: b, a third member c, and root.
const std::vector<std::pair<std::string, AsMember>>& menders() {
    static const std::vector<std::pair<std::string, AsMember>> menders = {
        {"b", as_b},
        {"c", test::as_member_c},
        {"root", [](const std::function<std::string()>& act) { return act(); }}};
    return menders;
}

std::string error_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const ReplacingFileError& error) {
        return error.what();
    }
    return "";
}

void put(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
}

void replace(const std::string& name, const std::string& text) {
    ReplacingFile file(name);
    file.Write(text);
    file.Commit();
}

std::string extended_attribute(const std::string& file, const char* name) {
    std::string value(256, '\0');
    const ssize_t size = getxattr(file.c_str(), name, value.data(), value.size());
    return size < 0 ? "(none)" : value.substr(0, static_cast<std::size_t>(size));
}

const std::string kWater =
    "water\n  test\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\nM  END\n";

// A folder "G" that the team shares (2775, of the team's group) in a folder every user may
// pass, holding member b's "team.mol" (0664, of the team's group).
class GroupFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "two members of a group need root";
        }
        char pattern[] = "/tmp/in_place_rewrite_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        top_ = pattern;
        shared_ = top_ + "/G";
        file_ = shared_ + "/team.mol";
        chmod(top_.c_str(), 0755);
        ASSERT_EQ(mkdir(shared_.c_str(), 0755), 0);
        ASSERT_EQ(chown(shared_.c_str(), 0, kTeam), 0);
        ASSERT_EQ(chmod(shared_.c_str(), 02775), 0);
        ASSERT_EQ(as_b([&] {
                      put(file_, old_);
                      return "";
                  }),
                  "");
    }
    void TearDown() override {
        if (!top_.empty()) {
            fs::remove_all(top_);
        }
    }
    static struct stat stat_of(const std::string& path) {
        struct stat info {};
        EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
        return info;
    }

    std::string top_;
    std::string shared_;
    std::string file_;
    // Copied in one write; the new content in four, so that a rewrite can be killed halfway.
    const std::string old_ = "b's molecule " + std::string(1000, 'b');
    const std::string new_ = "a's molecule " + std::string(200'000, 'a');
};

// A member saves over the teammate's file that the group may write: a new file could not take
// its owner and group, so the file is written in place and stays the teammate's, with its
// permissions, access control list, extended attributes and inode, and nothing else is left in
// the folder. Every writer does so.
TEST_F(GroupFolderTest, AMemberSavesOverATeammatesFileInPlace) {
    const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> writers = {
        {"replacing file", [&](const std::string& f) { replace(f, new_); }},
        {"preview writer", [&](const std::string& f) { WritePreviewFile(f, new_); }},
        {"SD writer",
         [](const std::string& f) {
             SDFileWriter writer(f);
             writer.WriteMolfile(kWater);
             writer.Close();
         }},
    };
    const bool lists = test::acl_tools_present();
    for (const auto& [writer, write] : writers) {
        SCOPED_TRACE(writer);
        put(file_, old_);
        const std::string origin = "bench 4";
        const bool attributes =
            setxattr(file_.c_str(), "user.origin", origin.data(), origin.size(), 0) == 0;
        if (lists) {
            ASSERT_TRUE(test::set_acl("u:" + std::to_string(test::kColleague) + ":r", file_));
        }
        const std::string list = test::acl_text(file_);
        const struct stat before = stat_of(file_);
        ASSERT_EQ(before.st_uid, kMemberB);
        ASSERT_EQ(before.st_gid, kTeam);

        EXPECT_EQ(as_a([&] { return error_of([&] { write(file_); }); }), "");
        const struct stat after = stat_of(file_);
        EXPECT_NE(test::file_text(file_), old_);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, kMemberB);
        EXPECT_EQ(after.st_gid, kTeam);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_nlink, 1u);
        EXPECT_EQ(test::acl_text(file_), list);
        if (attributes) {
            EXPECT_EQ(extended_attribute(file_, "user.origin"), origin);
        }
        EXPECT_EQ(test::folder_names(shared_), std::vector<std::string>{"team.mol"});
    }

    // Files a member may not write are left as they are, as before.
    const std::string saved = test::file_text(file_);
    chmod(file_.c_str(), 0644);
    EXPECT_EQ(as_a([&] { return error_of([&] { replace(file_, new_); }); }),
              "Cannot write the file \"" + file_ + "\": it is read-only, and is left as it is.");
    EXPECT_EQ(test::file_text(file_), saved);
}

// In a sticky folder that everybody may write into, another user's file may be planted there to
// read what the writer puts into it: though the member may write it, it is left as it is.
TEST_F(GroupFolderTest, AnotherUsersFileInAStickySharedFolderIsStillLeftAsItIs) {
    const std::string sticky = top_ + "/tmp";
    ASSERT_EQ(mkdir(sticky.c_str(), 0755), 0);
    ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
    const std::string planted = sticky + "/r.mol";
    ASSERT_EQ(as_b([&] {
                  umask(0);
                  put(planted, "");
                  return "";
              }),
              "");
    EXPECT_EQ(as_a([&] { return error_of([&] { replace(planted, new_); }); }),
              "Cannot write the file \"" + planted + "\": the file \"" + planted +
                  "\" in the shared folder \"" + sticky +
                  "\" belongs to another user, whose files there are not written, and is left "
                  "as it is.");
    EXPECT_EQ(test::file_text(planted), "");
    EXPECT_EQ(test::folder_names(sticky), std::vector<std::string>{"r.mol"});
}

// Members saving the same teammate's file at once all succeed, take turns (none finds another's
// folder abandoned) and leave one whole save, the teammate's still.
TEST_F(GroupFolderTest, SavesInPlaceAtOnceAllSucceedAndEndWhole) {
    constexpr int kSavers = 3;
    constexpr int kRounds = 15;
    const auto content = [](int saver, int round) {
        return "save " + std::to_string(saver) + "." + std::to_string(round) + " " +
               std::string(150'000, static_cast<char>('a' + saver));
    };
    std::vector<pid_t> savers;
    for (int saver = 0; saver < kSavers; ++saver) {
        const pid_t child = fork();
        if (child == 0) {
            become_member<kMemberA>();
            int failures = 0;
            for (int round = 0; round < kRounds; ++round) {
                failures +=
                    error_of([&] { replace(file_, content(saver, round)); }).empty() ? 0 : 1;
            }
            std::_Exit(failures);
        }
        savers.push_back(child);
    }
    for (const pid_t saver : savers) {
        int status = 0;
        ASSERT_EQ(waitpid(saver, &status, 0), saver);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const std::string text = test::file_text(file_);
    bool whole = false;
    for (int saver = 0; saver < kSavers; ++saver) {
        for (int round = 0; round < kRounds; ++round) {
            whole = whole || text == content(saver, round);
        }
    }
    EXPECT_TRUE(whole) << text.substr(0, 20) << "... " << text.size() << " bytes";
    EXPECT_EQ(stat_of(file_).st_uid, kMemberB);
    EXPECT_EQ(test::folder_names(shared_), std::vector<std::string>{"team.mol"});
}

// Member a's save, killed before its `write`-th positioned write: the first copies the file
// into the staging folder, the later ones write the new content into the file in chunks.
std::string killed_save(const std::string& file, const std::string& text, int write) {
    return as_a([&] {
        const pid_t child = fork();
        if (child == 0) {
            test::KilledWrites::KillBefore(write);
            const std::string error = error_of([&] { replace(file, text); });
            std::_Exit(error.empty() ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return std::string(WIFSIGNALED(status) ? "killed" : "not killed");
    });
}

// Killed while it wrote the copy or the file (empty, or part of the new content), a member's
// save leaves the file to the next save of that member in the folder, which puts the old content
// back from the copy; a file that someone wrote since is left as they wrote it.
TEST_F(GroupFolderTest, TheNextSaveInTheFolderPutsBackAFileLeftHalfWritten) {
    const struct {
        int write;
        std::size_t left;  // bytes of the new content in the file when killed
    } cases[] = {{1, old_.size()}, {2, 0}, {3, 65536}, {4, 131072}};
    const ino_t inode = stat_of(file_).st_ino;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.write);
        ASSERT_EQ(killed_save(file_, new_, c.write), "killed");
        const std::string left = test::file_text(file_);
        if (c.write == 1) {
            EXPECT_EQ(left, old_);
        } else {
            EXPECT_EQ(left, new_.substr(0, c.left));
        }
        const std::vector<std::string> names = test::folder_names(shared_);
        EXPECT_EQ(std::count_if(names.begin(), names.end(),
                                [](const std::string& name) {
                                    return name.starts_with(".vantrel-rewrite-");
                                }),
                  1);

        EXPECT_EQ(as_a([&] { return error_of([&] { replace(shared_ + "/next.mol", kWater); }); }),
                  "");
        EXPECT_EQ(test::file_text(file_), old_);
        EXPECT_EQ(stat_of(file_).st_ino, inode);
        EXPECT_EQ(stat_of(file_).st_uid, kMemberB);
        EXPECT_EQ(test::folder_names(shared_), (std::vector<std::string>{"next.mol", "team.mol"}));
    }

    ASSERT_EQ(killed_save(file_, new_, 3), "killed");
    ASSERT_EQ(as_b([&] {
                  put(file_, "b's later molecule");
                  return "";
              }),
              "");
    EXPECT_EQ(as_a([&] { return error_of([&] { replace(shared_ + "/next.mol", kWater); }); }), "");
    EXPECT_EQ(test::file_text(file_), "b's later molecule");
    EXPECT_EQ(test::folder_names(shared_), (std::vector<std::string>{"next.mol", "team.mol"}));
}

// What the readers of a file say of it: its text, or why it is not read (the programs' Open and
// the SD reader, which refuse alike).
std::string as_read(const std::string& file) {
    std::string said;
    try {
        said = ReadRegularFile(file, 1 << 20);
        TSDFileReader reader;
        reader.OpenFile(file);
    } catch (const std::exception& error) {
        return error.what();
    }
    return said;
}

// The path of the only rewrite folder in the folder; empty when there is none.
std::string rewrite_folder_in(const std::string& folder) {
    std::string found;
    for (const std::string& name : test::folder_names(folder)) {
        if (name.starts_with(".vantrel-rewrite-")) {
            EXPECT_TRUE(found.empty()) << name;
            found = folder + "/" + name;
        }
    }
    return found;
}

// Without the writer's private staging folders, which only its user reads or removes.
std::vector<std::string> shared_names(const std::string& folder) {
    std::vector<std::string> names = test::folder_names(folder);
    std::erase_if(names,
                  [](const std::string& name) { return name.starts_with(".vantrel-staging-"); });
    return names;
}

// The team's folder with the members' accounts, which a writer asks who may write a file.
class TeamRewriteTest : public GroupFolderTest {
  protected:
    void SetUp() override {
        GroupFolderTest::SetUp();
        if (!IsSkipped()) {
            ASSERT_TRUE(test::TeamAccounts());
        }
    }
    void put_as_b(const std::string& text) const {
        ASSERT_EQ(as_b([&] {
                      put(file_, text);
                      return "";
                  }),
                  "");
    }
    std::string why_not_read(const std::string& copy) const {
        return "Cannot open \"" + file_ + "\": the file \"" + file_ +
               "\" is being written in place, or was when the program writing it was stopped, "
               "and is not read until it is whole; its old content is kept in \"" +
               copy +
               "\", which the next save in its folder by anyone who may write the file puts back.";
    }
};

// Member a's save over b's file, killed at each of its writes: while the file is half written,
// every member's readers refuse it, naming the copy, which the team may read and which has the
// file's group and mode; the next save in the folder of b, of a third member or of root puts the
// old content back, and the file stays b's, the same file.
TEST_F(TeamRewriteTest, AHalfWrittenFileIsRefusedAndPutBackByTheNextWriterOfAnyMember) {
    const ino_t inode = stat_of(file_).st_ino;
    for (const auto& [who, as_mender] : menders()) {
        int half_written = 0;
        int write = 1;
        for (;; ++write) {
            SCOPED_TRACE(who + " after a kill before write " + std::to_string(write));
            put_as_b(old_);
            if (killed_save(file_, new_, write) != "killed") {
                break;
            }
            const std::string left = test::file_text(file_);
            const std::string copy = rewrite_folder_in(shared_) + "/.vantrel-backup";
            if (left != old_) {
                ++half_written;
                EXPECT_EQ(as_b([&] { return as_read(file_); }), why_not_read(copy));
                EXPECT_EQ(test::as_member_c([&] { return as_read(file_); }), why_not_read(copy));
                EXPECT_EQ(as_b([&] { return test::file_text(copy); }), old_);
                EXPECT_EQ(stat_of(copy).st_gid, kTeam);
                EXPECT_EQ(stat_of(copy).st_mode & 07777, 0664u);
            }

            EXPECT_EQ(as_mender([&] {
                          return error_of([&] { replace(shared_ + "/next.mol", kWater); });
                      }),
                      "");
            EXPECT_EQ(test::file_text(file_), old_);
            EXPECT_EQ(stat_of(file_).st_ino, inode);
            EXPECT_EQ(stat_of(file_).st_uid, kMemberB);
            EXPECT_EQ(as_b([&] { return as_read(file_); }), old_);
            EXPECT_EQ(shared_names(shared_), (std::vector<std::string>{"next.mol", "team.mol"}));
            fs::remove(shared_ + "/next.mol");
        }
        // The copy, then the file emptied and written in two chunks.
        EXPECT_GE(write, 5);
        EXPECT_EQ(half_written, write - 2);
        EXPECT_EQ(test::file_text(file_), new_);
    }
    // What a's staging folders kept of the new content goes with a's next save there.
    EXPECT_EQ(as_a([&] { return error_of([&] { replace(shared_ + "/next.mol", kWater); }); }), "");
    EXPECT_EQ(test::folder_names(shared_), (std::vector<std::string>{"next.mol", "team.mol"}));
}

// Member a's save killed halfway, and no writer comes into the folder again: the next start of
// any of a's programs puts the file back, from the note that a's programs keep of such folders.
TEST_F(TeamRewriteTest, TheNextStartOfTheWritersProgramsPutsBackWhatItsKilledSaveLeft) {
    const std::string config = top_ + "/a-config";
    ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
    ASSERT_EQ(chown(config.c_str(), kMemberA, kMemberA), 0);
    const std::string note = config + "/pending-rewrites";
    ASSERT_EQ(as_a([&] {
                  const pid_t child = fork();
                  if (child == 0) {
                      MendNotedRewrites(note);  // the program's start
                      test::KilledWrites::KillBefore(3);
                      replace(file_, new_);
                      std::_Exit(0);
                  }
                  int status = 0;
                  waitpid(child, &status, 0);
                  return std::string(WIFSIGNALED(status) ? "killed" : "not killed");
              }),
              "killed");
    ASSERT_EQ(test::file_text(file_), new_.substr(0, 65536));

    EXPECT_EQ(as_a([&] {
                  MendNotedRewrites(note);
                  return test::file_text(note);
              }),
              "");
    EXPECT_EQ(test::file_text(file_), old_);
    EXPECT_EQ(stat_of(file_).st_uid, kMemberB);
    EXPECT_EQ(rewrite_folder_in(shared_), "");
}

// Member c, who may not write b's file, plants a rewrite folder of its own whose copy holds what
// c would have in b's file; or c swaps its own copy into a's rewrite folder of a save killed
// halfway. No writer, root and b included, writes c's copy into b's file, and a planted record
// names no file that its readers refuse.
TEST_F(TeamRewriteTest, ARewriteFolderLeadsNoWriterToWriteWhatItsMakerCouldNot) {
    const std::string planted = "c's content";
    const auto plant = [&] {
        return test::as_member_c([&] {
            const std::string folder = shared_ + "/.vantrel-rewrite-c0c0c0";
            struct stat made {};
            struct stat file {};
            if (mkdir(folder.c_str(), 0775) != 0 || stat(folder.c_str(), &made) != 0 ||
                stat(file_.c_str(), &file) != 0) {
                return std::string("cannot plant");
            }
            put(folder + "/" +
                    pathwalk::RewriteMarkName({static_cast<std::uint64_t>(made.st_dev),
                                               static_cast<std::uint64_t>(made.st_ino)}),
                "");
            pathwalk::RewriteRecord record;
            record.target = file_;
            record.name = "team.mol";
            record.file = {static_cast<std::uint64_t>(file.st_dev),
                           static_cast<std::uint64_t>(file.st_ino)};
            put(folder + "/.vantrel-in-place", pathwalk::RewriteRecordText(record));
            put(folder + "/.vantrel-backup", planted);
            put(folder + "/.vantrel-new", test::file_text(file_) + "more");
            return std::string();
        });
    };
    chmod(file_.c_str(), 0644);
    ASSERT_EQ(plant(), "");
    for (const auto& as_writer : {as_b, as_a}) {
        EXPECT_EQ(
            as_writer([&] { return error_of([&] { replace(shared_ + "/next.mol", kWater); }); }),
            "");
    }
    EXPECT_EQ(error_of([&] { replace(shared_ + "/next.mol", kWater); }), "");
    EXPECT_EQ(test::file_text(file_), old_);
    EXPECT_EQ(as_b([&] { return as_read(file_); }), old_);
    fs::remove_all(shared_ + "/.vantrel-rewrite-c0c0c0");

    // c may write the file, but the copy in a's rewrite folder is not a's.
    chmod(file_.c_str(), 0664);
    ASSERT_EQ(killed_save(file_, new_, 3), "killed");
    const std::string copy = rewrite_folder_in(shared_) + "/.vantrel-backup";
    ASSERT_EQ(test::as_member_c([&] {
                  fs::remove(copy);
                  put(copy, planted);
                  return "";
              }),
              "");
    EXPECT_EQ(error_of([&] { replace(shared_ + "/next.mol", kWater); }), "");
    EXPECT_EQ(test::file_text(file_), new_.substr(0, 65536));
    EXPECT_NE(rewrite_folder_in(shared_), "");
}

// A file's owner, group, mode, inode, number of names, access control list and extended
// attribute, as one text to compare.
std::string kept_of(const std::string& file) {
    struct stat info {};
    if (stat(file.c_str(), &info) != 0) {
        return "(none)";
    }
    return std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid) + " " +
           std::to_string(info.st_mode & 07777) + " inode " + std::to_string(info.st_ino) + " " +
           std::to_string(info.st_nlink) + " names; " + test::acl_text(file) + "; " +
           extended_attribute(file, "user.origin");
}

// A teammate's set in the shared folder: b's "team.sdf" (ACL, extended attribute) and
// "team.altnames.tsv" (in the shared folder "data" below, through root's link, and with a
// second name, "names.tsv"), a's own "team.uniterms.tsv"; all of them of the team's group and
// 0664. Member a replaces the set as an export does.
class TeamSetTest : public GroupFolderTest {
  protected:
    void SetUp() override {
        GroupFolderTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(test::TeamAccounts());
        names_ = {shared_ + "/team.sdf", shared_ + "/team.altnames.tsv",
                  shared_ + "/team.uniterms.tsv"};
        data_ = shared_ + "/data";
        ASSERT_EQ(mkdir(data_.c_str(), 0755), 0);
        ASSERT_EQ(chown(data_.c_str(), 0, kTeam), 0);
        ASSERT_EQ(chmod(data_.c_str(), 02775), 0);
        fs::create_symlink("data/team.altnames.tsv", names_[1]);
        put_old_set();
    }
    void put_old_set() {
        ASSERT_EQ(as_b([&] {
                      put(names_[0], content("old", 0));
                      put(names_[1], content("old", 1));
                      const std::string origin = "bench 4";
                      setxattr(names_[0].c_str(), "user.origin", origin.data(), origin.size(), 0);
                      std::error_code ignored;
                      fs::create_hard_link(data_ + "/team.altnames.tsv", shared_ + "/names.tsv",
                                           ignored);
                      return "";
                  }),
                  "");
        ASSERT_EQ(as_a([&] {
                      put(names_[2], content("old", 2));
                      return "";
                  }),
                  "");
        if (test::acl_tools_present()) {
            ASSERT_TRUE(test::set_acl("u:" + std::to_string(test::kColleague) + ":r", names_[0]));
        }
    }
    // Large enough for the first file to be written in place in several writes.
    static std::string content(const std::string& version, std::size_t k) {
        return version + " " + std::to_string(k) + std::string(k == 0 ? 200'000 : 1000, '.');
    }
    // "old" or "new" when the whole set is of one version, else what each file is.
    std::string set_version() const { return quorvane::test::set_version(names_, content); }
    std::vector<std::string> kept() const {
        std::vector<std::string> kept;
        for (const std::string& name : names_) {
            kept.push_back(kept_of(name));
        }
        return kept;
    }
    static void replace_set(const std::vector<std::string>& names) {
        ReplacingFileSet set(names);
        for (std::size_t k = 0; k < names.size(); ++k) {
            put(set.StagedName(k), content("new", k));
        }
        set.Commit();
    }
    // Member a's replacement (of the set, or of the files named), killed before its `calls`-th
    // call of the kind (0: never); whether it was killed.
    template <class Countdown>
    bool killed_replacement(int calls) const {
        return killed_replacement<Countdown>(calls, names_);
    }
    template <class Countdown>
    bool killed_replacement(int calls, const std::vector<std::string>& names) const {
        return as_a([&] {
                   const pid_t child = fork();
                   if (child == 0) {
                       Countdown::KillBefore(calls);
                       const std::string error = error_of([&] { replace_set(names); });
                       std::_Exit(error.empty() ? 0 : 1);
                   }
                   int status = 0;
                   waitpid(child, &status, 0);
                   return std::string(WIFSIGNALED(status) ? "killed" : "");
               }) == "killed";
    }
    // In each folder of the set.
    void next_save() const { next_save_of(as_a); }
    void next_save_of(const AsMember& as_member) const {
        for (const std::string& folder : {shared_, data_}) {
            ASSERT_EQ(
                as_member([&] { return error_of([&] { replace(folder + "/next.mol", kWater); }); }),
                "");
        }
    }
    // Member a's replacement killed before each write of a copy or new content and before each
    // rename, each time followed by the next save in the set's folders of `as_member`: the set is
    // old or new, never a mix, the teammates' files theirs and a's file a's, nothing else left in
    // the folders, and b's readers take the set. The copies are written before the commit record,
    // the new content after it: both are met.
    void whole_after_each_kill(const AsMember& as_member) {
        const std::vector<std::string> before = kept();
        int old_sets = 0;
        int new_sets = 0;
        for (const bool renames : {false, true}) {
            for (int call = 1;; ++call) {
                SCOPED_TRACE((renames ? "rename " : "write ") + std::to_string(call));
                put_old_set();
                if (!(renames ? killed_replacement<test::KilledRenames>(call)
                              : killed_replacement<test::KilledWrites>(call))) {
                    break;
                }
                next_save_of(as_member);
                const std::string version = set_version();
                EXPECT_TRUE(version == "old" || version == "new") << version;
                (version == "old" ? old_sets : new_sets) += 1;
                const std::vector<std::string> after = kept();
                EXPECT_EQ(after[0], before[0]);
                EXPECT_EQ(after[1], before[1]);
                EXPECT_EQ(stat_of(names_[2]).st_uid, kMemberA);
                EXPECT_EQ(test::folder_names(shared_), whole_);
                EXPECT_EQ(test::folder_names(data_),
                          (std::vector<std::string>{"next.mol", "team.altnames.tsv"}));
                EXPECT_TRUE(whole(read_by_b(), version)) << version;
            }
        }
        EXPECT_GT(old_sets, 0);
        EXPECT_GT(new_sets, 0);
    }
    // Member a's replacement killed after its commit record, while it writes the teammates'
    // files, at the first write that leaves the set part new; whether one did.
    bool killed_part_new() {
        for (int write = 1; write < 20; ++write) {
            put_old_set();
            if (killed_replacement<test::KilledWrites>(write) && set_version() != "old" &&
                set_version() != "new") {
                return true;
            }
        }
        return false;
    }
    static std::vector<std::string> staging_folders_in(const std::string& folder) {
        std::vector<std::string> found;
        for (const std::string& name : test::folder_names(folder)) {
            if (name.starts_with(".vantrel-staging-")) {
                found.push_back(folder + "/" + name);
            }
        }
        return found;
    }
    // Two sets of member a in the shared folder, each left by its killed writer (`first_killed`,
    // `second_killed`: whether it was killed): their staging folders, first and second. The
    // first is held meanwhile, as a live writer holds it, so that a's second writer leaves it.
    std::pair<std::string, std::string> two_killed_sets(
        const std::function<bool()>& first_killed,
        const std::function<bool()>& second_killed) const {
        if (!first_killed()) {
            return {};
        }
        const std::string first = staging_folders_in(shared_).at(0);
        {
            const pathwalk::Descriptor held(
                open(first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (flock(held.get(), LOCK_EX) != 0 || !second_killed()) {
                return {};
            }
        }
        const std::vector<std::string> folders = staging_folders_in(shared_);
        if (folders.size() != 2) {
            return {};
        }
        return {first, folders[0] == first ? folders[1] : folders[0]};
    }
    // Member c swaps the commit records of the two staging folders.
    static std::string swap_commit_records(const std::string& first, const std::string& second) {
        return test::as_member_c([&] {
            fs::rename(first + "/.vantrel-commit", first + "/swapped");
            fs::rename(second + "/.vantrel-commit", first + "/.vantrel-commit");
            fs::rename(first + "/swapped", second + "/.vantrel-commit");
            return "";
        });
    }
    // What member b's readers say of each file of the set (or of the files named), one after
    // another.
    std::string read_by_b() const { return read_by_b(names_); }
    static std::string read_by_b(const std::vector<std::string>& names) {
        return as_b([&] {
            std::string said;
            for (const std::string& name : names) {
                said += as_read(name) + '\0';
            }
            return said;
        });
    }
    // Whether the readers read a set of `count` files whole, of the version.
    static bool whole(const std::string& read, const std::string& version, std::size_t count = 3) {
        std::string expected;
        for (std::size_t k = 0; k < count; ++k) {
            expected += content(version, k) + '\0';
        }
        return read == expected;
    }

    std::string data_;
    std::vector<std::string> names_;
    const std::vector<std::string> whole_ = {
        "data",     "names.tsv", "next.mol",         "team.altnames.tsv",
        "team.mol", "team.sdf",  "team.uniterms.tsv"};
};

// The teammate's files of the set are written in place and stay b's, with their mode, list,
// attribute and other name; a's own file is renamed over; nothing else stays in the folder.
TEST_F(TeamSetTest, AMemberReplacesASetOfTeammatesFilesInPlace) {
    const std::vector<std::string> before = kept();
    EXPECT_EQ(as_a([&] { return error_of([&] { replace_set(names_); }); }), "");
    EXPECT_EQ(set_version(), "new");
    const std::vector<std::string> after = kept();
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_NE(after[2], before[2]);  // a new file, a's as the old one was
    EXPECT_EQ(stat_of(names_[0]).st_uid, kMemberB);
    EXPECT_EQ(stat_of(data_ + "/team.altnames.tsv").st_nlink, 2u);
    EXPECT_EQ(stat_of(names_[2]).st_uid, kMemberA);
    EXPECT_EQ(stat_of(names_[2]).st_gid, kTeam);
    EXPECT_EQ(test::file_text(shared_ + "/names.tsv"), content("new", 1));
    EXPECT_EQ(test::folder_names(shared_),
              (std::vector<std::string>{"data", "names.tsv", "team.altnames.tsv", "team.mol",
                                        "team.sdf", "team.uniterms.tsv"}));
    EXPECT_EQ(test::folder_names(data_), std::vector<std::string>{"team.altnames.tsv"});
}

// Killed before any write of a file's copy or new content, or before its rename, member a's
// replacement leaves the set old (killed before its commit record) or, once a's next save in
// the folder has been there, new: never a mix, the teammates' files still theirs, and nothing
// else left in the folder.
TEST_F(TeamSetTest, AReplacementKilledAtAnyStepLeavesTheOldSetOrTheNew) {
    whole_after_each_kill(as_a);
}

// Member a's replacement of the set, killed at each of its writes: member b's readers never
// take a mix of old and new files, refusing the teammate's file of a set being put in place,
// naming its copy, until a's next save in the folder completes the set.
TEST_F(TeamSetTest, AMembersReadersNeverTakeASetKilledHalfReplaced) {
    const auto b_reads = [&] { return read_by_b(); };
    int refused = 0;
    for (int call = 1;; ++call) {
        SCOPED_TRACE(call);
        put_old_set();
        if (!killed_replacement<test::KilledWrites>(call)) {
            break;
        }
        const std::string read = b_reads();
        if (read.find("is being written in place as part of a set") != std::string::npos) {
            ++refused;
            EXPECT_NE(read.find(shared_ + "/.vantrel-rewrite-"), std::string::npos) << read;
        } else {
            EXPECT_TRUE(whole(read, "old") || whole(read, "new")) << set_version();
        }
        next_save();
        EXPECT_TRUE(whole(b_reads(), set_version())) << set_version();
        EXPECT_EQ(test::folder_names(shared_), whole_);
    }
    EXPECT_GT(refused, 0);
}

// Member a's replacement killed at each step, and a saves there no more: the next save in the
// set's folders of b, of a third member c or of root leaves the set whole, old (killed before its
// commit record) or new, the teammates' files theirs and a's file a's, and nothing of a's writer
// left; b's readers take the set.
TEST_F(TeamSetTest, AnyMembersNextSaveLeavesASetKilledHalfReplacedWhole) {
    for (const auto& [who, as_mender] : menders()) {
        SCOPED_TRACE(who);
        whole_after_each_kill(as_mender);
    }
}

// Member c, who may not write b's file, plants a staging folder of its own, shared with the team,
// whose commit record has c's content written into b's file; and replaces the commit record of
// a's set killed halfway with a copy of its own. No writer, b and root included, acts on either:
// b's file keeps its content, and a's set waits for a.
TEST_F(TeamSetTest, AStagingFolderLeadsNoMemberToWriteWhatItsMakerCouldNot) {
    const std::string planted = shared_ + "/.vantrel-staging-c0c0c0";
    ASSERT_EQ(test::as_member_c([&] {
                  struct stat made {};
                  struct stat file {};
                  if (mkdir(planted.c_str(), 0700) != 0 || chmod(planted.c_str(), 02770) != 0 ||
                      stat(planted.c_str(), &made) != 0 || stat(names_[0].c_str(), &file) != 0) {
                      return std::string("cannot plant");
                  }
                  put(planted + "/.vantrel-staging-" + std::to_string(made.st_dev) + "-" +
                          std::to_string(made.st_ino),
                      "");
                  put(planted + "/0", "c's content");
                  put(planted + "/.vantrel-backup-0", test::file_text(names_[0]));
                  RecordWriter record;
                  record << pathwalk::kCommitRecordHead << 0u << 0u << pathwalk::kInPlaceMark << 1u
                         << planted + "/0" << planted + "/.vantrel-backup-0" << names_[0]
                         << FileIdentity{static_cast<std::uint64_t>(file.st_dev),
                                         static_cast<std::uint64_t>(file.st_ino)}
                         << pathwalk::kRecordEnd;
                  put(planted + "/.vantrel-commit", record.Text());
                  return std::string();
              }),
              "");
    chmod(names_[0].c_str(), 0644);
    next_save_of(as_b);
    next_save();
    EXPECT_EQ(error_of([&] { replace(shared_ + "/next.mol", kWater); }), "");
    EXPECT_EQ(test::file_text(names_[0]), content("old", 0));
    EXPECT_TRUE(fs::exists(planted));
    fs::remove_all(planted);
    chmod(names_[0].c_str(), 0664);

    ASSERT_TRUE(killed_part_new());
    const std::string commit = staging_folders_in(shared_).at(0) + "/.vantrel-commit";
    ASSERT_EQ(test::as_member_c([&] {
                  const std::string text = test::file_text(commit);
                  fs::remove(commit);
                  put(commit, text);
                  return std::string();
              }),
              "");
    const std::string mixed = set_version();
    next_save_of(as_b);
    EXPECT_EQ(error_of([&] { replace(shared_ + "/next.mol", kWater); }), "");
    EXPECT_EQ(set_version(), mixed);
    EXPECT_NE(read_by_b().find("is being written in place as part of a set"), std::string::npos);
}

// Two sets of member a in the folder, each killed part new; member c swaps their commit records
// between their staging folders. Each record then names another staging folder than the one it
// is in, and no member's writer acts on either set: every file is as a's writers left it.
TEST_F(TeamSetTest, ACommitRecordMovedIntoAnotherStagingFolderIsIgnored) {
    const std::vector<std::string> two = {shared_ + "/two.sdf", shared_ + "/two.tsv"};
    ASSERT_EQ(as_b([&] {
                  for (std::size_t k = 0; k < two.size(); ++k) {
                      put(two[k], content("old", k + 1));
                  }
                  return "";
              }),
              "");
    const std::pair<std::string, std::string> folders =
        two_killed_sets([&] { return killed_part_new(); },
                        [&] { return killed_replacement<test::KilledWrites>(3, two); });
    const std::string& first = folders.first;
    const std::string& second = folders.second;
    ASSERT_NE(second, "");
    ASSERT_EQ(swap_commit_records(first, second), "");
    const auto texts = [&] {
        std::string all;
        for (const std::string& name : {names_[0], names_[1], names_[2], two[0], two[1]}) {
            all += test::file_text(name) + '\0';
        }
        return all;
    };
    const std::string left = texts();
    next_save_of(as_b);
    EXPECT_EQ(error_of([&] { replace(shared_ + "/next.mol", kWater); }), "");
    EXPECT_TRUE(texts() == left);
    EXPECT_EQ(staging_folders_in(shared_).size(), 2u);
}

// Member a's own files, two in the shared folder and one in the shared folder below (0664, of
// the team's group): a's set renames them all, as in any folder.
class OwnTeamSetTest : public TeamSetTest {
  protected:
    void SetUp() override {
        TeamSetTest::SetUp();
        own_ = {shared_ + "/own.sdf", shared_ + "/own.tsv", data_ + "/own.tsv"};
    }
    void put_own_set() const {
        ASSERT_EQ(as_a([&] {
                      for (std::size_t k = 0; k < own_.size(); ++k) {
                          put(own_[k], content("old", k));
                      }
                      return "";
                  }),
                  "");
    }
    std::string own_version() const { return quorvane::test::set_version(own_, content); }
    // Each file's owner, group and mode.
    std::string owners() const {
        std::string owners;
        for (const std::string& file : own_) {
            const struct stat info = stat_of(file);
            owners += std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid) + " " +
                      std::to_string(info.st_mode & 07777) + " ";
        }
        return owners;
    }
    std::vector<ino_t> inodes() const {
        std::vector<ino_t> inodes;
        for (const std::string& file : own_) {
            inodes.push_back(stat_of(file).st_ino);
        }
        return inodes;
    }

    std::vector<std::string> own_;
};

// Member a's set of its own files killed before each of its renames, and a saves there no more:
// the next save in the set's folders of b, of a third member c or of root leaves the set old or
// new, a's with its group and mode (the old one the same files), nothing of a's writer left; b's
// readers take the set.
TEST_F(OwnTeamSetTest, AnyMembersNextSaveLeavesAnOwnSetKilledAtAnyRenameWhole) {
    for (const auto& [who, as_mender] : menders()) {
        SCOPED_TRACE(who);
        put_own_set();
        const std::string a_s = owners();
        int mixed = 0;
        int old_sets = 0;
        int new_sets = 0;
        for (int rename = 1;; ++rename) {
            SCOPED_TRACE(rename);
            put_own_set();
            const std::vector<ino_t> before = inodes();
            if (!killed_replacement<test::KilledRenames>(rename, own_)) {
                break;
            }
            const std::string left = own_version();
            mixed += left != "old" && left != "new" ? 1 : 0;
            next_save_of(as_mender);
            const std::string version = own_version();
            EXPECT_TRUE(version == "old" || version == "new") << version;
            (version == "old" ? old_sets : new_sets) += 1;
            EXPECT_EQ(owners(), a_s);
            if (version == "old") {
                EXPECT_EQ(inodes(), before);
            }
            EXPECT_TRUE(whole(read_by_b(own_), version, own_.size())) << version;
            EXPECT_TRUE(staging_folders_in(shared_).empty());
            EXPECT_TRUE(staging_folders_in(data_).empty());
        }
        EXPECT_GT(mixed, 0);
        EXPECT_GT(new_sets, 0);
    }
}

// Two sets of member a's own files in the folder, each killed between its renames. Member c
// swaps their commit records between their staging folders: each then names another staging
// folder than the one it is in, and no member's writer acts on either. Swapped back, and the
// first record replaced by c's copy of it: that set waits as it is, while the other is completed.
TEST_F(OwnTeamSetTest, ACommitRecordMovedOrCopiedByAnotherMemberLeadsNoWriter) {
    const std::vector<std::string> two = {shared_ + "/two.sdf", shared_ + "/two.tsv"};
    const auto put_two = [&] {
        return as_a([&] {
            for (std::size_t k = 0; k < two.size(); ++k) {
                put(two[k], content("old", k));
            }
            return "";
        });
    };
    ASSERT_EQ(put_two(), "");
    put_own_set();
    const std::pair<std::string, std::string> folders =
        two_killed_sets([&] { return killed_replacement<test::KilledRenames>(2, own_); },
                        [&] { return killed_replacement<test::KilledRenames>(2, two); });
    const std::string& first = folders.first;
    const std::string& second = folders.second;
    ASSERT_NE(second, "");
    const auto every_members_save = [&] {
        next_save_of(as_b);
        next_save_of(test::as_member_c);
        next_save();
        next_save_of([](const std::function<std::string()>& act) { return act(); });
    };
    ASSERT_EQ(swap_commit_records(first, second), "");
    const std::string left = own_version();
    const std::string two_left = quorvane::test::set_version(two, content);
    ASSERT_NE(left, "new");
    ASSERT_NE(two_left, "new");
    every_members_save();
    EXPECT_EQ(own_version(), left);
    EXPECT_EQ(quorvane::test::set_version(two, content), two_left);
    EXPECT_EQ(staging_folders_in(shared_).size(), 2u);

    ASSERT_EQ(swap_commit_records(first, second), "");
    ASSERT_EQ(test::as_member_c([&] {
                  const std::string commit = first + "/.vantrel-commit";
                  const std::string text = test::file_text(commit);
                  fs::remove(commit);
                  put(commit, text);
                  return "";
              }),
              "");
    every_members_save();
    EXPECT_EQ(own_version(), left);
    EXPECT_EQ(quorvane::test::set_version(two, content), "new");
    EXPECT_EQ(staging_folders_in(shared_), std::vector<std::string>{first});
}

// Member a's set of its own files in the shared folder and in a's own folder beside it, which the
// group may not write, killed before each of its renames, the set's record in either folder:
// b's next save in the shared folder, where b may at most read what a staged in a's folder, leaves
// the set for a, whose next save in the two folders leaves it whole and nothing of its writer.
TEST_F(OwnTeamSetTest, AMembersSaveLeavesAnOwnSetWithAFolderItCannotOpenToItsMaker) {
    const std::string own_folder = top_ + "/A";
    ASSERT_EQ(mkdir(own_folder.c_str(), 0755), 0);
    ASSERT_EQ(chown(own_folder.c_str(), kMemberA, kMemberA), 0);
    const std::vector<std::vector<std::string>> sets = {
        {shared_ + "/x.sdf", own_folder + "/x.tsv"}, {own_folder + "/y.sdf", shared_ + "/y.tsv"}};
    for (const std::vector<std::string>& set : sets) {
        SCOPED_TRACE(set[0]);
        int mixed = 0;
        for (int rename = 1;; ++rename) {
            SCOPED_TRACE(rename);
            ASSERT_EQ(as_a([&] {
                          for (std::size_t k = 0; k < set.size(); ++k) {
                              put(set[k], content("old", k));
                          }
                          return "";
                      }),
                      "");
            if (!killed_replacement<test::KilledRenames>(rename, set)) {
                break;
            }
            const std::string left = quorvane::test::set_version(set, content);
            mixed += left != "old" && left != "new" ? 1 : 0;
            next_save_of(as_b);
            next_save();
            EXPECT_EQ(
                as_a([&] { return error_of([&] { replace(own_folder + "/next.mol", kWater); }); }),
                "");
            const std::string version = quorvane::test::set_version(set, content);
            EXPECT_TRUE(version == "old" || version == "new") << version;
            EXPECT_TRUE(staging_folders_in(shared_).empty());
            EXPECT_TRUE(staging_folders_in(own_folder).empty());
        }
        EXPECT_GT(mixed, 0);
    }
}

// Member a's set of its own files killed between its renames: its staging folder is opened to
// the team's group in a folder the group may write, and is a's alone to write in one it may not
// (there the members could not complete the set anyway), read by whoever may read that folder.
TEST_F(OwnTeamSetTest, AnOwnSetIsOpenedToTheGroupOnlyWhereTheGroupMayWrite) {
    const std::string own_folder = top_ + "/A";
    ASSERT_EQ(mkdir(own_folder.c_str(), 0755), 0);
    ASSERT_EQ(chown(own_folder.c_str(), kMemberA, kTeam), 0);
    const struct {
        mode_t folder;
        mode_t staging;  // of the staging folder left
        gid_t group;
    } cases[] = {{02775, 02770, kTeam}, {02755, 02755, kTeam},  {0750, 0750, kTeam},
                 {0705, 0705, kTeam},   {0700, 0700, kMemberA}, {03775, 02755, kTeam}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.folder);
        ASSERT_EQ(chmod(own_folder.c_str(), each.folder), 0);
        const std::vector<std::string> set = {own_folder + "/own.sdf", own_folder + "/own.tsv"};
        ASSERT_EQ(as_a([&] {
                      put(set[0], "old 0");
                      put(set[1], "old 1");
                      return "";
                  }),
                  "");
        ASSERT_TRUE(killed_replacement<test::KilledRenames>(2, set));
        const std::vector<std::string> left = staging_folders_in(own_folder);
        ASSERT_EQ(left.size(), 1u);
        const struct stat staging = stat_of(left[0]);
        EXPECT_EQ(staging.st_mode & 07777, each.staging);
        EXPECT_EQ(staging.st_uid, kMemberA);
        EXPECT_EQ(staging.st_gid, each.group);
        fs::remove_all(left[0]);
    }
}

// A teammate's file with another name is written in place too, and the other name sees the new
// A teammate's file with another name is written in place too, and the other name sees the new
// content; the writer's own file with other names is left as it is, as a replacement would
// leave the other names with the old content.
TEST_F(GroupFolderTest, ATeammatesFileWithOtherNamesIsWrittenInPlace) {
    const std::string own = shared_ + "/own.mol";
    ASSERT_EQ(as_a([&] {
                  put(own, old_);
                  fs::create_hard_link(own, shared_ + "/own link.mol");
                  return "";
              }),
              "");
    ASSERT_EQ(as_b([&] {
                  fs::create_hard_link(file_, shared_ + "/team link.mol");
                  return "";
              }),
              "");
    const struct {
        std::string file;
        std::string link;
        std::string error;
        std::string content;
    } cases[] = {
        {file_, shared_ + "/team link.mol", "", new_},
        {own, shared_ + "/own link.mol",
         "Cannot write the file \"" + own +
             "\": it has other names (hard links) that would keep the old content, and is left "
             "as it is.",
         old_},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ino_t inode = stat_of(c.file).st_ino;
        EXPECT_EQ(as_a([&] { return error_of([&] { replace(c.file, new_); }); }), c.error);
        EXPECT_EQ(test::file_text(c.file), c.content);
        EXPECT_EQ(test::file_text(c.link), c.content);
        EXPECT_EQ(stat_of(c.file).st_ino, inode);
        EXPECT_EQ(stat_of(c.file).st_nlink, 2u);
    }
    EXPECT_EQ(stat_of(file_).st_uid, kMemberB);
    EXPECT_EQ(test::folder_names(shared_),
              (std::vector<std::string>{"own link.mol", "own.mol", "team link.mol", "team.mol"}));
}

}  // namespace
}  // namespace quorvane::client
