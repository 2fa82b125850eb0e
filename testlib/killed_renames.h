#pragma once
// Ends the test program as a kill -9 would, just before its n-th rename from now: a writer
// killed between the renames of a set, at the one moment a random kill almost never hits. It
// replaces the program's rename and renameat2: include it in one source file of a test program
// only, and arm it in a child process.

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>

#include "testlib/killed_countdown.h"

extern "C" int rename(const char* from, const char* to) {
    quorvane::test::KilledRenames::Count();
    static const auto real =
        reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}

extern "C" int renameat2(int from_folder, const char* from, int to_folder, const char* to,
                         unsigned int flags) {
    quorvane::test::KilledRenames::Count();
    static const auto real =
        reinterpret_cast<int (*)(int, const char*, int, const char*, unsigned)>(
            dlsym(RTLD_NEXT, "renameat2"));
    return real(from_folder, from, to_folder, to, flags);
}
