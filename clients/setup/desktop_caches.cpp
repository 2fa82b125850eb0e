#include "clients/setup/desktop_caches.h"

#include <QStandardPaths>
#include <QString>
#include <algorithm>
#include <filesystem>

#include "clients/setup/core_distribution.h"
#include "clients/setup/install_manifest_format.h"
#include "clients/setup/program_output.h"

namespace quorvane::setup {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::minutes kToolTimeLimit{1};

struct CacheFolder {
    const char* folder;  // below the prefix
    const char* tool;
    const char* source;  // what the tool reads; everything else in the folder it wrote
};

constexpr CacheFolder kCacheFolders[] = {
    {"share/mime", "update-mime-database", "packages"},
    {"share/applications", "update-desktop-database", nullptr},
};

bool made_by_install(const std::vector<ManifestItem>& items, const std::string& path) {
    return std::any_of(items.begin(), items.end(), [&](const ManifestItem& item) {
        return item.kind == ItemKind::folder && item.path == path && !item.existed_before;
    });
}

// What the tool wrote: for update-desktop-database its one cache file, for
// update-mime-database all but the packages it reads.
void remove_tool_output(const fs::path& folder, const CacheFolder& cache) {
    std::error_code error;
    if (cache.source == nullptr) {
        fs::remove(folder / "mimeinfo.cache", error);
        return;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().filename() != cache.source) {
            fs::remove_all(entry.path(), error);
        }
    }
}

}  // namespace

void RefreshDesktopCaches(const std::string& prefix) {
    for (const CacheFolder& cache : kCacheFolders) {
        const std::string folder = prefix + "/" + cache.folder;
        const QString tool = QStandardPaths::findExecutable(cache.tool);
        if (tool.isEmpty() || !fs::is_directory(folder)) {
            continue;
        }
        // A cache left stale only costs the user a new login; it does not stop the install.
        RunForOutput(tool.toStdString(), {folder}, kToolTimeLimit);
    }
}

void RemoveDesktopCaches(const InstallPlace& place, const std::vector<ManifestItem>& items) {
    for (const CacheFolder& cache : kCacheFolders) {
        const std::string path = place.in_root(cache.folder);
        if (made_by_install(items, path)) {
            remove_tool_output(fs::path(place.root) / path, cache);
        }
    }
}

}  // namespace quorvane::setup
