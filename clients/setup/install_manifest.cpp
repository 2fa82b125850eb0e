/*
 * Keeps an append-only manifest in step with what the install makes, and later undoes it. The
 * constructor loads any existing records, makes the manifest's own folders and records them after
 * the fact; CreateFolder, RecordFile and CreateLink each append and flush a line through record
 * before touching the disk, and items_ mirrors the file so that a repeated path keeps its first
 * "existed" answer. RemoveInstalledItems reads the file back, merges repeated paths, then removes
 * in reverse order of recording.
 */
#include "clients/setup/install_manifest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "clients/setup/file_checksum.h"
#include "clients/setup/install_manifest_format.h"
#include "clients/setup/install_utils.h"
#include "clients/shared/client_error.h"

namespace quorvane::setup {

namespace {

// Written only when the manifest is created; ParseManifest skips it as a comment line.
const char* const kHeader = "# kind\tpath\tsha256\texisted_before\n";

void require_valid_path(const std::string& path) {
    if (!IsValidInstallPath(path)) {
        throw client::ClientError("Invalid install path \"" + path + "\".");
    }
}

// Uses lstat, so any symlink counts as present even when its target is gone; is_folder below uses
// stat and so follows a link to a folder.
bool entry_exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

bool is_folder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Reads errno at the throw, so nothing that changes errno may run between the failed call and this
// one.
[[noreturn]] void system_failure(const std::string& what, const std::string& path) {
    throw client::ClientError(what + " \"" + path + "\": " + std::strerror(errno) + ".");
}

// "uninstall/manifest.tsv" gives "uninstall"; a bare name gives "", which InstallPathParts turns
// into no parts at all.
std::string parent_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

InstallManifest::InstallManifest(std::string root, std::string manifest)
    : root_(std::move(root)), manifest_(std::move(manifest)) {
    require_valid_path(manifest_);
    if (!is_folder(root_)) {
        throw client::ClientError("The install folder \"" + root_ + "\" does not exist.");
    }
    // Earlier records are loaded first, so known_existed can see them when this run records the
    // same paths again.
    if (entry_exists(manifest_path())) {
        items_ = ReadManifest(manifest_path());
    }
    std::vector<std::string> made;
    std::string folder;
    const std::vector<std::string> parts = InstallPathParts(parent_of(manifest_));
    for (const std::string& part : parts) {
        folder += (folder.empty() ? "" : "/") + part;
        if (!entry_exists(full_path(folder))) {
            // These folders cannot be recorded first, since the manifest lives inside them; they
            // are recorded after the header with existed forced to false, as they were absent
            // moments ago.
            if (mkdir(full_path(folder).c_str(), 0755) != 0) {
                system_failure("Cannot create the folder", full_path(folder));
            }
            made.push_back(folder);
        }
    }
    // A manifest left by an earlier attempt keeps its content and gets no second header.
    if (!entry_exists(manifest_path())) {
        append_text(kHeader);
    }
    for (const std::string& path : made) {
        record(ItemKind::folder, path, kNoItemHash, false);
    }
}

std::string InstallManifest::manifest_path() const {
    return full_path(manifest_);
}

std::string InstallManifest::full_path(const std::string& path) const {
    return root_ + "/" + path;
}

void InstallManifest::CreateFolder(const std::string& path) {
    require_valid_path(path);
    std::string folder;
    for (const std::string& part : InstallPathParts(path)) {
        folder += (folder.empty() ? "" : "/") + part;
        const std::string full = full_path(folder);
        // Folders already present along the way are skipped unrecorded; only the first missing
        // part and those below it are recorded, each before its mkdir.
        if (is_folder(full)) {
            continue;
        }
        if (entry_exists(full)) {
            throw client::ClientError("Cannot create the folder \"" + full +
                                      "\": a file has its name.");
        }
        // record finds no entry at this path, so existed_before is false unless an earlier record
        // of the same path says otherwise.
        record(ItemKind::folder, folder, kNoItemHash);
        if (mkdir(full.c_str(), 0755) != 0) {
            system_failure("Cannot create the folder", full);
        }
    }
}

void InstallManifest::RecordFile(const std::string& path, const std::string& sha256) {
    require_valid_path(path);
    record(ItemKind::file, path, sha256);
}

void InstallManifest::CreateLink(const std::string& path, const std::string& target) {
    require_valid_path(path);
    const std::string full = full_path(path);
    // An existing entry at the path is refused before anything is recorded, so the manifest never
    // lists a link it did not make.
    if (entry_exists(full)) {
        throw client::ClientError("Cannot create the link \"" + full +
                                  "\": " + std::strerror(EEXIST) + ".");
    }
    // A link's hash is the SHA-256 of its target text, which current_hash later recomputes from
    // the link to decide whether it is unchanged.
    record(ItemKind::link, path, GetTextSha256(target));
    if (symlink(target.c_str(), full.c_str()) != 0) {
        system_failure("Cannot create the link", full);
    }
}

void InstallManifest::record(ItemKind kind, const std::string& path, const std::string& sha256,
                             std::optional<bool> existed) {
    if (!IsValidItemHash(kind, sha256)) {
        throw client::ClientError("Invalid hash \"" + sha256 + "\" for \"" + path + "\".");
    }
    // existed_before comes from the earliest record of the path when there is one, else from the
    // given value, else from whether the path exists now.
    ManifestItem item{kind, path, sha256,
                      known_existed(path, existed.value_or(entry_exists(full_path(path))))};
    // The line reaches the disk before items_ grows, so a failed write throws with items_
    // unchanged.
    append_text(FormatManifestLine(item));
    items_.push_back(std::move(item));
}

// Appended and flushed to the disk before the item is made, so that a crash cannot leave an
// item that the manifest does not know.
void InstallManifest::append_text(const std::string& text) {
    const std::string path = manifest_path();
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        system_failure("Cannot write the install manifest", path);
    }
    // A short write and a failed fdatasync both count as failure; errno is saved before close,
    // which may change it.
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                         fdatasync(fd) == 0;
    const int error = errno;
    close(fd);
    if (!written) {
        errno = error;
        system_failure("Cannot write the install manifest", path);
    }
}

// The first match is the earliest record of the path, whose answer every later record keeps.
bool InstallManifest::known_existed(const std::string& path, bool exists_now) const {
    for (const ManifestItem& item : items_) {
        if (item.path == path) {
            return item.existed_before;
        }
    }
    return exists_now;
}

std::vector<ManifestItem> ReadManifest(const std::string& manifest_file) {
    std::ifstream in(manifest_file, std::ios::binary);
    if (!in) {
        throw client::ClientError("Cannot read the install manifest \"" + manifest_file + "\".");
    }
    std::string damage;
    // ParseManifest returns the items before a bad line, but any damage throws here, so callers
    // never act on a partial manifest.
    std::vector<ManifestItem> items = ParseManifest(in, damage);
    if (!damage.empty()) {
        throw client::ClientError("The install manifest \"" + manifest_file + "\" is damaged at " +
                                  damage + ".");
    }
    return items;
}

namespace {

// One item per path: the first record tells whether it existed before and where it stands in
// the order of making, the last one what it holds.
std::vector<ManifestItem> merged_items(const std::vector<ManifestItem>& records) {
    std::vector<ManifestItem> items;
    std::map<std::string, std::size_t> index;
    for (const ManifestItem& record : records) {
        // For records of path A with hash h1 and existed N, then hash h2 and existed Y, the merged
        // item keeps N and its first position but takes h2.
        auto [place, added] = index.emplace(record.path, items.size());
        if (added) {
            items.push_back(record);
        } else {
            items[place->second].kind = record.kind;
            items[place->second].sha256 = record.sha256;
        }
    }
    return items;
}

// The current hash of a file or link at the path, empty when it is of another kind by now.
std::string current_hash(ItemKind kind, const std::string& path) {
    struct stat info {};
    // A path that is gone gives an empty hash, which never equals a recorded 64-digit hash.
    if (lstat(path.c_str(), &info) != 0) {
        return {};
    }
    if (kind == ItemKind::link) {
        return S_ISLNK(info.st_mode) ? GetTextSha256(ReadLinkTarget(path)) : std::string();
    }
    // Only regular files are hashed; any other kind of entry now at a file's path gives an empty
    // hash and is kept as changed. GetFileSha256 may throw for an unreadable file.
    return S_ISREG(info.st_mode) ? GetFileSha256(path) : std::string();
}

void remove_file_or_link(const ManifestItem& item, const std::string& path, RemovalReport& report) {
    // Already gone: nothing to remove and nothing to report.
    if (!entry_exists(path)) {
        return;
    }
    std::string hash;
    try {
        hash = current_hash(item.kind, path);
    } catch (const client::ClientError& error) {
        report.warnings.push_back(error.what());
        return;
    }
    // A mismatch is listed as kept, not as a warning, so it does not stop the manifest's removal.
    if (hash != item.sha256) {
        report.kept_changed.push_back(path);
    } else if (unlink(path.c_str()) != 0) {
        report.warnings.push_back("Could not remove file \"" + path + "\".");
    }
}

void remove_folder(const std::string& path, RemovalReport& report) {
    // A folder already gone or not empty is left without a warning; ENOTEMPTY and EEXIST are both
    // accepted as "not empty".
    if (rmdir(path.c_str()) != 0 && errno != ENOENT && errno != ENOTEMPTY && errno != EEXIST) {
        report.warnings.push_back("Could not remove directory \"" + path + "\".");
    }
}

}  // namespace

RemovalReport RemoveInstalledItems(const std::string& root, const std::string& manifest) {
    require_valid_path(manifest);
    const std::string manifest_file = root + "/" + manifest;
    const std::vector<ManifestItem> items = merged_items(ReadManifest(manifest_file));
    RemovalReport report;
    // Reverse order undoes the latest item first; folders and paths that existed before are
    // skipped here.
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        if (!item->existed_before && item->kind != ItemKind::folder) {
            remove_file_or_link(*item, root + "/" + item->path, report);
        }
    }
    // With items left over the manifest stays, so that a later uninstall can try again.
    if (!report.warnings.empty()) {
        return report;
    }
    // Removing the manifest before the folders lets its own folders become empty and go in the
    // loop below.
    if (unlink(manifest_file.c_str()) != 0 && errno != ENOENT) {
        report.warnings.push_back("Could not remove file \"" + manifest_file + "\".");
        return report;
    }
    // Parents are recorded before their children, so reverse order tries the deepest folders
    // first.
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        if (!item->existed_before && item->kind == ItemKind::folder) {
            remove_folder(root + "/" + item->path, report);
        }
    }
    return report;
}

}  // namespace quorvane::setup
