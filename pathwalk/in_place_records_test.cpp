/*
 * Checks that MayWrite gives the same verdict as the kernel. For each mode and access control list
 * in the table, the test makes a file owned by member B and the team group. It then asks MayWrite
 * about each of the three members and compares the answer with whether that member can actually
 * open the file for writing. It runs only as root. Cases that need an access control list are
 * skipped when the tools for setting one are missing.
 */
#include "pathwalk/in_place_records.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "pathwalk/written_path.h"
#include "testlib/access_control_lists.h"
#include "testlib/team_members.h"

namespace quorvane::pathwalk {
namespace {

namespace fs = std::filesystem;

// Whether a member may write b's file by its mode and access control list, as the writers judge
// a record's maker, is what the kernel answers when that member opens the file to write it.
TEST(RecordMaker, MayWriteWhatTheKernelLetsItWrite) {
    // Root is needed to give the file to member B and to run code as each member.
    if (geteuid() != 0) {
        GTEST_SKIP() << "members of a group need root";
    }
    ASSERT_TRUE(test::TeamAccounts());
    const bool lists = test::acl_tools_present();
    char pattern[] = "/tmp/in_place_records_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    // mkdtemp makes the folder 0700, so without this the other members could not reach the file
    // and every open would fail for reasons other than the file's own permissions.
    chmod(folder.c_str(), 0755);
    const std::string file = folder + "/team.mol";
    const std::string a = std::to_string(test::kMemberA);
    const std::string c = std::to_string(test::kMemberC);
    const struct {
        mode_t mode;
        std::string acl;  // setfacl's entries, none when empty
    } cases[] = {
        {0664, ""},
        {0644, ""},
        {0646, ""},
        {0606, ""},
        {0600, ""},
        {0644, "u:" + c + ":rw"},
        {0644, "u:" + c + ":rw,m::r"},
        {0644, "g:" + a + ":rw"},
        {0664, "g:" + a + ":r"},
        {0646, "g:" + a + ":r"},
        {0644, "u:" + c + ":r,g::rw"},
    };
    // Each member's uid, paired with a runner that executes a function as that member and returns
    // its text.
    const std::pair<uid_t, std::function<std::string(const std::function<std::string()>&)>>
        members[] = {{test::kMemberA, test::as_member_a},
                     {test::kMemberB, test::as_member_b},
                     {test::kMemberC, test::as_member_c}};
    for (const auto& given : cases) {
        fs::remove(file);
        // The file is made afresh for each case, so no access control list from an earlier case
        // carries over.
        ASSERT_EQ(close(open(file.c_str(), O_WRONLY | O_CREAT, 0600)), 0);
        ASSERT_EQ(chown(file.c_str(), test::kMemberB, test::kTeam), 0);
        ASSERT_EQ(chmod(file.c_str(), given.mode), 0);
        if (!given.acl.empty()) {
            if (!lists) {
                continue;
            }
            int status = 0;
            test::program_output({"setfacl", "-m", given.acl, file}, status);
            ASSERT_EQ(status, 0) << given.acl;
        }
        // Opened read-only as root, since MayWrite judges from the descriptor and its stat rather
        // than from a write open of its own.
        const Descriptor fd(open(file.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat info {};
        ASSERT_EQ(fstat(fd.get(), &info), 0);
        for (const auto& [member, as_member] : members) {
            SCOPED_TRACE(std::to_string(given.mode) + " " + given.acl + " as " +
                         std::to_string(member));
            const std::string kernel = as_member([&] {
                // The kernel's verdict: "may" only when a write-only open as the member succeeds
                // and closes.
                const int opened = open(file.c_str(), O_WRONLY | O_CLOEXEC);
                return std::string(opened >= 0 && close(opened) == 0 ? "may" : "may not");
            });
            EXPECT_EQ(MayWrite(member, fd.get(), info) ? "may" : "may not", kernel);
        }
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace quorvane::pathwalk
