#pragma once
// An ordinary user for the tests that root would pass by its privilege (root writes read-only
// files and gives files away): the test's own user, or "nobody" (65534) when the test runs as
// root. Work done as that user runs in a child process, so the test keeps its own rights.

#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace quorvane::test {

inline constexpr uid_t kNobody = 65534;
// A second ordinary user, for the tests where two users meet (a colleague in a shared folder):
// an id without an account, in the ordinary user's group. Only root can act as it.
inline constexpr uid_t kColleague = 65533;

inline uid_t ordinary_uid() {
    return geteuid() == 0 ? kNobody : geteuid();
}

inline gid_t ordinary_gid() {
    return geteuid() == 0 ? kNobody : getegid();
}

// Becomes the ordinary user for good (exit code 3 when it cannot). For child processes only.
inline void become_ordinary_user() {
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
        std::_Exit(3);
    }
}

// Gives the ordinary user the path (a folder the child is to write in, a file of its own).
inline void give_to_ordinary_user(const std::string& path) {
    if (geteuid() == 0) {
        (void)lchown(path.c_str(), kNobody, kNobody);
    }
}

// Acts as the ordinary user in this process until the scope ends, by the effective ids only, so
// that the test gets its own back: for work in windows, which stays in the test's process.
class OrdinaryUserScope {
  public:
    OrdinaryUserScope() : gid_(getegid()), switched_(geteuid() == 0) {
        if (switched_ && (setegid(kNobody) != 0 || seteuid(kNobody) != 0)) {
            std::abort();
        }
    }
    ~OrdinaryUserScope() {
        if (switched_ && (seteuid(0) != 0 || setegid(gid_) != 0)) {
            std::abort();
        }
    }
    OrdinaryUserScope(const OrdinaryUserScope&) = delete;
    OrdinaryUserScope& operator=(const OrdinaryUserScope&) = delete;

  private:
    gid_t gid_;
    bool switched_;
};

// Runs `action` in a child process that `become` made another user: what it returns (at most
// 64 KiB), or "the child failed (status N)" when it did not end normally.
inline std::string as_user_of(void (*become)(), const std::function<std::string()>& action) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        return "no pipe";
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        become();
        const std::string said = action();
        const bool sent =
            write(pipe_ends[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        std::_Exit(sent ? 0 : 4);
    }
    close(pipe_ends[1]);
    std::string said;
    char chunk[4096];
    for (ssize_t got; (got = read(pipe_ends[0], chunk, sizeof chunk)) > 0;) {
        said.append(chunk, static_cast<std::size_t>(got));
    }
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "the child failed (status " + std::to_string(status) + ")";
    }
    return said;
}

// Runs `action` as the ordinary user in a child process (see as_user_of).
inline std::string as_ordinary_user(const std::function<std::string()>& action) {
    return as_user_of(become_ordinary_user, action);
}

// Runs `action` as the colleague in a child process (see as_user_of); root only.
inline std::string as_colleague(const std::function<std::string()>& action) {
    return as_user_of(
        [] {
            const gid_t group = kNobody;
            if (setgroups(1, &group) != 0 || setgid(kNobody) != 0 || setuid(kColleague) != 0) {
                std::_Exit(3);
            }
        },
        action);
}

}  // namespace quorvane::test
