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

// Two files, "x.sdf" and "x.tsv", whose new versions wait in a staging folder with the set's
// commit record beside them; each case then does what a writer or a user did since.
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
        {"the record cut short",
         [](const std::string&, const std::string& staging) {
             fs::resize_file(staging + "/.vantrel-commit", 30);
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempFolder made;
        const std::string folder = fs::canonical(made.path()).string();
        const std::string staging = folder + "/.vantrel-staging-a1B2c3";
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
        put(staging + "/.vantrel-commit", record_of(fields));
        c.since(folder, staging);

        std::vector<std::string> expected;
        for (const std::string& name : c.pending) {
            expected.push_back(folder + "/" + name);
        }
        // Named as a user names them, by a path with a link on the way.
        fs::create_directory_symlink(folder, folder + "/here");
        EXPECT_EQ(PendingSetFiles({folder + "/here/x.tsv"}), expected);
    }
}

}  // namespace
}  // namespace quorvane
