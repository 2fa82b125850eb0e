#include "clients/shared/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "pathwalk/in_place_records.h"
#include "pathwalk/written_path.h"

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

[[noreturn]] void throw_not_regular(const std::string& name) {
    throw std::runtime_error("Cannot open \"" + name + "\": it is not a regular file.");
}

[[noreturn]] void throw_too_large(const std::string& name, std::uint64_t limit) {
    throw std::runtime_error("The file \"" + name + "\" is larger than " + std::to_string(limit) +
                             " bytes.");
}

// The descriptor of the file `path` in the folder (as the user named it: `name`) opened with the
// flags, when it is a regular file.
int open_regular(const std::string& name, int flags, int folder, const std::string& path) {
    // Without waiting for the other end, should the name be a pipe.
    const int descriptor = ::openat(folder, path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (descriptor < 0) {
        const int code = errno;
        struct stat status {};
        // A socket cannot be opened at all, nor a pipe for writing while no one reads it ("No
        // such device or address").
        if (code == ENXIO && ::fstatat(folder, path.c_str(), &status, 0) == 0 &&
            !S_ISREG(status.st_mode)) {
            throw_not_regular(name);
        }
        throw_system_error(code, "Cannot open", name);
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        const int code = errno;
        ::close(descriptor);
        throw_system_error(code, "Cannot open", name);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(descriptor);
        throw_not_regular(name);
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

[[noreturn]] void throw_refused(const std::string& name, const std::string& why) {
    throw std::runtime_error("Cannot open \"" + name + "\": " + why + ".");
}

// Opened for appending as the file writers replace files (pathwalk/written_path.h), in the
// folder that was checked.
int open_for_appending(const std::string& name) {
    const pathwalk::WrittenPath written = pathwalk::ResolveWrittenPath(name);
    if (!written.refused.empty()) {
        throw_refused(name, written.refused);
    }
    if (written.missing_folder_named) {
        throw_refused(name, pathwalk::WhyNoFolderNamed(name, written));
    }
    if (written.error != 0) {
        throw_system_error(written.error, "Cannot open", name);
    }
    // Every link is resolved: one there now was put there meanwhile.
    const int descriptor = open_regular(name, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW,
                                        written.folder.get(), written.name);
    struct stat status {};
    const std::string why =
        ::fstat(descriptor, &status) == 0 ? pathwalk::WhyAnotherUsersFile(written, status) : "";
    if (!why.empty()) {
        ::close(descriptor);
        throw_refused(name, why);
    }
    return descriptor;
}

}  // namespace

int OpenRegularFile(const std::string& name) {
    const int descriptor = open_regular(name, O_RDONLY, AT_FDCWD, name);
    if (const std::optional<pathwalk::WrittenInPlace> left =
            pathwalk::BeingWrittenInPlace(descriptor)) {
        ::close(descriptor);
        throw std::runtime_error("Cannot open \"" + name + "\": the file \"" + left->file + "\" " +
                                 pathwalk::WhyNotRead(*left) + ".");
    }
    return descriptor;
}

void AppendToRegularFile(const std::string& name, std::string_view bytes) {
    const FileDescriptor file(open_for_appending(name));
    while (!bytes.empty()) {
        const ssize_t written = ::write(file.get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            throw_system_error(errno, "Cannot write", name);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::string ReadRegularFile(const std::string& name, std::uint64_t limit) {
    const FileDescriptor file(OpenRegularFile(name));
    // Before any byte is read: a sparse file can claim terabytes that cost nothing on the disk.
    struct stat status {};
    if (::fstat(file.get(), &status) == 0 && static_cast<std::uint64_t>(status.st_size) > limit) {
        throw_too_large(name, limit);
    }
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
            throw_too_large(name, limit);
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
}

}  // namespace quorvane::client
