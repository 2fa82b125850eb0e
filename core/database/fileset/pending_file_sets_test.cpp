#include "core/database/fileset/pending_file_sets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testlib/modification_database_files.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// The record's fields, each ended by a NUL, as the client programs' writers lay them out.
std::string record_of(const std::vector<std::string>& fields) {
    std::string text;
    for (const std::string& field : fields) {
        text += field;
        text.push_back('\0');
    }
    return text;
}

// One file, "/d/0" to take the place of "/d/x.sdf", of the given device and inode numbers.
std::string one_file_record(const std::string& old_inode, const std::string& new_inode) {
    return record_of({"Vantrel staged set 1", "1", "/d/0", "/d/x.sdf", "1", old_inode, "1",
                      new_inode, "0", "end"});
}

TEST(CommitRecord, AWholeRecordReadsAsItsSetAndAnythingElseAsNone) {
    const std::optional<std::vector<RecordedReplacement>> set =
        ReadCommitRecord(one_file_record("7", "18446744073709551615"));
    ASSERT_TRUE(set);
    ASSERT_EQ(set->size(), 1u);
    EXPECT_EQ((*set)[0].staged, "/d/0");
    EXPECT_EQ((*set)[0].target, "/d/x.sdf");
    EXPECT_EQ((*set)[0].old_inode, 7u);
    EXPECT_EQ((*set)[0].new_inode, UINT64_MAX);

    const struct {
        const char* what;
        std::string text;
    } refused[] = {
        {"another head", record_of({"Vantrel staged set 2", "0", "0", "end"})},
        {"more files than a set holds", record_of({"Vantrel staged set 1", "1001", "0", "end"})},
        {"a number over 64 bits", one_file_record("7", "18446744073709551616")},
        {"a number with a sign", one_file_record("+7", "8")},
        {"an empty number", one_file_record("", "8")},
        {"no end mark", record_of({"Vantrel staged set 1", "0", "0", "done"})},
        {"bytes after the end mark", one_file_record("7", "8") + "x"},
        {"a folder elsewhere cut short", record_of({"Vantrel staged set 1", "0", "1", "/e", "1"})},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(ReadCommitRecord(c.text)) << c.what;
    }
    // Its writer killed while it wrote the record: the set was never committed.
    const std::string whole = one_file_record("7", "8");
    for (std::size_t size = 0; size < whole.size(); ++size) {
        EXPECT_FALSE(ReadCommitRecord(whole.substr(0, size))) << size;
    }
}

std::string inode_of(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? std::to_string(info.st_ino) : "0";
}

std::string device_of(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? std::to_string(info.st_dev) : "0";
}

void put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Two files, "x.sdf" and "x.tsv", whose new versions wait in the staging folder; the set's commit
// record.
std::string staged_set(const std::string& folder, const std::string& staging) {
    fs::create_directory(staging);
    std::vector<std::string> fields = {"Vantrel staged set 1", "2"};
    for (const char* name : {"x.sdf", "x.tsv"}) {
        const std::string target = folder + "/" + name;
        const std::string staged = staging + (name == std::string("x.sdf") ? "/0" : "/1");
        put(target, "old");
        put(staged, "new");
        fields.insert(fields.end(), {staged, target, device_of(target), inode_of(target),
                                     device_of(staged), inode_of(staged)});
    }
    fields.insert(fields.end(), {"0", "end"});
    return record_of(fields);
}

// The set's commit record beside its staged files; each case then does what a writer or a user
// did since.
TEST(PendingFileSets, TheFilesNotYetInPlaceArePendingUnlessAUserReplacedOneSince) {
    const struct {
        const char* what;
        void (*since)(const std::string& folder, const std::string& staging);
        std::vector<std::string> pending;  // of "x.sdf" and "x.tsv"
    } cases[] = {
        {"no rename yet", [](const std::string&, const std::string&) {}, {"x.sdf", "x.tsv"}},
        {"the first renamed",
         [](const std::string& folder, const std::string& staging) {
             fs::rename(staging + "/0", folder + "/x.sdf");
         },
         {"x.tsv"}},
        {"both renamed",
         [](const std::string& folder, const std::string& staging) {
             fs::rename(staging + "/0", folder + "/x.sdf");
             fs::rename(staging + "/1", folder + "/x.tsv");
         },
         {}},
        {"a user's file saved over the first since",
         [](const std::string& folder, const std::string&) {
             put(folder + "/users", "the user's");
             fs::rename(folder + "/users", folder + "/x.sdf");
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempFolder made;
        const std::string folder = fs::canonical(made.path()).string();
        const std::string staging = folder + "/.vantrel-staging-a1B2c3";
        put(staging + "/.vantrel-commit", staged_set(folder, staging));
        c.since(folder, staging);

        std::vector<std::string> expected;
        for (const std::string& name : c.pending) {
            expected.push_back(folder + "/" + name);
        }
        // Named as a user names them, by a path with a link on the way.
        fs::create_directory_symlink(folder, folder + "/here");
        EXPECT_EQ(PendingSetsOf({folder + "/here/x.tsv"}).files, expected);
    }
}

// A record that is there but does not read (the writers make one appear only whole) leaves
// unknown which files of its set were put in place: the staging folder holding staged files
// beside it is named, whatever the damage, and the set's files are not taken for settled. So is
// a part of a set in another folder whose pointer to its primary is damaged.
TEST(PendingFileSets, AStagingFolderWithADamagedRecordBesideStagedFilesIsNamed) {
    const test::TempFolder made;
    const std::string folder = fs::canonical(made.path()).string();
    const std::string staging = folder + "/.vantrel-staging-a1B2c3";
    const std::string whole = staged_set(folder, staging);
    const std::string record = staging + "/.vantrel-commit";
    std::vector<std::pair<std::string, std::string>> damaged;
    for (std::size_t size = 0; size < whole.size(); ++size) {
        damaged.emplace_back("cut to " + std::to_string(size) + " bytes", whole.substr(0, size));
    }
    const auto with_field = [&](std::size_t k, const std::string& value) {
        std::vector<std::string> fields;
        for (std::size_t at = 0; at < whole.size();) {
            const std::size_t end = whole.find('\0', at);
            fields.push_back(whole.substr(at, end - at));
            at = end + 1;
        }
        fields[k] = value;
        return record_of(fields);
    };
    damaged.emplace_back("an inode over 64 bits", with_field(5, "18446744073709551616"));
    damaged.emplace_back("an inode of -1", with_field(5, "-1"));
    damaged.emplace_back("a count of 2^64-1", with_field(1, "18446744073709551615"));
    damaged.emplace_back("an empty count", with_field(1, ""));
    for (const auto& [what, text] : damaged) {
        SCOPED_TRACE(what);
        put(record, text);
        EXPECT_EQ(DamagedSetRecords({folder + "/x.sdf"}), std::vector<std::string>{staging});
        EXPECT_TRUE(PendingSetsOf({folder + "/x.sdf"}).files.empty());
    }
    put(record, whole);
    EXPECT_TRUE(DamagedSetRecords({folder + "/x.sdf"}).empty());
    EXPECT_EQ(PendingSetsOf({folder + "/x.sdf"}).files.size(), 2u);

    // Without staged files nothing is left to lose: a damaged record alone is passed over.
    put(record, whole.substr(0, 40));
    fs::remove(staging + "/0");
    fs::remove(staging + "/1");
    EXPECT_TRUE(DamagedSetRecords({folder + "/x.sdf"}).empty());

    // A part in another folder, its pointer to the primary cut short.
    const std::string part = folder + "/data/.vantrel-staging-d4E5f6";
    fs::create_directories(part);
    put(part + "/2", "new");
    put(folder + "/data/x.uniterms.tsv", "old");
    put(part + "/.vantrel-primary",
        record_of({"Vantrel staged set part 1", staging}).substr(0, 30));
    EXPECT_EQ(DamagedSetRecords({folder + "/data/x.uniterms.tsv"}), std::vector<std::string>{part});
}

// A file that a writer was writing in place (its copy and the record naming it beside the new
// content) is left half written until the copy is put back, while a record for another file
// names nothing, and one that does not read is damaged.
TEST(PendingFileSets, AFileBeingWrittenInPlaceIsLeftHalfWritten) {
    const test::TempFolder made;
    const std::string folder = fs::canonical(made.path()).string();
    const std::string staging = folder + "/.vantrel-staging-g7H8i9";
    fs::create_directory(staging);
    put(folder + "/x.sdf", "part of the new");
    put(folder + "/y.sdf", "another");
    put(staging + "/0", "part of the new content");
    put(staging + "/.vantrel-backup", "the old content");
    const std::string record =
        record_of({"Vantrel in-place rewrite 1", folder + "/x.sdf", device_of(folder + "/x.sdf"),
                   inode_of(folder + "/x.sdf"), "0", "end"});
    put(staging + "/.vantrel-in-place", record);
    fs::create_directory_symlink(folder, folder + "/here");
    const std::vector<HalfWrittenFile> left =
        FilesLeftHalfWritten({folder + "/here/x.sdf", folder + "/y.sdf"});
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].file, folder + "/x.sdf");
    EXPECT_TRUE(FilesLeftHalfWritten({folder + "/y.sdf"}).empty());
    EXPECT_TRUE(DamagedSetRecords({folder + "/x.sdf"}).empty());

    const std::optional<RecordedRewrite> rewrite = ReadInPlaceRecord(record);
    ASSERT_TRUE(rewrite);
    EXPECT_EQ(rewrite->target, folder + "/x.sdf");
    EXPECT_EQ(std::to_string(rewrite->inode), inode_of(folder + "/x.sdf"));
    EXPECT_EQ(rewrite->content, "0");
    for (std::size_t size = 0; size < record.size(); ++size) {
        EXPECT_FALSE(ReadInPlaceRecord(record.substr(0, size))) << size;
    }

    put(staging + "/.vantrel-in-place", record.substr(0, 40));
    EXPECT_TRUE(FilesLeftHalfWritten({folder + "/x.sdf"}).empty());
    EXPECT_EQ(DamagedSetRecords({folder + "/x.sdf"}), std::vector<std::string>{staging});
}

// A set whose "x.sdf" is written in place (a teammate's file) and whose "x.tsv" is renamed over:
// its commit record names the first with its copy after the files renamed. The file written in
// place is pending until it holds the new content whole; another file under its name since is a
// user's, and the set counts as settled.
TEST(PendingFileSets, AFileOfASetWrittenInPlaceIsPendingUntilItHoldsTheNewContent) {
    const struct {
        const char* what;
        std::string sdf;  // what "x.sdf" holds
        bool renamed;     // "x.tsv" renamed into place
        bool replaced;    // a user's file took the name "x.sdf"
        std::vector<std::string> pending;
    } cases[] = {
        {"nothing done", "old", false, false, {"x.tsv", "x.sdf"}},
        {"written in part", "new c", false, false, {"x.tsv", "x.sdf"}},
        {"written whole", "new content", false, false, {"x.tsv"}},
        {"written whole and renamed", "new content", true, false, {}},
        {"written in part and renamed", "new", true, false, {"x.sdf"}},
        {"a user's file since", "old", false, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempFolder made;
        const std::string folder = fs::canonical(made.path()).string();
        const std::string staging = folder + "/.vantrel-staging-j1K2l3";
        fs::create_directory(staging);
        const std::string sdf = folder + "/x.sdf";
        const std::string tsv = folder + "/x.tsv";
        put(sdf, "old");
        put(tsv, "old");
        put(staging + "/0", "new content");
        put(staging + "/.vantrel-backup-0", "old");
        put(staging + "/1", "new");
        const std::string record =
            record_of({"Vantrel staged set 1", "1", staging + "/1", tsv, device_of(tsv),
                       inode_of(tsv), device_of(staging + "/1"), inode_of(staging + "/1"), "0",
                       "in place", "1", staging + "/0", staging + "/.vantrel-backup-0", sdf,
                       device_of(sdf), inode_of(sdf), "end"});
        put(staging + "/.vantrel-commit", record);
        std::ofstream(sdf, std::ios::binary | std::ios::in) << c.sdf;
        if (c.renamed) {
            fs::rename(staging + "/1", tsv);
        }
        if (c.replaced) {
            put(folder + "/users", "the user's");
            fs::rename(folder + "/users", sdf);
        }
        std::vector<std::string> expected;
        for (const std::string& name : c.pending) {
            expected.push_back(folder + "/" + name);
        }
        EXPECT_EQ(PendingSetsOf({sdf, tsv}).files, expected);
        EXPECT_TRUE(DamagedSetRecords({sdf}).empty());

        const std::optional<std::vector<RecordedReplacement>> set = ReadCommitRecord(record);
        ASSERT_TRUE(set);
        ASSERT_EQ(set->size(), 2u);
        EXPECT_FALSE((*set)[0].in_place);
        EXPECT_TRUE((*set)[1].in_place);
        EXPECT_EQ((*set)[1].staged, staging + "/0");
        EXPECT_EQ((*set)[1].copy, staging + "/.vantrel-backup-0");
        EXPECT_EQ((*set)[1].target, sdf);
        for (std::size_t size = 0; size < record.size(); ++size) {
            EXPECT_FALSE(ReadCommitRecord(record.substr(0, size))) << size;
        }
    }
}

}  // namespace
}  // namespace quorvane
