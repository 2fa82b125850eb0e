#pragma once
// Test helper: the rows of a tab-separated fixture made by a generator under tools/.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quorvane::test {

// The fields of every row after the column-name line; empty lines and lines starting with '#'
// (the generator's notes) are skipped. No rows when the file cannot be read.
inline std::vector<std::vector<std::string>> fixture_rows(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::vector<std::string>> rows;
    bool column_names = true;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (column_names) {
            column_names = false;
            continue;
        }
        std::vector<std::string> fields;
        std::istringstream text(line);
        for (std::string field; std::getline(text, field, '\t');) {
            fields.push_back(field);
        }
        rows.push_back(fields);
    }
    return rows;
}

}  // namespace quorvane::test
