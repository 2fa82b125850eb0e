#pragma once
// The file that writing a path a user named reaches, and the rules every writer keeps in a
// folder that everybody may write into and that keeps its entries to their owners (sticky and
// world-writable, as /tmp). There another user's entry may be a trap: a link leading to a file
// of the writer's that its owner chose, or a file its owner planted to read what the writer
// puts into it. The kernel guards against both only for some opens and only where it is told
// to (fs.protected_symlinks, fs.protected_regular); a writer that renames, or runs where the
// guards are off, keeps the rules itself.

#include <sys/stat.h>

#include <string>

namespace quorvane::client {

struct WrittenPath {
    // Absolute, every link on the way resolved; where an entry is missing, the rest of the
    // path as named.
    std::string path;
    bool exists = false;
    struct stat info {};  // lstat of `path`, when it exists
    // Why a link on the way is not followed ("the link ... belongs to another user, whose links
    // there are not followed"); empty when every link was followed.
    std::string refused;
    // The system's reason when the path cannot be walked (a part that is no folder, a loop of
    // links); 0 otherwise.
    int error = 0;
};

// Walks the path part by part, following each link, in its middle as at its end, unless the link
// lies in a sticky world-writable folder and belongs to another user than the writer and the
// folder's owner.
WrittenPath ResolveWrittenPath(const std::string& name);

// Why the existing file (`info` its stat) must not be written by this process: it lies in a
// sticky world-writable folder and belongs to another user than the writer and the folder's
// owner. Empty when it may be written.
std::string WhyAnotherUsersFile(const std::string& path, const struct stat& info);

}  // namespace quorvane::client
