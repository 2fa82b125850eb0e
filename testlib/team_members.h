#pragma once
// Members of a team's group, for the tests of files that a team shares in a folder of its group:
// each with a group of their own as well, ids apart from those of the other tests. Only root can
// act as them. A test that needs them in the system's user and group databases (a writer asks
// those who may write a file) makes their accounts with TeamAccounts.

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "testlib/ordinary_user.h"

namespace quorvane::test {

inline constexpr gid_t kTeam = 64900;
inline constexpr uid_t kMemberA = 64901;
inline constexpr uid_t kMemberB = 64902;
inline constexpr uid_t kMemberC = 64903;

// Becomes the member for good, with the umask of a team whose files are the team's to write
// (exit code 3 when it cannot). For child processes only.
template <uid_t kUser>
void become_member() {
    const gid_t team = kTeam;
    if (setgroups(1, &team) != 0 || setgid(kUser) != 0 || setuid(kUser) != 0) {
        std::_Exit(3);
    }
    umask(002);
}

inline std::string as_member_a(const std::function<std::string()>& action) {
    return as_user_of(become_member<kMemberA>, action);
}

inline std::string as_member_b(const std::function<std::string()>& action) {
    return as_user_of(become_member<kMemberB>, action);
}

inline std::string as_member_c(const std::function<std::string()>& action) {
    return as_user_of(become_member<kMemberC>, action);
}

// Gives the team and its members accounts ("vantrel-team", "vantrel-a" and so on, each member
// with a group of its own and in the team's), made with groupadd and useradd as root, unless
// they are there; kept for the other tests. Whether they are there. Test programs running at
// once take turns.
inline bool TeamAccounts() {
    const int lock = open("/tmp/vantrel-team-accounts.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        return false;
    }
    const auto run = [](const std::string& command) {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    };
    if (getgrgid(kTeam) == nullptr) {
        run("groupadd -g " + std::to_string(kTeam) + " vantrel-team");
    }
    const std::pair<uid_t, const char*> members[] = {
        {kMemberA, "vantrel-a"}, {kMemberB, "vantrel-b"}, {kMemberC, "vantrel-c"}};
    for (const auto& [id, name] : members) {
        if (getgrgid(id) == nullptr) {
            run("groupadd -g " + std::to_string(id) + " " + name);
        }
        if (getpwuid(id) == nullptr) {
            run("useradd -M -N -s /usr/sbin/nologin -d /nonexistent -u " + std::to_string(id) +
                " -g " + std::to_string(id) + " -G vantrel-team " + name);
        }
    }
    bool there = getgrgid(kTeam) != nullptr;
    for (const auto& member : members) {
        there = there && getpwuid(member.first) != nullptr;
    }
    close(lock);
    return there;
}

}  // namespace quorvane::test
