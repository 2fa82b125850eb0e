#pragma once
// The names of what a folder holds, sorted, so that a test can say exactly what a write left
// behind (temporaries included).

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace quorvane::test {

inline std::vector<std::string> folder_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace quorvane::test
