#pragma once
// The lines of the install manifest (see install_manifest.h), without Qt or file access, so
// that the reader can be fuzzed on its own: kind, path, SHA-256 and "existed before",
// tab-separated; lines starting with '#' are comments.

#include <istream>
#include <string>
#include <vector>

namespace quorvane::setup {

enum class ItemKind { file, link, folder };

struct ManifestItem {
    ItemKind kind = ItemKind::file;
    std::string path;  // relative to the install root
    std::string sha256;
    bool existed_before = false;

    bool operator==(const ManifestItem&) const = default;
};

// The hash field of a folder.
inline constexpr const char* kNoItemHash = "-";

// A path stays below the root whatever the manifest says: relative, without empty, "." or ".."
// parts, and without a tab or line break that would break the line format.
bool IsValidInstallPath(const std::string& path);
std::vector<std::string> InstallPathParts(const std::string& path);
// 64 lower-case hexadecimal digits; "-" for a folder.
bool IsValidItemHash(ItemKind kind, const std::string& hash);

std::string FormatManifestLine(const ManifestItem& item);  // with its line feed

// The items of the text. A line that breaks the rules above stops the reading: damage then
// tells "line N", and the items are those before it.
std::vector<ManifestItem> ParseManifest(std::istream& in, std::string& damage);

}  // namespace quorvane::setup
