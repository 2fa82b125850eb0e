#include "clients/shared/kept_attributes.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace quorvane::client {
namespace {

constexpr std::string_view kAccessAcl = "system.posix_acl_access";

std::string reason(int error) {
    return std::strerror(error);
}

// The whole answer of a call that fills a buffer of a given size (the attribute calls): 0, or
// the system's error.
template <class Call>
int read_sized(Call&& call, std::string& out) {
    for (;;) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0) {
            return errno;
        }
        out.resize(static_cast<std::size_t>(size));
        const ssize_t got = call(out.data(), out.size());
        if (got >= 0) {
            out.resize(static_cast<std::size_t>(got));
            return 0;
        }
        if (errno != ERANGE) {  // grew meanwhile: again
            return errno;
        }
    }
}

std::vector<std::string> names_of(const std::string& list) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = list.find('\0', at);
        const std::size_t stop = end == std::string::npos ? list.size() : end;
        if (stop > at) {
            names.push_back(list.substr(at, stop - at));
        }
        at = stop + 1;
    }
    return names;
}

bool not_supported(int error) {
    return error == ENOTSUP || error == ENOSYS;
}

// Attributes that a new file may carry without the old one having them, and that are removed
// then: the user's, the superuser's, and an access control list that the folder's default
// list gave it. Security labels are the system's to give.
bool removable(const std::string& name) {
    return name.starts_with("user.") || name.starts_with("trusted.") || name == kAccessAcl;
}

std::string attribute_failure(const std::string& name, int error) {
    if (name == kAccessAcl) {
        return "its access control list cannot be kept (" + reason(error) + ")";
    }
    return "its extended attribute \"" + name + "\" cannot be kept (" + reason(error) + ")";
}

std::string keep_extended_attributes(int fd, const std::string& old_file) {
    std::string list;
    int error = read_sized(
        [&](char* buffer, std::size_t size) { return listxattr(old_file.c_str(), buffer, size); },
        list);
    if (error != 0 && !not_supported(error)) {
        return "its extended attributes cannot be read (" + reason(error) + ")";
    }
    const std::vector<std::string> old_names = names_of(list);
    for (const std::string& name : old_names) {
        std::string value;
        error = read_sized(
            [&](char* buffer, std::size_t size) {
                return getxattr(old_file.c_str(), name.c_str(), buffer, size);
            },
            value);
        if (error == ENODATA) {
            continue;  // gone meanwhile
        }
        if (error != 0) {
            return "its extended attributes cannot be read (" + reason(error) + ")";
        }
        std::string present;
        if (read_sized([&](char* buffer,
                           std::size_t size) { return fgetxattr(fd, name.c_str(), buffer, size); },
                       present) == 0 &&
            present == value) {
            continue;
        }
        if (fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) {
            return attribute_failure(name, errno);
        }
    }
    std::string new_list;
    if (read_sized([&](char* buffer, std::size_t size) { return flistxattr(fd, buffer, size); },
                   new_list) != 0) {
        return "";
    }
    for (const std::string& name : names_of(new_list)) {
        if (removable(name) &&
            std::find(old_names.begin(), old_names.end(), name) == old_names.end() &&
            fremovexattr(fd, name.c_str()) != 0 && errno != ENODATA) {
            return attribute_failure(name, errno);
        }
    }
    return "";
}

}  // namespace

int KeepOwnerAndGroup(int fd, const struct stat& old) {
    struct stat made {};
    if (fstat(fd, &made) != 0) {
        return errno;
    }
    // Only when they differ, as the permissions below: a file system without owners refuses
    // every change.
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        fchown(fd, old.st_uid, old.st_gid) != 0) {
        return errno;
    }
    return 0;
}

bool GivesOwnerAndGroup(const struct stat& old) {
    if (geteuid() == 0) {
        return true;
    }
    if (old.st_uid != geteuid()) {
        return false;
    }
    if (old.st_gid == getegid()) {
        return true;
    }
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
    return count > 0 && getgroups(count, groups.data()) == count &&
           std::find(groups.begin(), groups.end(), old.st_gid) != groups.end();
}

std::string KeepAttributes(int fd, int old_file, const struct stat& old) {
    // The owner first: a change of owner clears the set-user-ID and set-group-ID bits.
    if (const int error = KeepOwnerAndGroup(fd, old); error != 0) {
        return "its owner and group cannot be kept (" + reason(error) + ")";
    }
    // The attributes of the file that was looked at, whatever has its name now, read through
    // the process's name for the descriptor.
    if (const std::string why =
            keep_extended_attributes(fd, "/proc/self/fd/" + std::to_string(old_file));
        !why.empty()) {
        return why;
    }
    // Last: setting an access control list sets the group's bits from its mask. Only what
    // differs is set: a file system without modes (FAT, many network shares) refuses every
    // change, though its files all have the one mode it shows and nothing would be lost.
    struct stat made {};
    if (fstat(fd, &made) != 0) {
        return "its permissions cannot be kept (" + reason(errno) + ")";
    }
    if ((made.st_mode & 07777) != (old.st_mode & 07777) && fchmod(fd, old.st_mode & 07777) != 0) {
        return "its permissions cannot be kept (" + reason(errno) + ")";
    }
    return "";
}

}  // namespace quorvane::client
