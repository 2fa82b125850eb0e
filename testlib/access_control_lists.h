#pragma once
// Access control lists as the system's own tools set and show them (setfacl and getfacl of the
// acl package): the independent truth for what a writer kept of a file's list.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace quorvane::test {

// What the program writes on its standard output; `status` its exit status (-1 when it could
// not be started).
inline std::string program_output(const std::vector<std::string>& arguments, int& status) {
    status = -1;
    int ends[2];
    if (pipe(ends) != 0) {
        return "";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const bool started =
        posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    std::string output;
    char chunk[4096];
    for (ssize_t got; started && (got = read(ends[0], chunk, sizeof chunk)) > 0;) {
        output.append(chunk, static_cast<std::size_t>(got));
    }
    close(ends[0]);
    int wait_status = 0;
    if (started && waitpid(child, &wait_status, 0) == child && WIFEXITED(wait_status)) {
        status = WEXITSTATUS(wait_status);
    }
    return output;
}

// Whether setfacl and getfacl are there to run.
inline bool acl_tools_present() {
    int status = 0;
    program_output({"getfacl", "--version"}, status);
    return status == 0;
}

// The file's list as getfacl shows it (numeric ids, no header); empty when it cannot.
inline std::string acl_text(const std::string& path) {
    int status = 0;
    const std::string text =
        program_output({"getfacl", "--omit-header", "--numeric", "--absolute-names", path}, status);
    return status == 0 ? text : "";
}

// setfacl's "-m" with the entries (with `default_list`, the folder's default list "-d -m");
// whether it succeeded.
inline bool set_acl(const std::string& entries, const std::string& path,
                    bool default_list = false) {
    int status = 0;
    if (default_list) {
        program_output({"setfacl", "-d", "-m", entries, path}, status);
    } else {
        program_output({"setfacl", "-m", entries, path}, status);
    }
    return status == 0;
}

}  // namespace quorvane::test
