#include "clients/shared/written_path.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

#include "clients/shared/path_parts.h"

namespace quorvane::client {
namespace {

constexpr int kMostLinks = 40;  // as the kernel follows them

// Whether the folder is one whose entries other users may have planted: sticky and
// world-writable. Its owner when it is.
bool is_shared_sticky(const std::string& folder, uid_t& owner) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || (info.st_mode & S_ISVTX) == 0 ||
        (info.st_mode & S_IWOTH) == 0) {
        return false;
    }
    owner = info.st_uid;
    return true;
}

// Another user's entry in a sticky world-writable folder: neither the writer's nor the folder
// owner's. The folder, when it is.
bool is_another_users(const std::string& path, const struct stat& info, std::string& folder) {
    folder = FolderOf(path);
    uid_t owner = 0;
    return is_shared_sticky(folder, owner) && info.st_uid != geteuid() && info.st_uid != owner;
}

// Puts the path's parts before those still to walk. A '/' at its end counts as a "." after it:
// what it follows must be a folder.
void push_parts(const std::string& path, std::deque<std::string>& parts) {
    auto next = parts.begin();
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        if (slash > at) {
            next = parts.insert(next, path.substr(at, slash - at)) + 1;
        }
        at = slash + 1;
    }
    if (path.size() > 1 && path.ends_with('/')) {
        parts.insert(next, ".");
    }
}

std::string start_folder(const std::string& name) {
    if (name.starts_with('/')) {
        return "";
    }
    std::string folder(static_cast<std::size_t>(PATH_MAX), '\0');
    if (getcwd(folder.data(), folder.size()) == nullptr) {
        return ".";
    }
    folder.resize(folder.find('\0'));
    return folder == "/" ? "" : folder;
}

}  // namespace

WrittenPath ResolveWrittenPath(const std::string& name) {
    WrittenPath written;
    std::string folder = start_folder(name);  // "" for the root folder
    std::deque<std::string> parts;
    push_parts(name, parts);
    int links = 0;
    while (!parts.empty()) {
        const std::string part = parts.front();
        parts.pop_front();
        if (part == ".") {
            continue;
        }
        if (part == "..") {
            // Every link before it is resolved: the parent is the name's own.
            folder = folder.empty() ? folder : FolderOf(folder);
            folder = folder == "/" ? "" : folder;
            continue;
        }
        const std::string path = folder + "/" + part;
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) {
            written.error = errno == ENOENT ? 0 : errno;
            written.path = path;
            for (const std::string& rest : parts) {
                written.path += "/" + rest;
            }
            return written;
        }
        if (!S_ISLNK(info.st_mode)) {
            // Nothing lies beyond what is no folder, not even its "." or "..".
            if (!parts.empty() && !S_ISDIR(info.st_mode)) {
                written.error = ENOTDIR;
                written.path = path;
                return written;
            }
            folder = path;
            written.info = info;
            continue;
        }
        std::string shared;
        if (is_another_users(path, info, shared)) {
            written.path = path;
            written.refused = "the link \"" + path + "\" in the shared folder \"" + shared +
                              "\" belongs to another user, whose links there are not followed";
            return written;
        }
        std::string link(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t length = readlink(path.c_str(), link.data(), link.size());
        if (length < 0 || ++links > kMostLinks) {
            written.error = length < 0 ? errno : ELOOP;
            written.path = path;
            return written;
        }
        link.resize(static_cast<std::size_t>(length));
        if (link.starts_with('/')) {
            folder.clear();
        }
        push_parts(link, parts);
    }
    written.path = folder.empty() ? "/" : folder;
    written.exists = true;
    return written;
}

std::string WhyAnotherUsersFile(const std::string& path, const struct stat& info) {
    std::string shared;
    if (!is_another_users(path, info, shared)) {
        return "";
    }
    return "the file \"" + path + "\" in the shared folder \"" + shared +
           "\" belongs to another user, whose files there are not written";
}

}  // namespace quorvane::client
