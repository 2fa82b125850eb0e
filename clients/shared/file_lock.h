#pragma once
// The locks that this system's writers take on files that other programs may lock too (an
// editor, a script): a writer waits a little for another's lock, never without limit, so that a
// program that holds a lock for long makes a save fail with a reason instead of stopping the
// writer (and the server or the spreadsheet waiting on it).

#include <chrono>

namespace quorvane::client {

// How long a writer waits for another program to let go of a file's lock.
inline constexpr std::chrono::milliseconds kLockPatience{3000};

// Takes an exclusive flock on the open file, waiting at most `patience` while another holds
// one: whether it got it (else errno says why: EWOULDBLOCK while another still holds it).
bool LockExclusivelyWithin(int fd, std::chrono::milliseconds patience = kLockPatience);

// The reason a writer gives when another program holds the lock it waited for.
inline constexpr char kLockedByAnotherProgram[] = "another program holds it locked";

}  // namespace quorvane::client
