#pragma once
// What a file that replaces another takes over from it besides the content: owner and group,
// extended attributes (its access control list among them, the "system.posix_acl_access"
// attribute) and permissions. A replacement that cannot take one of them must not replace the
// file: it would hand the file to another owner, or open or close it to other users.

#include <sys/stat.h>

#include <string>

namespace quorvane::client {

// Gives the new file (open as `fd`) what the old file (open as `old_file`, O_PATH will do, a
// regular file, `old` its stat) has; on a second call only what was lost meanwhile (a write
// clears the set-user-ID bit). Empty when all is kept, else why not ("its owner and group cannot
// be kept (Operation not permitted)").
std::string KeepAttributes(int fd, int old_file, const struct stat& old);

// Gives the new file (open as `fd`) the owner and group of the old one (`old` its stat) where they
// differ: 0, or the system's error (EPERM: this user may not give a file that owner or group).
int KeepOwnerAndGroup(int fd, const struct stat& old);

// Whether this user may give a new file of theirs the owner and group of `old` (its stat): as
// root, or when it is this user's own file of one of their groups.
bool GivesOwnerAndGroup(const struct stat& old);

}  // namespace quorvane::client
