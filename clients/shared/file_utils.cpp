/*
 * Gives the client programs their shared file helpers. Text saves go through a ReplacingFile whose
 * errors become ClientError or FileRefusedError. Unique names are found by trying the plain name
 * and then numbered variants in a folder made on demand. The temporary and per-user configuration
 * folders come from the environment. GetUniqueFileName checks the name, creates the folder, picks
 * one creation mode from the folder's permissions and then tries candidates in order.
 * GetUserConfigIniPath and MendNotedRewritesAtStart both build on GetAppDataDir, so an unset HOME
 * reaches them as a ClientError.
 */
#include "clients/shared/file_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "clients/shared/client_error.h"
#include "clients/shared/noted_rewrites.h"
#include "clients/shared/replacing_file.h"
#include "pathwalk/written_path.h"

namespace quorvane::client {

namespace {

// Candidates run from n = 0 to 999: the plain name, then _1 through _999; after the last one
// GetUniqueFileName throws.
constexpr int kMostUniqueNames = 1000;

std::string non_empty_variable(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one both give "", so callers test only empty().
    return value != nullptr ? value : "";
}

// A file name that would leave its folder is refused: the folder is the caller's choice, the
// name often comes from data.
void require_inside_folder(const std::string& file_name) {
    const std::filesystem::path path(file_name);
    bool climbs = false;
    // Every component is checked, so a ".." anywhere (as in "a/../../x") is refused, even one that
    // would end up inside the folder.
    for (const auto& part : path) {
        climbs = climbs || part == "..";
    }
    if (path.is_absolute() || climbs) {
        throw ClientError("Invalid file name \"" + file_name +
                          "\": it must name a file inside its folder.");
    }
}

// Files in a folder that others can write to are made private, so they cannot read what the
// program puts there.
mode_t creation_mode(const std::string& folder) {
    struct stat info {};
    const bool shared = stat(folder.c_str(), &info) == 0 && (info.st_mode & (S_IWGRP | S_IWOTH));
    // A stat that fails counts as unshared: the file is then made with 0666, narrowed by the
    // umask.
    return shared ? 0600 : 0666;
}

bool name_is_free(const std::string& path) {
    struct stat info {};
    // Only a missing entry is free. lstat does not follow links, so a dangling link in the name
    // counts as taken, and any other failure (EACCES, say) makes the name unusable rather than
    // free.
    return lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

// Exclusive creation: an existing file (or a link planted in the name) is never opened.
bool create_empty_file(const std::string& path, mode_t mode) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

std::string candidate_name(const std::string& folder, const std::string& file_name, int n) {
    if (n == 0) {
        return folder + file_name;
    }
    const std::filesystem::path name = std::filesystem::path(file_name).filename();
    // For n = 2 and "data.sdf" this gives folder + "data_2.sdf": the number goes before the
    // extension.
    return folder + name.stem().string() + "_" + std::to_string(n) + name.extension().string();
}

}  // namespace

std::string with_trailing_slash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

void WriteTextFile(const std::string& text, const std::string& file_name) {
    try {
        ReplacingFile file(file_name);
        file.Write(text);
        file.Commit();
    } catch (const ReplacingFileError& error) {
        // A refusal of the name itself becomes FileRefusedError, so callers can offer another
        // name; every other failure is a plain ClientError.
        if (error.AnotherNameWouldDo()) {
            throw FileRefusedError(error.what());
        }
        throw ClientError(error.what());
    }
}

int MakeFoldersOnTheWay(const std::string& file_name) {
    return pathwalk::ResolveWrittenPath(file_name, pathwalk::MissingFolders::kMake).error;
}

std::string GetTempDir() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    // When no temporary folder can be found, the fixed "/tmp" is used rather than failing.
    return with_trailing_slash(error ? "/tmp" : folder.string());
}

std::string GetUniqueFileName(const std::string& folder, const std::string& file_name,
                              bool must_not_exist) {
    require_inside_folder(file_name);
    const std::string base = with_trailing_slash(folder);
    std::error_code error;
    // create_directories succeeds on an existing folder, so only a real failure throws here.
    std::filesystem::create_directories(base, error);
    if (error) {
        throw ClientError("Unable to create folder \"" + base + "\": " + error.message());
    }
    const mode_t mode = creation_mode(base);
    for (int n = 0; n < kMostUniqueNames; ++n) {
        const std::string candidate = candidate_name(base, file_name, n);
        // With must_not_exist nothing is created here. Without it, a failed exclusive create (the
        // name taken, or any other error) moves on to the next number.
        if (must_not_exist ? name_is_free(candidate) : create_empty_file(candidate, mode)) {
            return candidate;
        }
    }
    throw ClientError("Unable to create temporary file.");
}

std::string GetAppDataDir() {
    // The XDG rule: a relative XDG_CONFIG_HOME is ignored.
    const std::string configured = non_empty_variable("XDG_CONFIG_HOME");
    // Only an absolute XDG_CONFIG_HOME is used; a value like "relative" falls through to HOME.
    if (!configured.empty() && configured.front() == '/') {
        return with_trailing_slash(configured);
    }
    const std::string home = non_empty_variable("HOME");
    if (home.empty()) {
        throw ClientError(
            "Cannot determine your user application data directory.\n"
            "Environment variable \"HOME\" is not set.");
    }
    // HOME "/home/u/" and "/home/u" both give "/home/u/.config/".
    return with_trailing_slash(home) + ".config/";
}

std::string GetUserConfigIniPath(const std::string& program_name) {
    return GetAppDataDir() + "Quorvane/config/" + program_name + ".ini";
}

void MendNotedRewritesAtStart() {
    try {
        MendNotedRewrites(GetAppDataDir() + "Quorvane/pending-rewrites");
    } catch (const ClientError&) {
        // No configuration folder: no note either.
    }
}

std::int64_t GetFileSize64(const std::string& path) {
    struct stat info {};
    // stat follows links, so a link gives its target's size; any stat failure, not only a missing
    // file, gives -1.
    return stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

}  // namespace quorvane::client
