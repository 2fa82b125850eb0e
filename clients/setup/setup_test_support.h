#pragma once
// What the setup tests share: a snapshot of a folder tree to compare before and after, and a
// stand-in for a running program.

#include <gtest/gtest.h>
#include <spawn.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "clients/setup/install_utils.h"
#include "clients/setup/uninstall.h"
#include "clients/shared/client_test_support.h"

namespace quorvane::setup::test {

// Every entry below the folder: its kind and its bytes or link target.
inline std::map<std::string, std::string> tree_of(const std::string& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const std::string path = fs::relative(entry.path(), folder).string();
        if (entry.is_symlink()) {
            tree[path] = "link " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            tree[path] = "folder";
        } else {
            tree[path] = "file " + client::test::file_text(entry.path().string());
        }
    }
    return tree;
}

// Options of an uninstall from the prefix. Other tests (and a user's LibreOffice) may run
// "soffice.bin" at the same time: removals that are not about the running spreadsheet go on
// regardless.
inline UninstallOptions removal_of(const std::string& prefix) {
    UninstallOptions options;
    options.prefix = prefix;
    options.spreadsheet_running = [](const std::string&) { return RunningChoice::ignore; };
    return options;
}

// A long-running program (sleep) under the file name given, started in the folder; it has
// replaced the test program in the new process when this returns.
inline pid_t start_program_in(const std::string& folder,
                              const std::string& file_name = "VantrelComServer") {
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    const std::string program = folder + "/" + file_name;
    fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
    char name[] = "VantrelComServer";
    char seconds[] = "60";
    char* argv[] = {name, seconds, nullptr};
    pid_t process = 0;
    EXPECT_EQ(posix_spawn(&process, program.c_str(), nullptr, nullptr, argv, environ), 0);
    const auto give_up = std::chrono::steady_clock::now() + client::test::kPatience;
    while (FindProcessesOfFile(program).empty() && std::chrono::steady_clock::now() < give_up) {
        usleep(10000);
    }
    return process;
}

}  // namespace quorvane::setup::test
