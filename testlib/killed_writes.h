#pragma once
// Ends the test program as a kill -9 would, just before its n-th positioned write (pwrite) from
// now: a writer killed while it rewrites a file in place, at the one moment a random kill
// almost never hits. It replaces the program's pwrite: include it in one source file of a test
// program only, and arm it in a child process.

#include <dlfcn.h>
#include <sys/types.h>

#include <cstddef>

#include "testlib/killed_countdown.h"

extern "C" ssize_t pwrite(int fd, const void* buffer, std::size_t size, off_t at) {
    quorvane::test::KilledWrites::Count();
    static const auto real = reinterpret_cast<ssize_t (*)(int, const void*, std::size_t, off_t)>(
        dlsym(RTLD_NEXT, "pwrite"));
    return real(fd, buffer, size, at);
}

extern "C" ssize_t pwrite64(int fd, const void* buffer, std::size_t size, off_t at) {
    quorvane::test::KilledWrites::Count();
    static const auto real = reinterpret_cast<ssize_t (*)(int, const void*, std::size_t, off_t)>(
        dlsym(RTLD_NEXT, "pwrite64"));
    return real(fd, buffer, size, at);
}
