#pragma once
// Another user who keeps swapping a folder of theirs with a link of theirs under one name, so
// that a writer who checked the path finds something else there when it acts: in `shared` (a
// folder everybody may write into) the ordinary user makes the folder "d" (0777) and the link
// "dl" leading to `target`, then renames d -> d.real, dl -> d, d -> dl, d.real -> d over and
// over until this object goes.

#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "testlib/ordinary_user.h"

namespace quorvane::test {

class SwappingLink {
  public:
    SwappingLink(const std::string& shared, const std::string& target) {
        int ready[2];
        if (pipe(ready) != 0) {
            std::abort();
        }
        child_ = fork();
        if (child_ == 0) {
            close(ready[0]);
            become_ordinary_user();
            umask(0);
            const std::string d = shared + "/d", real = shared + "/d.real", link = shared + "/dl";
            if (mkdir(d.c_str(), 0777) != 0 || symlink(target.c_str(), link.c_str()) != 0 ||
                write(ready[1], "r", 1) != 1) {
                std::_Exit(5);
            }
            close(ready[1]);
            for (;;) {
                rename(d.c_str(), real.c_str());
                rename(link.c_str(), d.c_str());
                rename(d.c_str(), link.c_str());
                rename(real.c_str(), d.c_str());
            }
        }
        close(ready[1]);
        char byte = 0;
        started_ = read(ready[0], &byte, 1) == 1;
        close(ready[0]);
    }
    ~SwappingLink() {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    SwappingLink(const SwappingLink&) = delete;
    SwappingLink& operator=(const SwappingLink&) = delete;

    // Whether the other user made the folder and the link and is swapping them.
    bool Started() const { return started_; }

  private:
    pid_t child_ = -1;
    bool started_ = false;
};

}  // namespace quorvane::test
