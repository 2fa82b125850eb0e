#include "clients/shared/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace quorvane::client {

FileDescriptor::~FileDescriptor() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

namespace {

[[noreturn]] void throw_system_error(int code, const std::string& what, const std::string& name) {
    throw std::system_error(code, std::generic_category(), what + " \"" + name + "\"");
}

}  // namespace

int OpenRegularFile(const std::string& name) {
    // Without waiting for a writer, should the name be a pipe.
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        throw_system_error(errno, "Cannot open", name);
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        const int code = S_ISDIR(status.st_mode) ? EISDIR : errno;
        ::close(descriptor);
        throw_system_error(code, "Cannot open", name);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(descriptor);
        throw std::runtime_error("Cannot open \"" + name + "\": it is not a regular file.");
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

std::string ReadRegularFile(const std::string& name, std::uint64_t limit) {
    const FileDescriptor file(OpenRegularFile(name));
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw_system_error(errno, "Cannot read", name);
        }
        if (got == 0) {
            return bytes;
        }
        if (bytes.size() + static_cast<std::uint64_t>(got) > limit) {
            throw std::runtime_error("The file \"" + name + "\" is larger than " +
                                     std::to_string(limit) + " bytes.");
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
}

}  // namespace quorvane::client
