#pragma once
// Which version a set of files on the disk is: the tests of writers that replace a set whole
// say "old" or "new", and what each file is when the set is mixed.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testlib/file_text.h"

namespace quorvane::test {

// "old" or "new" when every file holds `content(version, k)` of one version, else what each
// file is ("new old ? ": "?" for neither, or none).
inline std::string set_version(
    const std::vector<std::string>& files,
    const std::function<std::string(const std::string& version, std::size_t k)>& content) {
    std::string versions;
    bool all_old = true;
    bool all_new = true;
    for (std::size_t k = 0; k < files.size(); ++k) {
        const std::string text =
            std::filesystem::exists(files[k]) ? file_text(files[k]) : std::string();
        const bool old_text = text == content("old", k);
        const bool new_text = text == content("new", k);
        all_old = all_old && old_text;
        all_new = all_new && new_text;
        versions += old_text ? "old " : new_text ? "new " : "? ";
    }
    return all_old ? "old" : all_new ? "new" : versions;
}

}  // namespace quorvane::test
