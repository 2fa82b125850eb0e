/*
 * Sets the home environment variable from candidate folders, each ending in '/', taking the first
 * that holds both a bin and a db folder. FindCoreHomeNextToProgram tries only the folder above the
 * program's own and leaves a non-empty value alone.
 */
#include "clients/shared/core_home.h"

#include <stdlib.h>

#include <filesystem>

#include "clients/shared/file_utils.h"

namespace quorvane::client {

bool IsCoreHomeDir(const std::string& candidate) {
    std::error_code error;
    // The shared error_code makes a missing path or a plain file count as not a folder, rather
    // than throwing.
    return std::filesystem::is_directory(candidate + "bin", error) &&
           std::filesystem::is_directory(candidate + "db", error);
}

void SetCoreHomeFromCandidates(const std::vector<std::string>& candidates) {
    for (const std::string& candidate : candidates) {
        if (IsCoreHomeDir(candidate)) {
            setenv("VANTREL_DESKTOP_5_HOME", candidate.c_str(), 1);
            return;
        }
    }
}

void FindCoreHomeNextToProgram(const std::string& program_folder) {
    const char* home = getenv("VANTREL_DESKTOP_5_HOME");
    if (home != nullptr && *home != '\0') {
        return;
    }
    SetCoreHomeFromCandidates({with_trailing_slash(program_folder) + "../"});
}

std::string OwnProgramFile() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

}  // namespace quorvane::client
