#pragma once
// The install's record of what it made, so that uninstall (also after a failed install) removes
// exactly that: <home>/uninstall/manifest.tsv. Each file, link and folder is written into it
// (and the record flushed to disk) before it is created.
//
// One line per item, tab-separated: kind ("file", "link", "folder"), path relative to the
// install root (the prefix), SHA-256 (of the file's bytes, of a link's target text, "-" for a
// folder) and whether it existed before ("Y"/"N"). A path may not hold a tab, a line break,
// "." or ".." parts, or be absolute. The same path recorded again keeps its first "existed"
// answer: a second install over our own file still owns it.
//
// Removal: files and links that did not exist before and still have their recorded hash are
// removed (a changed file, such as a database the user edited, stays); then the manifest
// itself; then folders that did not exist before, deepest first, each only when empty.

#include <optional>

#include <string>
#include <vector>
#include "clients/setup/install_manifest_format.h"

namespace quorvane::setup {

class InstallManifest {
  public:
    // root: the install prefix; manifest: the manifest's path relative to root. Creates the
    // manifest's folders (recording those it makes: they cannot be recorded before they exist)
    // and appends to a manifest already there, so that it keeps covering an earlier attempt.
    InstallManifest(std::string root, std::string manifest);

    const std::string& root() const { return root_; }
    std::string manifest_path() const;
    std::string full_path(const std::string& path) const;

    // Record, then create. Each throws client::ClientError and leaves nothing half-made of its own.
    void CreateFolder(const std::string& path);  // with its parents, each recorded
    void RecordFile(const std::string& path, const std::string& sha256);  // the caller writes it
    void CreateLink(const std::string& path, const std::string& target);

    const std::vector<ManifestItem>& items() const { return items_; }

  private:
    // existed: given for the manifest's own folders, made before they could be recorded.
    void record(ItemKind kind, const std::string& path, const std::string& sha256,
                std::optional<bool> existed = std::nullopt);
    void append_text(const std::string& text);
    bool known_existed(const std::string& path, bool exists_now) const;

    std::string root_;
    std::string manifest_;
    std::vector<ManifestItem> items_;
};

// Reads a manifest; every line is checked as on writing. Throws client::ClientError.
std::vector<ManifestItem> ReadManifest(const std::string& manifest_file);

// What a removal left, for the warnings window: items that could not be removed (with the
// reason) and files kept because they changed since the install.
struct RemovalReport {
    std::vector<std::string> warnings;
    std::vector<std::string> kept_changed;
};

// Removes what the manifest at root/manifest records (see above). Never throws for single
// items; a manifest that cannot be read throws client::ClientError and removes nothing.
RemovalReport RemoveInstalledItems(const std::string& root, const std::string& manifest);

}  // namespace quorvane::setup
