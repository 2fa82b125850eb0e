#pragma once
// What RDKit reads back from an SD file it wrote, as tools/make_rdkit_sd_fixture.py records it
// beside the file: per line the record number, the item name and the value, TAB-separated,
// with "\n" for a line break and "\\" for a backslash; a line starting with '#' is a comment.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testlib/file_text.h"

namespace quorvane::test {

// One record's items in file order: (name, value).
using SdItems = std::vector<std::pair<std::string, std::string>>;

inline std::string unescaped_sd_value(std::string_view text) {
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            value += text[++i] == 'n' ? '\n' : text[i];
        } else {
            value += text[i];
        }
    }
    return value;
}

inline std::vector<SdItems> rdkit_sd_values(const std::filesystem::path& path) {
    std::istringstream in(file_text(path));
    std::vector<SdItems> records;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const std::size_t name_at = line.find('\t');
        const std::size_t value_at = line.find('\t', name_at + 1);
        if (value_at == std::string::npos) {
            throw std::runtime_error("bad line in " + path.string() + ": " + line);
        }
        const std::size_t record = std::stoul(line.substr(0, name_at));
        records.resize(std::max(records.size(), record));
        records[record - 1].emplace_back(line.substr(name_at + 1, value_at - name_at - 1),
                                         unescaped_sd_value(line.substr(value_at + 1)));
    }
    return records;
}

// The value as a reader that joins the lines of a value with `separator` gives it.
inline std::string joined_sd_lines(std::string_view value, std::string_view separator) {
    std::string joined;
    for (const char c : value) {
        if (c == '\n') {
            joined += separator;
        } else {
            joined += c;
        }
    }
    return joined;
}

}  // namespace quorvane::test
