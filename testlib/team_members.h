#pragma once
// Two members of a team's group, for the tests of files that a team shares in a folder of its
// group: each with a group of their own as well, ids without accounts apart from those of the
// other tests. Only root can act as them.

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "testlib/ordinary_user.h"

namespace quorvane::test {

inline constexpr gid_t kTeam = 64900;
inline constexpr uid_t kMemberA = 64901;
inline constexpr uid_t kMemberB = 64902;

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

}  // namespace quorvane::test
