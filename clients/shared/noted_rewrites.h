#pragma once
// The folders where this user's programs are writing a file in place, noted in a file of the
// user's own, so that the next start of any of those programs mends what a writer killed there
// left (rewrite_folder.h), though no writer comes into that folder again. The note is one
// whole file (replaced by a rename), its entries each ended by a NUL; the folder that holds it
// is locked while it changes. Failures are ignored: the next writer in the folder mends it too.

#include <string>

namespace quorvane::client {

// Names the note for this process (a program's start) and mends the folders it holds, each
// walked as the writers walk it; a folder where no rewrite folder of this user stands any more
// is forgotten.
void MendNotedRewrites(const std::string& note);

// While it lives, the folder is noted, once for each such object (nothing while no note was
// named); a kept one stays noted.
class NotedRewrite {
  public:
    explicit NotedRewrite(std::string folder);
    ~NotedRewrite();
    NotedRewrite(const NotedRewrite&) = delete;
    NotedRewrite& operator=(const NotedRewrite&) = delete;

    void Keep() { kept_ = true; }

  private:
    std::string folder_;
    bool noted_ = false;
    bool kept_ = false;
};

}  // namespace quorvane::client
