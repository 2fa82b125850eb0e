#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "clients/shared/client_test_support.h"
#include "clients/shared/replacing_file.h"
#include "clients/shared/staging_folder.h"
#include "testlib/folder_names.h"
#include "testlib/killed_renames.h"
#include "testlib/ordinary_user.h"
#include "testlib/set_version.h"
#include "testlib/swapping_link.h"

namespace quorvane::client {
namespace {

namespace fs = std::filesystem;

// A set of three files, one of them in another folder (through a link, as an export may write
// it), replaced by one process that may be killed at any moment.
class ReplacingFileSetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        names_ = {folder_ + "/x.sdf", folder_ + "/x.altnames.tsv", folder_ + "/x.uniterms.tsv"};
        targets_ = {names_[0], names_[1], folder_ + "/data/x.uniterms.tsv"};
        fs::create_directory(folder_ + "/data");
        fs::create_symlink("data/x.uniterms.tsv", names_[2]);
        put_set("old");
    }
    void put_set(const std::string& version) const {
        for (std::size_t k = 0; k < targets_.size(); ++k) {
            std::ofstream(targets_[k], std::ios::binary) << content(version, k);
        }
    }
    // Large enough that writing a set takes a while to kill it in.
    static std::string content(const std::string& version, std::size_t k) {
        return version + " " + std::to_string(k) + std::string(k == 0 ? 400'000 : 20'000, '.');
    }
    // "old" or "new" when the whole set is of one version, else what each file is.
    std::string set_version() const { return quorvane::test::set_version(targets_, content); }
    // Writes the new set (its first `made` files; the others go) and puts it in place, in this
    // process.
    void replace_set(std::size_t made = SIZE_MAX) const {
        ReplacingFileSet set(names_);
        for (std::size_t k = 0; k < std::min(made, names_.size()); ++k) {
            std::ofstream(set.StagedName(k), std::ios::binary) << content("new", k);
        }
        set.Commit();
    }
    // The same in a child process, killed before its `rename`-th rename (0: never); whether it
    // was killed.
    bool replace_set_in_child(int rename, std::size_t made = SIZE_MAX) const {
        const pid_t child = fork();
        if (child == 0) {
            quorvane::test::KilledRenames::KillBefore(rename);
            replace_set(made);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFSIGNALED(status);
    }
    // What the next writer in each folder finds and finishes.
    void next_writers() const {
        for (const std::string& folder : {folder_, folder_ + "/data"}) {
            ReplacingFile next(folder + "/next.txt");
            next.Write("next");
            next.Commit();
        }
    }
    std::vector<std::string> left_in_folders() const {
        std::vector<std::string> names = quorvane::test::folder_names(folder_);
        for (const std::string& name : quorvane::test::folder_names(folder_ + "/data")) {
            names.push_back("data/" + name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempFolder made_;
    const std::string folder_ = made_.path();
    std::vector<std::string> names_;    // as the writer names them
    std::vector<std::string> targets_;  // where they are
    const std::vector<std::string> whole_ = {
        "data",           "data/next.txt", "data/x.uniterms.tsv", "next.txt",
        "x.altnames.tsv", "x.sdf",         "x.uniterms.tsv"};
};

TEST_F(ReplacingFileSetTest, ASetIsReplacedWholeAndTheFilesNotMadeGo) {
    replace_set();
    EXPECT_EQ(set_version(), "new");
    EXPECT_TRUE(fs::is_symlink(names_[2]));
    EXPECT_EQ(quorvane::test::folder_names(folder_),
              (std::vector<std::string>{"data", "x.altnames.tsv", "x.sdf", "x.uniterms.tsv"}));
    EXPECT_EQ(quorvane::test::folder_names(folder_ + "/data"),
              std::vector<std::string>{"x.uniterms.tsv"});

    // A file for which nothing was made goes with the set.
    {
        ReplacingFileSet set(names_);
        std::ofstream(set.StagedName(0), std::ios::binary) << "only the first";
        set.Commit();
    }
    EXPECT_EQ(test::file_text(names_[0]), "only the first");
    EXPECT_EQ(quorvane::test::folder_names(folder_),
              (std::vector<std::string>{"data", "x.sdf", "x.uniterms.tsv"}));
    EXPECT_TRUE(quorvane::test::folder_names(folder_ + "/data").empty());
}

// A rename that fails halfway (the second file was made immutable meanwhile) puts the first back:
// the set is the old one.
TEST_F(ReplacingFileSetTest, ARenameThatFailsPutsBackTheFilesReplacedBeforeIt) {
    ReplacingFileSet set(names_);
    for (std::size_t k = 0; k < names_.size(); ++k) {
        std::ofstream(set.StagedName(k), std::ios::binary) << content("new", k);
    }
    const int fd = open(targets_[1].c_str(), O_RDONLY);
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 ||
        (flags |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0)) {
        close(fd);
        GTEST_SKIP() << "this file system or process cannot mark files immutable";
    }
    std::string error;
    try {
        set.Commit();
    } catch (const ReplacingFileError& failure) {
        error = failure.what();
    }
    flags &= ~FS_IMMUTABLE_FL;
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
    close(fd);
    EXPECT_EQ(error, "Cannot replace the file \"" + names_[1] + "\": Operation not permitted");
    EXPECT_EQ(set_version(), "old");
}

// Killed just before each of its renames (the commit record written, some files renamed), the
// writer leaves the set to the next writer in its folder, which finishes it.
TEST_F(ReplacingFileSetTest, AWriterKilledBetweenItsRenamesLeavesTheSetToTheNextWriter) {
    for (int rename = 1; rename <= 3; ++rename) {
        SCOPED_TRACE(rename);
        put_set("old");
        ASSERT_TRUE(replace_set_in_child(rename));
        next_writers();
        EXPECT_EQ(set_version(), "new");
        EXPECT_EQ(left_in_folders(), whole_);
    }
}

// A commit record that is there but does not read is damaged (a record takes its name only whole):
// which files of its set were put in place is unknown. Whatever the damage, the next writers
// leave the staging folders as they are, the set stays as the killed writer left it, and with
// the record mended the set is completed.
TEST_F(ReplacingFileSetTest, StagingFoldersBesideADamagedRecordAreLeftAsTheyAre) {
    ASSERT_TRUE(replace_set_in_child(2));
    const std::string mixed = set_version();
    ASSERT_EQ(mixed, "new old old ");
    std::string record_file;
    for (const std::string& name : quorvane::test::folder_names(folder_)) {
        if (fs::exists(folder_ + "/" + name + "/.vantrel-commit")) {
            record_file = folder_ + "/" + name + "/.vantrel-commit";
        }
    }
    ASSERT_FALSE(record_file.empty());
    const std::string whole = test::file_text(record_file);
    // Fields: the head, the count, then the first file's staged and target paths and the
    // device and inode of its old file.
    const auto with_field = [&](std::size_t k, const std::string& value) {
        std::vector<std::string> fields;
        std::istringstream record(whole);
        for (std::string field; std::getline(record, field, '\0');) {
            fields.push_back(field);
        }
        fields.at(k) = value;
        std::string text;
        for (const std::string& field : fields) {
            text += field + '\0';
        }
        return text;
    };
    std::vector<std::pair<std::string, std::string>> damaged = {
        {"a number over 64 bits", with_field(5, "18446744073709551616")},
        {"a number of -1", with_field(5, "-1")},
        {"a count of 2^64-1", with_field(1, "18446744073709551615")},
    };
    for (std::size_t size = 0; size < whole.size(); ++size) {
        damaged.emplace_back("cut to " + std::to_string(size) + " bytes", whole.substr(0, size));
    }
    // As the killed writer left them, with the next writers' files.
    std::vector<std::string> left = left_in_folders();
    left.insert(left.end(), {"data/next.txt", "next.txt"});
    std::sort(left.begin(), left.end());
    std::vector<std::string> staged_files;
    for (const std::string& name : left) {
        if (name.find(".vantrel-staging-") != std::string::npos) {
            for (const std::string& entry : quorvane::test::folder_names(folder_ + "/" + name)) {
                staged_files.push_back(name + "/" + entry);
            }
        }
    }
    for (const auto& [what, text] : damaged) {
        SCOPED_TRACE(what);
        std::ofstream(record_file, std::ios::binary | std::ios::trunc) << text;
        next_writers();
        EXPECT_EQ(set_version(), mixed);
        ASSERT_EQ(left_in_folders(), left);
        for (const std::string& name : staged_files) {
            EXPECT_TRUE(fs::exists(folder_ + "/" + name)) << name;
        }
    }

    std::ofstream(record_file, std::ios::binary | std::ios::trunc) << whole;
    next_writers();
    EXPECT_EQ(set_version(), "new");
    EXPECT_EQ(left_in_folders(), whole_);
}

// A writer killed while it wrote its commit record leaves the record under a name of its own,
// cut short: the set was never committed, and the next writers remove its staging folders.
TEST_F(ReplacingFileSetTest, ARecordCutShortByItsWriterCountsAsNoCommit) {
    ASSERT_TRUE(replace_set_in_child(1));
    std::string staging;
    for (const std::string& name : quorvane::test::folder_names(folder_)) {
        if (fs::exists(folder_ + "/" + name + "/.vantrel-commit")) {
            staging = folder_ + "/" + name;
        }
    }
    ASSERT_FALSE(staging.empty());
    fs::rename(staging + "/.vantrel-commit", staging + "/.vantrel-record-part");
    fs::resize_file(staging + "/.vantrel-record-part", 50);
    next_writers();
    EXPECT_EQ(set_version(), "old");
    EXPECT_EQ(left_in_folders(), whole_);
}

// Killed at any moment, the writer leaves the old set or the new one, once the next writer in
// the folders has been there; and nothing else.
TEST_F(ReplacingFileSetTest, AWriterKilledAtAnyMomentLeavesTheOldSetOrTheNew) {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_FALSE(replace_set_in_child(0));
    const auto took = std::chrono::steady_clock::now() - start;
    std::mt19937 random(20240601);
    int old_sets = 0;
    int new_sets = 0;
    for (int round = 0; round < 40; ++round) {
        put_set("old");
        next_writers();
        const pid_t child = fork();
        if (child == 0) {
            replace_set();
            _exit(0);
        }
        std::this_thread::sleep_for(std::uniform_real_distribution<double>(0.0, 1.2)(random) *
                                    took);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        next_writers();
        const std::string version = set_version();
        EXPECT_TRUE(version == "old" || version == "new") << version;
        old_sets += version == "old" ? 1 : 0;
        new_sets += version == "new" ? 1 : 0;
        EXPECT_EQ(left_in_folders(), whole_);
    }
    std::cout << "[ NOTE     ] " << old_sets << " old and " << new_sets << " new sets\n";
}

// A folder "T" that everybody may write into (1777, as /tmp) and a root folder "R" whose files
// no other user's swap may reach: "r.mol", and files of the names a set's staged files have.
class SwappedSetFolderTest : public ReplacingFileSetTest {
  protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "another user's folder needs root";
        }
        chmod(folder_.c_str(), 0755);
        fs::create_directory(shared_);
        chmod(shared_.c_str(), 01777);
        fs::create_directory(root_);
        for (const char* name : {"0", "1", "r.mol"}) {
            std::ofstream(root_ + "/" + name) << "ROOT VALUABLE";
        }
    }
    void expect_root_folder_untouched() const {
        EXPECT_EQ(quorvane::test::folder_names(root_),
                  (std::vector<std::string>{"0", "1", "r.mol"}));
        for (const char* name : {"0", "1", "r.mol"}) {
            EXPECT_EQ(test::file_text(root_ + "/" + name), "ROOT VALUABLE") << name;
        }
    }
    // The set's files in the other user's folder "T/d".
    void name_set_in(const std::string& folder) {
        names_ = {folder + "/x.sdf", folder + "/x.altnames.tsv"};
        targets_ = names_;
    }

    const std::string shared_ = folder_ + "/T";
    const std::string root_ = folder_ + "/R";
};

std::string staging_folder_in(const std::string& folder) {
    for (const std::string& name : quorvane::test::folder_names(folder)) {
        if (name.starts_with(".vantrel-staging-")) {
            return name;
        }
    }
    return "";
}

// A killed writer's set in another user's folder is completed while that user swaps, just
// before the first rename, what the record names for a link to a root folder: the renames act
// in the folders that were checked, and nothing in the root folder is touched.
TEST_F(SwappedSetFolderTest, ACompletionActsInTheFoldersItChecked) {
    const std::string d = shared_ + "/d";
    ASSERT_EQ(quorvane::test::as_ordinary_user([&] {
                  return mkdir(d.c_str(), 0777) == 0 && chmod(d.c_str(), 0777) == 0 ? "" : "no d";
              }),
              "");
    struct Case {
        const char* what;
        std::size_t made;   // files of the new set; the others go
        bool whole_folder;  // "T/d" swapped, else its staging folder
    };
    const std::vector<Case> cases = {
        {"the staging folder swapped for a link", 2, false},
        {"a file that goes, its staging folder swapped for a link", 1, false},
        {"the folder swapped for a link", 2, true},
    };
    for (const Case& swap : cases) {
        SCOPED_TRACE(swap.what);
        name_set_in(d);
        put_set("old");
        ASSERT_TRUE(replace_set_in_child(1, swap.made));
        const std::string staging = staging_folder_in(d);
        ASSERT_FALSE(staging.empty());
        const std::string swapped = swap.whole_folder ? d : d + "/" + staging;
        quorvane::test::KilledRenames::ActBefore(1, [&] {
            EXPECT_EQ(quorvane::test::as_ordinary_user([&] {
                          return rename(swapped.c_str(), (swapped + ".real").c_str()) == 0 &&
                                         symlink(root_.c_str(), swapped.c_str()) == 0
                                     ? ""
                                     : "no swap";
                      }),
                      "");
        });
        CompletePendingSets(names_);
        quorvane::test::KilledRenames::KillBefore(0);
        expect_root_folder_untouched();

        // The set, in the folder it was checked in, is the new one.
        const std::string real = swap.whole_folder ? d + ".real" : d;
        EXPECT_EQ(test::file_text(real + "/x.sdf"), content("new", 0));
        if (swap.made == 2) {
            EXPECT_EQ(test::file_text(real + "/x.altnames.tsv"), content("new", 1));
        } else {
            EXPECT_FALSE(fs::exists(real + "/x.altnames.tsv"));
        }
        ASSERT_EQ(quorvane::test::as_ordinary_user([&] {
                      return unlink(swapped.c_str()) == 0 &&
                                     rename((swapped + ".real").c_str(), swapped.c_str()) == 0
                                 ? ""
                                 : "no swap back";
                  }),
                  "");
        for (const std::string& name : quorvane::test::folder_names(d)) {
            fs::remove_all(d + "/" + name);
        }
    }
}

// The same while the other user swaps their folder and their link in a loop, through a bounded
// number of killed writers' sets: whichever moment the swap hits, nothing lands in the root
// folder or changes there.
TEST_F(SwappedSetFolderTest, ACompletionWhileAnotherUserSwapsTheFolderTouchesNothingElsewhere) {
    const std::string d = shared_ + "/d";
    {
        const quorvane::test::SwappingLink swapping(shared_, root_);
        ASSERT_TRUE(swapping.Started());
        name_set_in(d);
        for (int round = 0; round < 60; ++round) {
            // A set committed and left by a writer killed before its first rename; the writer
            // is refused while the name leads through the link.
            bool killed = false;
            for (int attempt = 0; attempt < 100 && !killed; ++attempt) {
                const pid_t child = fork();
                if (child == 0) {
                    try {
                        ReplacingFileSet set(names_);
                        for (std::size_t k = 0; k < names_.size(); ++k) {
                            const Place& place = set.StagedPlace(k);
                            const int fd = openat(place.folder, place.name.c_str(),
                                                  O_WRONLY | O_CREAT | O_EXCL, 0644);
                            if (fd < 0 || write(fd, "new", 3) != 3) {
                                _exit(1);
                            }
                            close(fd);
                        }
                        quorvane::test::KilledRenames::KillBefore(1);
                        set.Commit();
                    } catch (const ReplacingFileError&) {
                    }
                    _exit(0);
                }
                int status = 0;
                waitpid(child, &status, 0);
                killed = WIFSIGNALED(status);
            }
            ASSERT_TRUE(killed);
            for (int k = 0; k < 20; ++k) {
                CompletePendingSets(names_);
            }
        }
    }
    expect_root_folder_untouched();
    // Completed while the name led to the folder, or left for a later writer.
    const std::string real = fs::is_directory(fs::symlink_status(d)) ? d : d + ".real";
    std::size_t left = 0;
    for (const std::string& name : quorvane::test::folder_names(real)) {
        left += name.starts_with(".vantrel-staging-") ? 1 : 0;
    }
    std::cout << "[ NOTE     ] " << left << " of 60 sets left pending\n";
    EXPECT_LT(left, 60u);
    EXPECT_EQ(test::file_text(real + "/x.sdf"), "new");
}

}  // namespace
}  // namespace quorvane::client
