/*
 * Turns manifest items to and from tab-separated lines and checks each field, with paths split on
 * '/' both for validation and for folder-by-folder creation; ParseManifest applies on reading the
 * same checks that the writers apply.
 */
#include "clients/setup/install_manifest_format.h"

#include <algorithm>
#include <sstream>

namespace quorvane::setup {

namespace {

const char* kind_name(ItemKind kind) {
    switch (kind) {
        case ItemKind::file:
            return "file";
        case ItemKind::link:
            return "link";
        case ItemKind::folder:
            return "folder";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

bool parse_kind(const std::string& text, ItemKind& kind) {
    for (ItemKind candidate : {ItemKind::file, ItemKind::link, ItemKind::folder}) {
        if (text == kind_name(candidate)) {
            kind = candidate;
            return true;
        }
    }
    return false;
}

// "a\tb\t" gives "a", "b" and an empty last field, so a trailing tab turns a four-field line into
// five and fails the count.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

}  // namespace

// getline yields no part for an empty path or a trailing '/', but an empty part for "a//b", so
// IsValidInstallPath checks the ends separately.
std::vector<std::string> InstallPathParts(const std::string& path) {
    std::vector<std::string> parts;
    std::istringstream in(path);
    for (std::string part; std::getline(in, part, '/');) {
        parts.push_back(part);
    }
    return parts;
}

bool IsValidInstallPath(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.back() == '/' ||
        path.find_first_of(std::string("\t\r\n\0", 4)) != std::string::npos) {
        return false;
    }
    const std::vector<std::string> parts = InstallPathParts(path);
    return std::none_of(parts.begin(), parts.end(), [](const std::string& part) {
        return part.empty() || part == "." || part == "..";
    });
}

bool IsValidItemHash(ItemKind kind, const std::string& hash) {
    if (kind == ItemKind::folder) {
        return hash == kNoItemHash;
    }
    // Lower case only, as the SHA-256 helpers produce; an upper-case digest is rejected.
    return hash.size() == 64 && std::all_of(hash.begin(), hash.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string FormatManifestLine(const ManifestItem& item) {
    return std::string(kind_name(item.kind)) + "\t" + item.path + "\t" + item.sha256 + "\t" +
           (item.existed_before ? "Y" : "N") + "\n";
}

std::vector<ManifestItem> ParseManifest(std::istream& in, std::string& damage) {
    std::vector<ManifestItem> items;
    damage.clear();
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // Blank and '#' lines are skipped but still counted, so "line N" matches the file's own
        // line numbers.
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const std::vector<std::string> fields = fields_of(line);
        ManifestItem item;
        // Kind names match case-sensitively, so "File" or "Y " is damage that stops the reading
        // here.
        if (fields.size() != 4 || !parse_kind(fields[0], item.kind) ||
            !IsValidInstallPath(fields[1]) || !IsValidItemHash(item.kind, fields[2]) ||
            (fields[3] != "Y" && fields[3] != "N")) {
            damage = "line " + std::to_string(number);
            break;
        }
        item.path = fields[1];
        item.sha256 = fields[2];
        item.existed_before = fields[3] == "Y";
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace quorvane::setup
